#pragma once

namespace quillorbit {

// Which of the eight finishing touches a project has, as the inspector's chips show them.
struct ProductionReadiness {
    bool lookReady = false;      // a background other than solid, padding or a shadow
    bool focusReady = false;     // zooms exist
    bool captionsReady = false;  // subtitles on with a captions file
    bool keysReady = false;      // key badges on with recorded presses
    bool cameraReady = false;    // webcam on with a webcam file
    bool cardsReady = false;     // title cards exist
    bool brandReady = false;     // a watermark with a text
    bool shareReady = false;     // share page with a title or a creator

    // How many of the eight are true.
    int completedCount() const {
        return lookReady + focusReady + captionsReady + keysReady + cameraReady + cardsReady +
               brandReady + shareReady;
    }

    bool operator==(const ProductionReadiness&) const = default;
};

// What Smart Finish did.
struct ProductionFinishSummary {
    int titleCardCount = 0;
    int chapterCount = 0;
    bool captionsEnabled = false;
    bool keyboardEnabled = false;
    bool webcamEnabled = false;
    bool watermarkEnabled = false;

    bool operator==(const ProductionFinishSummary&) const = default;
};

}  // namespace quillorbit
