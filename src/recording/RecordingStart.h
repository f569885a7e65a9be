#pragma once

#include "recording/CaptureEngine.h"
#include "recording/MediaDeviceCatalog.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QUuid>

#include <exception>
#include <memory>
#include <optional>

namespace quillorbit {

class RecordingVM;

// The start sequence of one recording, after the controller's guards: speech authorisation,
// the media folder and the device lists (background), the display capture with its
// screen-only retry, the cursor and key tracks and the Desktop icons (background), then the
// microphone and the webcam. The recording is announced once the display capture runs; each
// track brought up after that starts in the controller's pause state, so a pause on the first
// turn after the announcement holds for every track. Each step's result is applied to the
// controller on the main thread; a step that finds the controller gone or a newer start or
// stop under way does nothing more, and one that finds the start abandoned brings nothing more
// up and finishes (the controller then removes what was brought up).
class RecordingStart : public std::enable_shared_from_this<RecordingStart> {
  public:
    // Runs the sequence for the controller's `generation`; the future finishes with it.
    static QFuture<void> begin(RecordingVM& vm, quint64 generation);

  private:
    // What the background preparation found.
    struct Prepared {
        QString folder;
        QList<MediaDeviceOption> microphones;
        QList<MediaDeviceOption> cameras;
        std::optional<CaptureDevice> microphone;
        std::optional<CaptureDevice> camera;
    };

    RecordingStart(RecordingVM& vm, quint64 generation);

    // The controller when this start is still its latest operation, else null.
    RecordingVM* current() const;
    void authorize();
    void prepare();
    void prepared(const Prepared& found);
    void startCapture(bool withAudio, bool isRetry);
    void captureFailed(const std::exception_ptr& error, bool isRetry);
    void captureStarted(bool isRetry);
    void startInputTracks();
    void startMicrophone();
    void startMicrophoneRecorder();
    void startWebcam();
    void finish(const std::exception_ptr& error = nullptr);

    QPointer<RecordingVM> vm_;
    const quint64 generation_;
    QPromise<void> promise_;
    QUuid projectID_;
    QString moviePath_;
    QString cursorPath_;
    QString micPath_;
    QString webcamPath_;
    QString keysPath_;
    std::optional<CaptureDevice> microphone_;
    std::optional<CaptureDevice> camera_;
    CaptureEngine::Config settings_;
};

}  // namespace quillorbit
