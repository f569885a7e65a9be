/*
 * Connects the recording controller's service interfaces to the real recorders, the caption
 * engine, the device catalogue and the project library. The adapters mostly forward their calls,
 * turning local paths into file URLs where a recorder wants one and plain results into futures
 * where the interface asks for them. makeSystemRecordingServices() gathers them in one bundle: the
 * side services are shared objects used again for each recording, while the screen recording comes
 * from a factory.
 */
#include "recording/SystemRecordingServices.h"

#include "model/PrivacyPermissions.h"
#include "model/ProjectLibrary.h"
#include "platform/base/FutureSupport.h"
#include "platform/media/MediaInfo.h"
#include "processing/captions/TranscriptionEngine.h"
#include "recording/CursorTracker.h"
#include "recording/DesktopIconHider.h"
#include "recording/KeyboardMonitor.h"
#include "recording/MicrophoneRecorder.h"
#include "recording/WebcamCapture.h"

namespace quillorbit {

namespace {

// Bound to one movie path for its whole life, because the engine takes the path when it is built;
// the next recording therefore needs a new object.
class ScreenCapture : public ScreenCaptureService {
  public:
    explicit ScreenCapture(const QString& moviePath) : engine_(QUrl::fromLocalFile(moviePath)) {}
    QFuture<void> start(const CaptureEngine::Config& config) override {
        return engine_.start(config);
    }
    void pause(qint64 atNs) override { engine_.pause(atNs); }
    void resume(qint64 atNs) override { engine_.resume(atNs); }
    QFuture<RecordedFile> stop(qint64 atNs) override { return engine_.stop(atNs); }

  private:
    CaptureEngine engine_;
};

// Passes both rectangles on to the tracker unchanged. It does not override forgetKeyPress(), so
// that call gets the base class's behaviour here.
class CursorTrack : public InputTrackService {
  public:
    void start(const QString& path, const Rect& captureRect, const Rect& displayBounds,
               bool paused) override {
        tracker_.start(path, captureRect, displayBounds, paused);
    }
    void watchInAppEvents() override { tracker_.watchInAppEvents(); }
    void unwatchInAppEvents() override { tracker_.unwatchInAppEvents(); }
    void pause() override { tracker_.pause(); }
    void resume() override { tracker_.resume(); }
    RecordedFile stop() override { return tracker_.stop(); }

  private:
    CursorTracker tracker_;
};

// Shares the cursor track's interface so that the controller can drive both alike, but drops the
// two rectangles: the monitor's start() takes only the path and the paused flag.
class KeyTrack : public InputTrackService {
  public:
    void start(const QString& path, const Rect&, const Rect&, bool paused) override {
        monitor_.start(path, paused);
    }
    void watchInAppEvents() override { monitor_.watchInAppEvents(); }
    void unwatchInAppEvents() override { monitor_.unwatchInAppEvents(); }
    void pause() override { monitor_.pause(); }
    void resume() override { monitor_.resume(); }
    void forgetKeyPress(quint32 nativeKeycode, quint64 time) override {
        monitor_.forgetPress(nativeKeycode, time);
    }
    RecordedFile stop() override { return monitor_.stop(); }

  private:
    KeyboardMonitor monitor_;
};

// The microphone and the webcam recorders share one shape.
template <class Recorder>
class MediaTrack : public MediaTrackService {
  public:
    // Recorder must offer start, pause, resume and stop with matching types; one that does not
    // fails to compile where makeSystemRecordingServices() creates its track.
    QFuture<void> start(const QString& path, const std::optional<CaptureDevice>& device,
                        bool paused) override {
        return recorder_.start(QUrl::fromLocalFile(path), device, paused);
    }
    void pause(qint64 atNs) override { recorder_.pause(atNs); }
    void resume(qint64 atNs) override { recorder_.resume(atNs); }
    QFuture<RecordedFile> stop(qint64 atNs) override { return recorder_.stop(atNs); }

  private:
    Recorder recorder_;
};

// Keeps one hider, so icons are restored by the object that hid them. After an interrupted
// recording that object is gone, and RecordingsLoader::recover() restores through a new one.
class IconHider : public DesktopIconService {
  public:
    void hideIcons() override { hider_.hideIcons(); }
    void restoreIcons() override { hider_.restoreIcons(); }

  private:
    DesktopIconHider hider_;
};

class Captions : public CaptionService {
  public:
    QFuture<bool> requestAuthorizationIfNeeded() override {
        // The engine answers with a plain value before it returns, so the answer is wrapped in a
        // future to fit the interface.
        return readyFuture(engine_.requestAuthorizationIfNeeded());
    }
    QFuture<QList<CaptionSegment>> transcribe(const QString& audioPath,
                                              const QLocale& locale) override {
        return engine_.transcribe(QUrl::fromLocalFile(audioPath), locale);
    }
    void writeSRT(const QList<CaptionSegment>& segments, const QString& path) override {
        TranscriptionEngine::writeSRT(segments, path);
    }
    void writeVTT(const QList<CaptionSegment>& segments, const QString& path) override {
        TranscriptionEngine::writeVTT(segments, path);
    }

  private:
    TranscriptionEngine engine_;
};

// Holds no state of its own: each call goes straight to the static functions of the permissions,
// the device catalogue, the project library or the movie probe.
class Environment : public RecordingEnvironment {
  public:
    bool hasUsageDescription(PrivacyPermission permission) override {
        return PrivacyPermissions::hasUsageDescription(permission);
    }
    QList<MediaDeviceOption> microphoneOptions() override {
        return MediaDeviceCatalog::microphoneOptions();
    }
    QList<MediaDeviceOption> cameraOptions() override {
        return MediaDeviceCatalog::cameraOptions();
    }
    std::optional<CaptureDevice> resolveDevice(const QString& id, CaptureMediaType type) override {
        return MediaDeviceCatalog::device(id, type);
    }
    // The sound server asks nobody: a declared microphone may be used.
    QFuture<bool> requestMicrophoneAccess() override { return readyFuture(true); }
    QString createMediaFolder(const QUuid& projectID) override {
        return ProjectLibrary::createMediaFolder(projectID);
    }
    QString documentPath(const QUuid& projectID) override {
        return ProjectLibrary::documentPath(projectID);
    }
    // An Error from the probe passes through to the caller, unlike in
    // RecordingsLoader::probeMovie, which turns it into an absent result.
    MovieFacts probeMovie(const QString& path) override {
        const MediaInfo info = MediaInfo::probe(path);
        MovieFacts facts;
        // A duration of zero or less is left out, so durationSeconds keeps its initial value
        // instead of carrying a length nobody can use.
        if (info.duration > 0) {
            facts.durationSeconds = info.duration;
        }
        // The probe tells only whether there is sound, so this is 0 or 1: a movie with two sound
        // tracks also gives 1.
        facts.audioTrackCount = info.hasAudio ? 1 : 0;
        return facts;
    }
};

}  // namespace

// Each call builds a new set, so two bundles share no recorder, while copies of one bundle point
// to the same services.
RecordingServices makeSystemRecordingServices() {
    RecordingServices services;
    // A factory instead of an object, since the movie path is known only when a recording starts;
    // the caller owns what it returns.
    services.makeScreenRecording = [](const QString& moviePath) {
        return std::make_unique<ScreenCapture>(moviePath);
    };
    services.cursorTracker = std::make_shared<CursorTrack>();
    services.keyboardMonitor = std::make_shared<KeyTrack>();
    services.microphone = std::make_shared<MediaTrack<MicrophoneRecorder>>();
    services.webcam = std::make_shared<MediaTrack<WebcamCapture>>();
    services.desktopIcons = std::make_shared<IconHider>();
    services.transcription = std::make_shared<Captions>();
    services.environment = std::make_shared<Environment>();
    return services;
}

}  // namespace quillorbit
