#pragma once

#include <QString>

namespace quillorbit {

// The status sentences of the cursor, focus, typing and layout buttons. Pure.
class InspectorActionTexts {
  public:
    // "No typing segments found." below 1, else "Applied speed-up to 4 typing segments."
    static QString typingSpedUp(int segments);
    // "Added Split layout."
    static QString layoutAdded(const QString& title);
    // A layout button in a project that has no webcam recording.
    static QString noWebcamRecording();
    // After "Auto Detect Zooms": whether the zooms were regenerated from cursor presses.
    static QString zoomsDetected(bool regenerated);
};

}  // namespace quillorbit
