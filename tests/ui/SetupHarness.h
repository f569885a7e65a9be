/*
 * Runs a RecordingVM without real devices or displays by wiring it and the setup sheet's service
 * closures to scripted fakes that a test adjusts and later inspects. The SetupHarness constructor
 * hands the recorders to the controller, and services() supplies access probes, display listing,
 * stills, level streams and a camera to the sheet. The closures capture the harness by pointer, so
 * it must outlive whatever is built from them. State meant for several threads is atomic or behind
 * a mutex, while the call log and the screen script are plain and belong to the main thread.
 */
#pragma once

// The recording setup sheet on fakes: the real recording controller with fake recorders, and
// fake access probes, displays, settings launcher, level streams and camera.

#include "model/JsonReader.h"
#include "platform/base/BackgroundPool.h"
#include "platform/base/Error.h"
#include "platform/base/FutureSupport.h"
#include "recording/RecordingVM.h"
#include "ui/home/SourcePickerModel.h"

#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QPromise>
#include <QTemporaryDir>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace quillorbit::testing {

// Leaves exactly 2048 bytes however often it is called, because WriteOnly truncates. QFile creates
// no folders, so the parent must exist already; if the open fails, nothing is written and nothing
// is reported.
inline void touchFile(const QString& path) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QByteArray(2048, 'x'));
    }
}

// What the fakes did, in order (main thread).
struct SetupLog {
    QStringList calls;
    // Matches a whole entry, so a settings call is found only with its anchor, as in "settings
    // Privacy_ScreenCapture".
    bool has(const QString& call) const { return calls.contains(call); }
};

// Held by reference in the recorders, so one script steers every recorder the harness makes and
// its count runs across them. `fail` is tested before `hold`: with both set, start fails and
// nothing becomes pending.
struct ScreenScript {
    bool fail = false;
    bool hold = false;  // start stays pending until `release`
    std::shared_ptr<QPromise<void>> pending;
    int starts = 0;
    // Valid only while a held start is waiting: `pending` is null before that start and again
    // after this call.
    void release() {
        pending->finish();
        pending.reset();
    }
};

class FakeScreenRecording : public ScreenCaptureService {
  public:
    FakeScreenRecording(QString path, ScreenScript& script, SetupLog& log)
        : path_(std::move(path)), script_(script), log_(log) {}
    QFuture<void> start(const CaptureEngine::Config&) override {
        // Counted and logged before the outcome is chosen, so a failing start still shows as an
        // attempt, but leaves no file.
        ++script_.starts;
        log_.calls.append(QStringLiteral("screen.start"));
        if (script_.fail) {
            // The error travels inside the future instead of being thrown from start, so the
            // caller meets it when it handles the result.
            return failedFuture<void>(std::make_exception_ptr(
                Error(QStringLiteral("streamFailed"), QStringLiteral("The display is gone."))));
        }
        // Written before the hold check, so the file already exists while a held start is pending.
        touchFile(path_);
        if (script_.hold) {
            // The script shares ownership of the promise so that the test can finish it later.
            // QPromise cancels its future when destroyed unfinished, so a second held start would
            // cancel one that is still waiting.
            script_.pending = std::make_shared<QPromise<void>>();
            script_.pending->start();
            return script_.pending->future();
        }
        return readyFuture();
    }
    void pause(qint64) override {}
    void resume(qint64) override {}
    QFuture<RecordedFile> stop(qint64) override {
        log_.calls.append(QStringLiteral("screen.stop"));
        return readyFuture(RecordedFile{path_, {}});
    }

  private:
    QString path_;
    ScreenScript& script_;
    SetupLog& log_;
};

// The cursor track writes its file; the key track saw no key but notes the presses it is
// told to forget ("<native key code>@<time>").
class FakeInputTrack : public InputTrackService {
  public:
    explicit FakeInputTrack(bool writesFile) : writesFile_(writesFile) {}
    void start(const QString& path, const Rect&, const Rect&, bool) override { path_ = path; }
    void watchInAppEvents() override {}
    void unwatchInAppEvents() override {}
    void pause() override {}
    void resume() override {}
    void forgetKeyPress(quint32 nativeKeycode, quint64 time) override {
        // Key code 38 at time 1200 is noted as "38@1200".
        forgotten << QStringLiteral("%1@%2").arg(nativeKeycode).arg(time);
    }
    QStringList forgotten;
    RecordedFile stop() override {
        // An empty RecordedFile stands for a track that captured nothing. Otherwise the file
        // appears only here, at stop, and not while the track runs.
        if (!writesFile_) {
            return {};
        }
        touchFile(path_);
        return {path_, {}};
    }

  private:
    const bool writesFile_;
    QString path_;
};

// Serves as both microphone and webcam; the name given to the constructor becomes the log prefix,
// as in "mic.start". Stops are not logged.
class FakeMediaTrack : public MediaTrackService {
  public:
    FakeMediaTrack(QString name, SetupLog& log) : name_(std::move(name)), log_(log) {}
    QFuture<void> start(const QString& path, const std::optional<CaptureDevice>&, bool) override {
        log_.calls.append(name_ + QStringLiteral(".start"));
        path_ = path;
        return readyFuture();
    }
    void pause(qint64) override {}
    void resume(qint64) override {}
    QFuture<RecordedFile> stop(qint64) override {
        // A track that was never started has no path and yields an empty RecordedFile rather than
        // a file.
        if (path_.isEmpty()) {
            return readyFuture(RecordedFile{});
        }
        touchFile(path_);
        return readyFuture(RecordedFile{path_, {}});
    }

  private:
    QString name_;
    SetupLog& log_;
    QString path_;
};

class FakeIconService : public DesktopIconService {
  public:
    void hideIcons() override {}
    void restoreIcons() override {}
};

class FakeCaptions : public CaptionService {
  public:
    explicit FakeCaptions(SetupLog& log) : log_(log) {}
    QFuture<bool> requestAuthorizationIfNeeded() override { return readyFuture(true); }
    // Logs the request and finds no segments. The two writers do nothing, so no caption file comes
    // from this fake.
    QFuture<QList<CaptionSegment>> transcribe(const QString&, const QLocale&) override {
        log_.calls.append(QStringLiteral("captions.transcribe"));
        return readyFuture(QList<CaptionSegment>());
    }
    void writeSRT(const QList<CaptionSegment>&, const QString&) override {}
    void writeVTT(const QList<CaptionSegment>&, const QString&) override {}

  private:
    SetupLog& log_;
};

class FakeRecordingEnvironment : public RecordingEnvironment {
  public:
    explicit FakeRecordingEnvironment(QString root) : root_(std::move(root)) {}
    bool hasUsageDescription(PrivacyPermission) override { return true; }
    QList<MediaDeviceOption> microphoneOptions() override { return microphones; }
    QList<MediaDeviceOption> cameraOptions() override { return cameras; }
    // Resolves whatever id it is given, including one absent from the option lists, so a lookup
    // here never comes back empty.
    std::optional<CaptureDevice> resolveDevice(const QString& id, CaptureMediaType) override {
        return CaptureDevice{id, id, {}};
    }
    QFuture<bool> requestMicrophoneAccess() override { return readyFuture(true); }
    QString createMediaFolder(const QUuid& id) override {
        const QString folder = mediaFolder(id);
        QDir().mkpath(folder);
        return folder;
    }
    // The document lies beside the media folder: root/<id>.json next to root/<id>, both built from
    // the same id text.
    QString documentPath(const QUuid& id) override {
        return QDir(root_).filePath(json::uuidText(id) + QStringLiteral(".json"));
    }
    QString mediaFolder(const QUuid& id) const { return QDir(root_).filePath(json::uuidText(id)); }
    // Reports the same facts for every path without opening it, which is needed because touchFile
    // writes filler bytes and not a movie.
    MovieFacts probeMovie(const QString&) override { return {3.0, 1}; }

    QList<MediaDeviceOption> microphones{
        {QStringLiteral("default"), QStringLiteral("Default Microphone"), true},
        {QStringLiteral("usb-mic"), QStringLiteral("USB Mic"), false}};
    QList<MediaDeviceOption> cameras{
        {QStringLiteral("default"), QStringLiteral("Default Camera"), true},
        {QStringLiteral("desk-cam"), QStringLiteral("Desk Cam"), false}};

  private:
    QString root_;
};

// Access as the tests set it; any thread.
class FakeAccess : public AccessProbe {
  public:
    bool screenRecording() override { return screen; }
    AccessStatus microphone() override {
        // The status is read after the gate opens, not when the probe begins. With hold(), then
        // mic = denied, then release(), the waiting probe returns denied. The other probes do not
        // pass the gate. Release it before the harness is destroyed, because that waits for the
        // background pool.
        std::unique_lock lock(gateMutex);
        gateOpened.wait(lock, [this] { return !held; });
        return mic;
    }
    // While held, the microphone probe waits: a step that probes stays under way.
    void hold() {
        std::lock_guard lock(gateMutex);
        held = true;
    }
    void release() {
        {
            // The flag changes under the lock so that a probe between its check and its sleep
            // cannot miss the wakeup. Notifying after the lock is dropped lets the woken thread
            // take the mutex at once.
            std::lock_guard lock(gateMutex);
            held = false;
        }
        gateOpened.notify_all();
    }
    AccessStatus camera() override { return cam; }
    bool inputMonitoring() override { return input; }
    bool accessibility() override { return accessibilityFlag; }
    std::atomic<bool> screen = true;
    std::atomic<AccessStatus> mic = AccessStatus::authorized;
    std::atomic<AccessStatus> cam = AccessStatus::authorized;
    std::atomic<bool> input = true;
    std::atomic<bool> accessibilityFlag = true;

  private:
    std::mutex gateMutex;
    std::condition_variable gateOpened;
    bool held = false;
};

// The level streams opened by the sheet's monitor.
struct FakeLevelStreams {
    // Guards both events and handler. It is not recursive, so code that holds it must not call the
    // methods below or destroy a FakeLevelStream.
    std::mutex mutex;
    QStringList events;                             // "open <source>", "close <source>"
    MicrophoneLevelMonitor::SampleHandler handler;  // of the stream opened last
    // Delivers 20 ms of a constant sample value through the stream opened last.
    void deliver(float value) {
        // The lock stays held while the handler runs, so the handler must not open or close a
        // stream on this thread. A stream must have been opened before, since that is what sets
        // the handler.
        std::lock_guard lock(mutex);
        // 960 samples at 48000 per second last 960 / 48000 = 0.02 s.
        const std::vector<float> samples(960, value);
        handler(samples, 48000);
    }
    QStringList all() {
        std::lock_guard lock(mutex);
        return events;
    }
    QString lastOpen() {
        std::lock_guard lock(mutex);
        // Searches from the newest event back. For "open default", "close default", "open
        // usb-mic", "close usb-mic" it returns "usb-mic", as mid(5) drops "open ". An empty string
        // means that nothing was opened.
        for (qsizetype i = events.size() - 1; i >= 0; --i) {
            if (events[i].startsWith(QLatin1String("open "))) {
                return events[i].mid(5);
            }
        }
        return {};
    }
    bool isOpen() {
        std::lock_guard lock(mutex);
        // Judged by the last event alone, which holds as long as one stream closes before the next
        // opens.
        return !events.isEmpty() && events.last().startsWith(QLatin1String("open "));
    }
};

class FakeLevelStream : public MicrophoneLevelMonitor::Stream {
  public:
    FakeLevelStream(FakeLevelStreams& streams, QString source)
        : streams_(streams), source_(std::move(source)) {}
    // Destruction is the close: the owner ends a stream by dropping its pointer. The matching
    // "open" entry comes from the factory in SetupHarness::services().
    ~FakeLevelStream() override {
        std::lock_guard lock(streams_.mutex);
        streams_.events.append(QStringLiteral("close ") + source_);
    }

  private:
    FakeLevelStreams& streams_;
    QString source_;
};

// A camera that records whether it runs; any thread.
class FakePreviewCamera : public CameraPreviewBackend {
  public:
    // The flag is shared, so a test can still read it after the sheet has destroyed the camera.
    explicit FakePreviewCamera(std::shared_ptr<std::atomic<bool>> running)
        : running_(std::move(running)) {}
    void configure(const std::optional<QString>&) override {}
    // Delivers a single plain frame synchronously, before returning. The flag is set first, so
    // isRunning() is already true inside the handler.
    void startRunning(FrameHandler handler) override {
        *running_ = true;
        QImage frame(64, 36, QImage::Format_RGB32);
        frame.fill(QColor(40, 160, 90));
        handler(frame);
    }
    void stopRunning() override { *running_ = false; }
    bool isRunning() const override { return *running_; }

  private:
    std::shared_ptr<std::atomic<bool>> running_;
};

inline DisplayInfo testDisplay(quint32 id, const QString& name, int w, int h) {
    DisplayInfo d;
    d.displayID = id;
    d.name = name;
    d.frame = QRect(0, 0, w, h);
    return d;
}

// Everything one sheet needs, on fakes.
class SetupHarness {
  public:
    SetupHarness() {
        RecordingServices rs;
        // Each call makes a fresh recorder, but all of them report to the same script and log.
        rs.makeScreenRecording = [this](const QString& path) {
            return std::make_unique<FakeScreenRecording>(path, screen, log);
        };
        // This track writes a file at stop; keyTrack does not, and stays a member so that tests
        // can read its forgotten presses.
        rs.cursorTracker = std::make_shared<FakeInputTrack>(true);
        rs.keyboardMonitor = keyTrack;
        rs.microphone = std::make_shared<FakeMediaTrack>(QStringLiteral("mic"), log);
        rs.webcam = std::make_shared<FakeMediaTrack>(QStringLiteral("webcam"), log);
        rs.desktopIcons = std::make_shared<FakeIconService>();
        rs.transcription = std::make_shared<FakeCaptions>(log);
        environment = std::make_shared<FakeRecordingEnvironment>(dir.path());
        rs.environment = environment;
        vm = std::make_unique<RecordingVM>(rs, true);
        // The controller lists the devices in the background; a sheet starts with them known.
        const QFuture<void> listed = vm->refreshMediaDevices();
        spinUntil([&] { return listed.isFinished(); });
    }

    // Probes and listings still under way use the fakes: they finish first.
    ~SetupHarness() { backgroundPool().waitForDone(); }

    // The closures read the harness fields when they are called, so changes made after this call
    // still take effect.
    SourcePickerServices services() {
        SourcePickerServices s;
        s.access = access;
        s.listDisplays = [this] {
            // Counted before the failure check, so failed listings are included. Unlike a failing
            // screen start, the error here is thrown.
            ++listings;
            if (listingFails) {
                throw Error(QStringLiteral("connectionFailed"),
                            QStringLiteral("Cannot open display :99."));
            }
            std::lock_guard lock(displaysMutex);
            return displays;
        };
        s.grabStill = [](const DisplayInfo& d) {
            // An eighth of the display size in each direction: 1920x1080 gives a 240x135 still.
            QImage still(d.width() / 8, d.height() / 8, QImage::Format_RGB32);
            still.fill(QColor(52, 101, 164));
            return still;
        };
        s.openSettingsPane = [this](const QString& anchor) {
            log.calls.append(QStringLiteral("settings ") + anchor);
            // The attempt is logged even when settingsOpen is false and the launch is reported as
            // failed.
            return settingsOpen;
        };
        s.makeLevelMonitor = [this] {
            return std::make_shared<MicrophoneLevelMonitor>(
                [this](const QString& source, MicrophoneLevelMonitor::SampleHandler handler)
                    -> std::unique_ptr<MicrophoneLevelMonitor::Stream> {
                    const QString name = source.isEmpty() ? QStringLiteral("default") : source;
                    // One lock covers the event and the handler, so deliver() cannot see the new
                    // entry with the previous handler. The stream's constructor takes no lock, so
                    // creating it here cannot deadlock.
                    std::lock_guard lock(levelStreams.mutex);
                    levelStreams.events.append(QStringLiteral("open ") + name);
                    levelStreams.handler = std::move(handler);
                    return std::make_unique<FakeLevelStream>(levelStreams, name);
                });
        };
        s.makeCameraBackend = [this] { return std::make_unique<FakePreviewCamera>(cameraRunning); };
        // Built from usageTexts as it stands at this call, so a test edits the texts beforehand.
        s.info = InfoDictionary(usageTexts);
        s.recheckDelayMs = 20;
        return s;
    }

    void setDisplays(QList<DisplayInfo> list) {
        std::lock_guard lock(displaysMutex);
        displays = std::move(list);
    }

    // Members are destroyed in reverse order, so vm goes before the log and the screen script that
    // its recorders refer to. Keep vm declared below them.
    QTemporaryDir dir;
    SetupLog log;
    ScreenScript screen;
    std::shared_ptr<FakeRecordingEnvironment> environment;
    std::shared_ptr<FakeInputTrack> keyTrack = std::make_shared<FakeInputTrack>(false);
    std::unique_ptr<RecordingVM> vm;
    std::shared_ptr<FakeAccess> access = std::make_shared<FakeAccess>();
    // Guards displays; tests change the list through setDisplays() once a listing may be running.
    std::mutex displaysMutex;
    QList<DisplayInfo> displays{testDisplay(11, QStringLiteral("HDMI-1"), 1920, 1080),
                                testDisplay(12, QStringLiteral("DP-2"), 2560, 1440)};
    std::atomic<int> listings = 0;
    std::atomic<bool> listingFails = false;
    bool settingsOpen = true;
    FakeLevelStreams levelStreams;
    std::shared_ptr<std::atomic<bool>> cameraRunning = std::make_shared<std::atomic<bool>>(false);
    // Affects only the sheet's services: FakeRecordingEnvironment::hasUsageDescription returns
    // true whatever is removed here.
    QJsonObject usageTexts{
        {QStringLiteral("NSCameraUsageDescription"), QStringLiteral("camera")},
        {QStringLiteral("NSMicrophoneUsageDescription"), QStringLiteral("microphone")},
        {QStringLiteral("NSScreenCaptureUsageDescription"), QStringLiteral("screen")},
        {QStringLiteral("NSInputMonitoringUsageDescription"), QStringLiteral("input")},
        {QStringLiteral("NSAccessibilityUsageDescription"), QStringLiteral("accessibility")},
        {QStringLiteral("NSSpeechRecognitionUsageDescription"), QStringLiteral("speech")},
    };
};

}  // namespace quillorbit::testing
