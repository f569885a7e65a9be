#pragma once

#include "model/CaptionSegment.h"
#include "model/Geometry.h"
#include "model/MissingPrivacyUsageDescriptionError.h"
#include "recording/CaptureEngine.h"
#include "recording/MediaDeviceCatalog.h"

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
// exercised with fakes. `RecordingServices::system()` wires the real recorders.

// The display capture of one recording: created for it, started once, stopped once.
// Called on the main thread; the futures finish on any thread.
class ScreenCaptureService {
  public:
    virtual ~ScreenCaptureService() = default;
    // Finishes once frames are being captured; fails with the capture's error.
    virtual QFuture<void> start(const CaptureEngine::Config& config) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Finishes with the movie's path once the file is complete; fails with the capture's error.
    virtual QFuture<QString> stop() = 0;
};

// The cursor track. Called on the main thread; never fails.
class CursorTrackingService {
  public:
    virtual ~CursorTrackingService() = default;
    virtual void start(const QString& outputPath, const Rect& captureRect,
                       const Rect& displayBounds) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Writes the file and returns its path.
    virtual QString stop() = 0;
};

// The key track. Called on the main thread; never fails.
class KeyMonitoringService {
  public:
    virtual ~KeyMonitoringService() = default;
    virtual void start(const QString& outputPath) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // The written file, or nothing when no key was recorded.
    virtual std::optional<QString> stop() = 0;
};

// The microphone or the webcam. Called on the main thread; the futures finish on any thread.
class MediaTrackService {
  public:
    virtual ~MediaTrackService() = default;
    // `device` is the resolved device, or nothing when the machine has none; fails with the
    // recorder's error when it cannot start.
    virtual QFuture<void> start(const QString& outputPath,
                                const std::optional<CaptureDevice>& device) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // The complete file, or nothing; never fails.
    virtual QFuture<std::optional<QString>> stop() = 0;
};

// Hides and restores the items on the desktop; both throw Error on failure.
class DesktopIconService {
  public:
    virtual ~DesktopIconService() = default;
    virtual void hideIcons() = 0;
    virtual void restoreIcons() = 0;
};

// Speech to captions. Futures finish on the main thread.
class CaptionService {
  public:
    virtual ~CaptionService() = default;
    virtual QFuture<bool> requestAuthorizationIfNeeded() = 0;
    // Fails with the recogniser's error ("No speech detected" when there was none).
    virtual QFuture<QList<CaptionSegment>> transcribe(const QString& audioPath,
                                                      const QLocale& locale) = 0;
    // Both throw Error when the file cannot be written.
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
    virtual bool hasUsageDescription(PrivacyPermission permission) = 0;
    virtual QList<MediaDeviceOption> microphoneOptions() = 0;
    virtual QList<MediaDeviceOption> cameraOptions() = 0;
    // "default" → the default device; another id → that device or the default one; nothing
    // when the machine has no such device at all.
    virtual std::optional<CaptureDevice> resolveDevice(const QString& id,
                                                       CaptureMediaType kind) = 0;
    // Whether the microphone may be used; asks the user when that is still undecided.
    virtual QFuture<bool> requestMicrophoneAccess() = 0;
    // Creates the private media folder of a new recording and returns its path; throws Error.
    virtual QString createMediaFolder(const QUuid& projectID) = 0;
    // Where the project document of a recording is saved.
    virtual QString documentPath(const QUuid& projectID) = 0;
    // Reads a finished movie; blocks (called on a worker thread).
    virtual MovieFacts probeMovie(const QString& path) = 0;
};

// The set of services one controller owns for its whole life.
struct RecordingServices {
    std::function<std::unique_ptr<ScreenCaptureService>(const QString& moviePath)>
        makeScreenRecording;
    std::shared_ptr<CursorTrackingService> cursorTracker;
    std::shared_ptr<KeyMonitoringService> keyboardMonitor;
    std::shared_ptr<MediaTrackService> microphone;
    std::shared_ptr<MediaTrackService> webcam;
    std::shared_ptr<DesktopIconService> desktopIcons;
    std::shared_ptr<CaptionService> transcription;
    std::shared_ptr<RecordingEnvironment> environment;
};

}  // namespace quillorbit
