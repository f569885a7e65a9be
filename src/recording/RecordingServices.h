#pragma once

#include "model/CaptionSegment.h"
#include "model/Geometry.h"
#include "model/MissingPrivacyUsageDescriptionError.h"
#include "recording/CaptureEngine.h"
#include "recording/MediaDeviceCatalog.h"
#include "recording/RecordedFile.h"

#include <QFuture>
#include <QList>
#include <QLocale>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace quillorbit {

// The services the recording controller drives, as small interfaces so its rules can be
// exercised with fakes. `makeSystemRecordingServices()` wires the real recorders. Calls that
// block (device I/O, file writes) are marked "worker thread": the controller makes them from
// its background work, never from the main thread.

// The display capture of one recording: created for it, started once, stopped once.
// Called on the main thread; the futures finish on any thread.
class ScreenCaptureService {
  public:
    virtual ~ScreenCaptureService() = default;
    // Finishes once frames are being captured; fails with the capture's error.
    virtual QFuture<void> start(const CaptureEngine::Config& config) = 0;
    // Marks at a moment of the capture clock (steady_clock nanoseconds): what was captured from
    // the pause until the resume is cut, whenever it arrives. Return at once.
    virtual void pause(qint64 atNs) = 0;
    virtual void resume(qint64 atNs) = 0;
    // Ends the capture at the recording's stop `atNs` on the capture clock (the moment the
    // tracks were last paused): finishes with the movie once the file is complete, with the
    // problems met while recording; fails with the capture's error.
    virtual QFuture<RecordedFile> stop(qint64 atNs) = 0;
};

// The cursor track and the key track: one interface, two instances.
class InputTrackService {
  public:
    virtual ~InputTrackService() = default;
    // Worker thread: starts recording into `outputPath`; never fails. The rectangles (the
    // captured area and the display's bounds) matter to the cursor track only. With `paused`
    // the track starts as after pause(): nothing is recorded before resume().
    virtual void start(const QString& outputPath, const Rect& captureRect,
                       const Rect& displayBounds, bool paused) = 0;
    // Main thread, right after start() and right before stop(): this application's own
    // input events. Return at once.
    virtual void watchInAppEvents() = 0;
    virtual void unwatchInAppEvents() = 0;
    // Any thread; return at once.
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Any thread: the key press with this native key code and window-system time was one of
    // this application's own commands and is left out of the key track. The cursor track has
    // no keys.
    virtual void forgetKeyPress(quint32 /*nativeKeycode*/, quint64 /*time*/) {}
    // Worker thread: ends the track and writes its file. The key track has no file when no
    // key was pressed; a file that could not be written is a problem. Never throws.
    virtual RecordedFile stop() = 0;
};

// The microphone or the webcam. Called on the main thread; the futures finish on any thread.
class MediaTrackService {
  public:
    virtual ~MediaTrackService() = default;
    // `device` is the resolved device, or nothing when the machine has none; fails with the
    // recorder's error when it cannot start. With `paused` the track starts as after pause():
    // its file begins with the first sample after resume().
    virtual QFuture<void> start(const QString& outputPath,
                                const std::optional<CaptureDevice>& device, bool paused) = 0;
    // Marks at a moment of the capture clock, as for the screen; return at once.
    virtual void pause(qint64 atNs) = 0;
    virtual void resume(qint64 atNs) = 0;
    // Ends the track at the recording's stop `atNs`, as for the screen: the complete file, or
    // nothing, with the problems met; never fails.
    virtual QFuture<RecordedFile> stop(qint64 atNs) = 0;
};

// Hides and restores the items on the desktop; both rename files, so worker thread. Both
// throw Error on failure; a restore that fails keeps what is still hidden in its backup.
class DesktopIconService {
  public:
    virtual ~DesktopIconService() = default;
    virtual void hideIcons() = 0;
    virtual void restoreIcons() = 0;
};

// The recogniser's error case for audio without any recognised word.
inline constexpr char kNoSpeechDetectedCase[] = "noSpeechDetected";

// Speech to captions.
class CaptionService {
  public:
    virtual ~CaptionService() = default;
    // Main thread; the future finishes on any thread.
    virtual QFuture<bool> requestAuthorizationIfNeeded() = 0;
    // Main thread; fails with the recogniser's error (the case kNoSpeechDetectedCase when
    // there was no speech).
    virtual QFuture<QList<CaptionSegment>> transcribe(const QString& audioPath,
                                                      const QLocale& locale) = 0;
    // Worker thread; both throw Error when the file cannot be written.
    virtual void writeSRT(const QList<CaptionSegment>& segments, const QString& path) = 0;
    virtual void writeVTT(const QList<CaptionSegment>& segments, const QString& path) = 0;
};

// What a finished movie holds.
struct MovieFacts {
    std::optional<double> durationSeconds;  // nothing when it cannot be read
    int audioTrackCount = 0;
};

// Everything else the controller asks of the system.
class RecordingEnvironment {
  public:
    virtual ~RecordingEnvironment() = default;
    // Any thread; returns at once.
    virtual bool hasUsageDescription(PrivacyPermission permission) = 0;
    // Worker thread (they ask the sound server and the camera nodes).
    virtual QList<MediaDeviceOption> microphoneOptions() = 0;
    virtual QList<MediaDeviceOption> cameraOptions() = 0;
    // Worker thread. "default" → the default device; another id → that device or the
    // default one; nothing when the machine has no such device at all.
    virtual std::optional<CaptureDevice> resolveDevice(const QString& id,
                                                       CaptureMediaType kind) = 0;
    // Main thread: whether the microphone may be used; asks the user when that is still
    // undecided.
    virtual QFuture<bool> requestMicrophoneAccess() = 0;
    // Worker thread: creates the private media folder of a new recording and returns its
    // path; throws Error.
    virtual QString createMediaFolder(const QUuid& projectID) = 0;
    // Any thread: where the project document of a recording is saved.
    virtual QString documentPath(const QUuid& projectID) = 0;
    // Worker thread: reads a finished movie.
    virtual MovieFacts probeMovie(const QString& path) = 0;
};

// The set of services one controller owns for its whole life.
struct RecordingServices {
    std::function<std::unique_ptr<ScreenCaptureService>(const QString& moviePath)>
        makeScreenRecording;
    std::shared_ptr<InputTrackService> cursorTracker;
    std::shared_ptr<InputTrackService> keyboardMonitor;
    std::shared_ptr<MediaTrackService> microphone;
    std::shared_ptr<MediaTrackService> webcam;
    std::shared_ptr<DesktopIconService> desktopIcons;
    std::shared_ptr<CaptionService> transcription;
    std::shared_ptr<RecordingEnvironment> environment;
};

}  // namespace quillorbit
