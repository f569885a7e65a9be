#pragma once

#include "recording/RecordingServices.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace quillorbit {

// The recording controller's state of the recording in progress, from the start that made it
// to the stop that finishes it. Main thread only.
struct RecordingSession {
    // The display capture; its presence alone counts as a recording in progress.
    std::unique_ptr<ScreenCaptureService> captureEngine;
    std::optional<QString> projectDir;
    std::optional<QUuid> projectID;
    std::optional<QString> keysPath;
    // Where the cursor track is written; the document names it even when the write failed
    // (that failure is reported on its own).
    QString cursorPath;
    // Set once the webcam recorder has started.
    std::optional<QString> activeWebcamPath;
    // The cursor and key tracks were started (and watch this application's own input).
    bool inputTracksStarted = false;
    bool micAudioActive = false;
    bool activeSystemAudioCapture = false;
    // The moment of the capture clock at which the timed tracks were last paused, while they
    // are: the stop's moment when the recording stops paused.
    std::optional<qint64> pausedAtNs;
    // Wall-clock time at which the display capture started.
    std::optional<QDateTime> startTime;
};

}  // namespace quillorbit
