#include "recording/RecordingVM.h"

#include "model/JsonReader.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

using namespace quillorbit;

namespace {

// Spins the event loop until `done` holds or five seconds pass.
template <class F>
bool spinUntil(F done, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

template <class T>
void waitFor(const QFuture<T>& future) {
    ASSERT_TRUE(spinUntil([&] { return future.isFinished(); })) << "future did not finish";
}

// The case name of the error a finished future holds, or "" when it succeeded.
template <class T>
QString failureCase(QFuture<T> future) {
    try {
        future.waitForFinished();
    } catch (const Error& e) {
        return e.caseName();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

template <class T>
QFuture<T> ready(T value) {
    QPromise<T> p;
    p.start();
    p.addResult(std::move(value));
    p.finish();
    return p.future();
}

QFuture<void> readyVoid() {
    QPromise<void> p;
    p.start();
    p.finish();
    return p.future();
}

template <class T>
QFuture<T> failed(const Error& error) {
    QPromise<T> p;
    p.start();
    p.setException(std::make_exception_ptr(error));
    p.finish();
    return p.future();
}

void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Where the blocking calls of the services ran; none may run on the main thread.
struct ThreadLog {
    std::mutex mutex;
    QStringList onMainThread;  // guarded by mutex
    void note(const char* call) {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            std::lock_guard lock(mutex);
            onMainThread.append(QString::fromLatin1(call));
        }
    }
    QStringList all() {
        std::lock_guard lock(mutex);
        return onMainThread;
    }
};
ThreadLog blockingCalls;

// Holds a step of the fakes until the test opens it: a future that stays pending, or a
// blocking call that waits.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool closed = false;  // guarded by mutex
    std::shared_ptr<QPromise<void>> pending;
    void close() {
        std::lock_guard lock(mutex);
        closed = true;
    }
    void open() {
        {
            std::lock_guard lock(mutex);
            closed = false;
        }
        opened.notify_all();
        if (pending) {
            pending->finish();
            pending.reset();
        }
    }
    bool isClosed() {
        std::lock_guard lock(mutex);
        return closed;
    }
    // Blocks the calling worker while closed.
    void pass() {
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return !closed; });
    }
    // The future to return: pending while closed, then `then()` of it.
    template <class T>
    QFuture<T> hold(std::function<QFuture<T>()> then) {
        if (!isClosed()) {
            return then();
        }
        pending = std::make_shared<QPromise<void>>();
        pending->start();
        return pending->future().then([then](QFuture<void>) { return then().result(); });
    }
    QFuture<void> hold(std::function<QFuture<void>()> then) {
        if (!isClosed()) {
            return then();
        }
        pending = std::make_shared<QPromise<void>>();
        pending->start();
        return pending->future().then([then](QFuture<void>) { then().waitForFinished(); });
    }
};

struct Log {
    std::mutex mutex;
    QStringList calls;  // guarded by mutex
    void add(const QString& s) {
        std::lock_guard lock(mutex);
        calls.append(s);
    }
    QStringList all() {
        std::lock_guard lock(mutex);
        return calls;
    }
    void clear() {
        std::lock_guard lock(mutex);
        calls.clear();
    }
};

struct ScreenScript {
    bool failWithAudio = false;
    bool failWithoutAudio = false;
    bool failStop = false;
    QStringList stopProblems;
    int starts = 0;
    QList<bool> audioRequests;
    std::shared_ptr<Gate> startGate = std::make_shared<Gate>();
};

class FakeScreen : public ScreenCaptureService {
  public:
    FakeScreen(QString path, ScreenScript& script, Log& log)
        : path_(std::move(path)), script_(script), log_(log) {}
    QFuture<void> start(const CaptureEngine::Config& settings) override {
        ++script_.starts;
        script_.audioRequests.append(settings.capturesAudio);
        log_.add(QStringLiteral("screen.start"));
        if (settings.capturesAudio ? script_.failWithAudio : script_.failWithoutAudio) {
            return failed<void>(
                Error(QStringLiteral("streamFailed"), settings.capturesAudio
                                                          ? QStringLiteral("audio start failed")
                                                          : QStringLiteral("video start failed")));
        }
        touch(path_);
        return script_.startGate->hold([] { return readyVoid(); });
    }
    void pause() override { log_.add(QStringLiteral("screen.pause")); }
    void resume() override { log_.add(QStringLiteral("screen.resume")); }
    QFuture<RecordedFile> stop() override {
        log_.add(QStringLiteral("screen.stop"));
        if (script_.failStop) {
            return failed<RecordedFile>(
                Error(QStringLiteral("noFramesCaptured"),
                      QStringLiteral("No complete screen frames were captured.")));
        }
        return ready(RecordedFile{path_, script_.stopProblems});
    }

  private:
    QString path_;
    ScreenScript& script_;
    Log& log_;
};

// The cursor track ("cursor") or the key track ("keys").
class FakeInputTrack : public InputTrackService {
  public:
    FakeInputTrack(QString name, Log& log) : name_(std::move(name)), log_(log) {}
    void start(const QString& path, const Rect& captureRect, const Rect&) override {
        blockingCalls.note("input track start");
        startGate.pass();
        path_ = path;
        captureRect_ = captureRect;
        log_.add(name_ + QStringLiteral(".start"));
    }
    void watchInAppEvents() override { log_.add(name_ + QStringLiteral(".watch")); }
    void unwatchInAppEvents() override { log_.add(name_ + QStringLiteral(".unwatch")); }
    void pause() override { log_.add(name_ + QStringLiteral(".pause")); }
    void resume() override { log_.add(name_ + QStringLiteral(".resume")); }
    RecordedFile stop() override {
        blockingCalls.note("input track stop");
        log_.add(name_ + QStringLiteral(".stop"));
        if (!writesFile) {
            return {std::nullopt, problems};
        }
        touch(path_);
        return {path_, problems};
    }
    std::atomic<bool> writesFile = true;
    QStringList problems;
    Gate startGate;
    QString path_;
    Rect captureRect_;

  private:
    QString name_;
    Log& log_;
};

class FakeTrack : public MediaTrackService {
  public:
    FakeTrack(QString name, Log& log) : name_(std::move(name)), log_(log) {}
    QFuture<void> start(const QString& path, const std::optional<CaptureDevice>& device) override {
        log_.add(name_ + QStringLiteral(".start ") +
                 (device ? device->uniqueID : QStringLiteral("none")));
        if (failStart) {
            return failed<void>(
                Error(QStringLiteral("deviceUnavailable"), name_ + QStringLiteral(" is busy")));
        }
        path_ = path;
        return startGate.hold([] { return readyVoid(); });
    }
    void pause() override { log_.add(name_ + QStringLiteral(".pause")); }
    void resume() override { log_.add(name_ + QStringLiteral(".resume")); }
    QFuture<RecordedFile> stop() override {
        log_.add(name_ + QStringLiteral(".stop"));
        if (path_.isEmpty() || !returnsPath) {
            return ready(RecordedFile{std::nullopt, problems});
        }
        if (writesFile) {
            touch(path_);
        }
        return ready(RecordedFile{path_, problems});
    }
    QStringList problems;
    Gate startGate;
    std::atomic<bool> failStart = false;
    std::atomic<bool> returnsPath = true;
    std::atomic<bool> writesFile = true;
    QString path_;

  private:
    QString name_;
    Log& log_;
};

class FakeIcons : public DesktopIconService {
  public:
    explicit FakeIcons(Log& log) : log_(log) {}
    void hideIcons() override {
        blockingCalls.note("hide icons");
        log_.add(QStringLiteral("icons.hide"));
    }
    void restoreIcons() override {
        blockingCalls.note("restore icons");
        log_.add(QStringLiteral("icons.restore"));
        throw Error(QStringLiteral("restoreFailed"),
                    QStringLiteral("1 item stays hidden and is kept in the backup."));
    }

  private:
    Log& log_;
};

class FakeTranscription : public CaptionService {
  public:
    QFuture<bool> requestAuthorizationIfNeeded() override {
        const bool answer = authorized;
        return authorizationGate.hold(
            std::function<QFuture<bool>()>([answer] { return ready(answer); }));
    }
    QFuture<QList<CaptionSegment>> transcribe(const QString& audioPath, const QLocale&) override {
        transcribedPaths.append(audioPath);
        if (pending) {
            pendingPromise = std::make_shared<QPromise<QList<CaptionSegment>>>();
            pendingPromise->start();
            return pendingPromise->future();
        }
        if (failure) {
            return failed<QList<CaptionSegment>>(*failure);
        }
        if (segments.isEmpty()) {
            return failed<QList<CaptionSegment>>(
                Error(QStringLiteral("noSpeechDetected"), QStringLiteral("No speech detected")));
        }
        return ready(segments);
    }
    void writeSRT(const QList<CaptionSegment>&, const QString& path) override {
        blockingCalls.note("write SRT");
        if (failSideFiles) {
            throw Error(QStringLiteral("writeFailed"), QStringLiteral("No space left on device"));
        }
        touch(path);
    }
    void writeVTT(const QList<CaptionSegment>&, const QString& path) override {
        blockingCalls.note("write VTT");
        touch(path);
    }

    std::optional<Error> failure;
    bool failSideFiles = false;
    Gate authorizationGate;
    bool authorized = true;
    bool pending = false;
    std::shared_ptr<QPromise<QList<CaptionSegment>>> pendingPromise;
    QList<CaptionSegment> segments;
    QStringList transcribedPaths;
};

class FakeEnvironment : public RecordingEnvironment {
  public:
    explicit FakeEnvironment(QString root) : root_(std::move(root)) {}
    bool hasUsageDescription(PrivacyPermission p) override { return !missing.contains(p); }
    QList<MediaDeviceOption> microphoneOptions() override {
        blockingCalls.note("list microphones");
        return microphones;
    }
    QList<MediaDeviceOption> cameraOptions() override {
        blockingCalls.note("list cameras");
        return cameras;
    }
    std::optional<CaptureDevice> resolveDevice(const QString& id, CaptureMediaType) override {
        blockingCalls.note("resolve device");
        return CaptureDevice{id, id, {}};
    }
    QFuture<bool> requestMicrophoneAccess() override {
        const bool answer = micAccess;
        return micAccessGate.hold(
            std::function<QFuture<bool>()>([answer] { return ready(answer); }));
    }
    QString createMediaFolder(const QUuid& id) override {
        blockingCalls.note("create media folder");
        folderGate.pass();
        const QString folder =
            QDir(root_).filePath(QStringLiteral("Recordings/") + json::uuidText(id));
        if (!QDir().mkpath(folder)) {
            throw Error(QStringLiteral("createFailed"));
        }
        return folder;
    }
    QString documentPath(const QUuid& id) override {
        blockingCalls.note("document path (read or write of the document)");
        return QDir(root_).filePath(QStringLiteral("Recordings/") + json::uuidText(id) +
                                    QStringLiteral(".json"));
    }
    MovieFacts probeMovie(const QString&) override {
        blockingCalls.note("probe movie");
        return facts;
    }
    Gate micAccessGate;
    Gate folderGate;

    QList<PrivacyPermission> missing;
    QList<MediaDeviceOption> microphones{
        {QStringLiteral("default"), QStringLiteral("Default - Mic"), true},
        {QStringLiteral("usb-mic"), QStringLiteral("USB Mic"), false}};
    QList<MediaDeviceOption> cameras{
        {QStringLiteral("default"), QStringLiteral("Default - Cam"), true}};
    bool micAccess = true;
    MovieFacts facts{12.5, 1};

  private:
    QString root_;
};

class RecordingVMTest : public ::testing::Test {
  protected:
    void SetUp() override {
        vm.reset();
        dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir->isValid());
        screen = ScreenScript{};
        log.clear();
        cursor = std::make_shared<FakeInputTrack>(QStringLiteral("cursor"), log);
        keys = std::make_shared<FakeInputTrack>(QStringLiteral("keys"), log);
        mic = std::make_shared<FakeTrack>(QStringLiteral("mic"), log);
        webcam = std::make_shared<FakeTrack>(QStringLiteral("webcam"), log);
        transcription = std::make_shared<FakeTranscription>();
        environment = std::make_shared<FakeEnvironment>(dir->path());
        RecordingServices services;
        services.makeScreenRecording = [this](const QString& path) {
            return std::make_unique<FakeScreen>(path, screen, log);
        };
        services.cursorTracker = cursor;
        services.keyboardMonitor = keys;
        services.microphone = mic;
        services.webcam = webcam;
        services.desktopIcons = std::make_shared<FakeIcons>(log);
        services.transcription = transcription;
        services.environment = environment;
        vm = std::make_unique<RecordingVM>(std::move(services), true);
        vm->setSelectedDisplay(
            DisplayInfo{7, QStringLiteral("HDMI-1"), QRect(0, 0, 2560, 1440), true});
        // The device lists arrive from the background.
        ASSERT_TRUE(spinUntil([&] { return !vm->microphoneDevices().isEmpty(); }));
    }

    QString recordingsFolder() const {
        return QDir(dir->path()).filePath(QStringLiteral("Recordings"));
    }
    QStringList mediaFolders() const {
        return QDir(recordingsFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    void start() {
        const QFuture<void> f = vm->startRecording();
        waitFor(f);
        ASSERT_EQ(failureCase(f), QString());
        ASSERT_TRUE(vm->isRecording());
    }
    RecordingProject stop() {
        const QFuture<void> f = vm->stopRecording();
        waitFor(f);
        EXPECT_EQ(failureCase(f), QString());
        EXPECT_TRUE(vm->finishedProject().has_value());
        return vm->finishedProject().value_or(RecordingProject());
    }
    RecordingProject savedDocument(const QUuid& id) const {
        return RecordingProject::readFile(
            QDir(recordingsFolder()).filePath(json::uuidText(id) + QStringLiteral(".json")));
    }

    std::unique_ptr<QTemporaryDir> dir;
    Log log;
    ScreenScript screen;
    std::shared_ptr<FakeInputTrack> cursor;
    std::shared_ptr<FakeInputTrack> keys;
    std::shared_ptr<FakeTrack> mic;
    std::shared_ptr<FakeTrack> webcam;
    std::shared_ptr<FakeTranscription> transcription;
    std::shared_ptr<FakeEnvironment> environment;
    std::unique_ptr<RecordingVM> vm;
};

TEST_F(RecordingVMTest, StartRefusedWhileRecordingOrStarting) {
    // While the first start waits for speech authorisation, a second one is refused.
    transcription->authorized = true;
    const QFuture<void> first = vm->startRecording();
    const QFuture<void> second = vm->startRecording();
    waitFor(second);
    EXPECT_EQ(failureCase(second), "alreadyRecording");
    EXPECT_EQ(vm->lastErrorMessage(), QStringLiteral("A recording is already in progress."));
    waitFor(first);
    EXPECT_EQ(failureCase(first), QString());

    const QFuture<void> third = vm->startRecording();
    waitFor(third);
    EXPECT_EQ(failureCase(third), "alreadyRecording");
    EXPECT_TRUE(vm->isRecording());
    EXPECT_EQ(screen.starts, 1);
    EXPECT_EQ(mediaFolders().size(), 1);
}

TEST_F(RecordingVMTest, StartGuards) {
    vm->setLastErrorMessage(QStringLiteral("older message"));
    environment->missing = {PrivacyPermission::screenCapture};
    QFuture<void> f = vm->startRecording();
    waitFor(f);
    EXPECT_EQ(failureCase(f), "missingPrivacyUsageDescription");
    EXPECT_EQ(vm->lastErrorMessage(), std::nullopt);

    environment->missing.clear();
    vm->setSelectedDisplay(std::nullopt);
    f = vm->startRecording();
    waitFor(f);
    EXPECT_EQ(failureCase(f), "noDisplaySelected");
    EXPECT_EQ(vm->lastErrorMessage(),
              QStringLiteral("Choose a display before starting the recording."));
    EXPECT_FALSE(vm->isRecording());
    EXPECT_TRUE(mediaFolders().isEmpty());
}

TEST_F(RecordingVMTest, SpeechDeniedTurnsSubtitlesOff) {
    transcription->authorized = false;
    start();
    EXPECT_FALSE(vm->generatesSubtitles());
    EXPECT_EQ(vm->lastErrorMessage(),
              QStringLiteral("Speech recognition is unavailable, so auto subtitles were disabled "
                             "for this recording."));
}

TEST_F(RecordingVMTest, CaptureFailureAndScreenOnlyRetry) {
    struct Case {
        const char* name;
        bool systemAudio;
        bool failWithAudio;
        bool failWithoutAudio;
        QList<bool> expectedAttempts;
        bool started;
        QString message;
    };
    const QString retryMessage = QStringLiteral(
        "System audio could not start, so this recording continued with screen video only.");
    const Case cases[] = {
        {"no audio asked, fails",
         false,
         false,
         true,
         {false},
         false,
         QStringLiteral("video start failed")},
        {"audio fails, retry works", true, true, false, {true, false}, true, retryMessage},
        {"both fail", true, true, true, {true, false}, false, QStringLiteral("video start failed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        vm->setCapturesSystemAudio(c.systemAudio);
        screen.failWithAudio = c.failWithAudio;
        screen.failWithoutAudio = c.failWithoutAudio;
        const QFuture<void> f = vm->startRecording();
        waitFor(f);
        EXPECT_EQ(screen.audioRequests, c.expectedAttempts);
        EXPECT_EQ(vm->isRecording(), c.started);
        EXPECT_EQ(vm->lastErrorMessage(), c.message);
        if (c.started) {
            EXPECT_EQ(failureCase(f), QString());
            EXPECT_FALSE(vm->capturesSystemAudio());
            EXPECT_EQ(mediaFolders().size(), 1);
        } else {
            EXPECT_EQ(failureCase(f), "streamFailed");
            EXPECT_TRUE(mediaFolders().isEmpty()) << "the media folder is deleted";
        }
        vm.reset();
    }
}

TEST_F(RecordingVMTest, SideTrackFailuresAndWhichMessageWins) {
    vm->setCapturesWebcam(true);
    mic->failStart = true;
    webcam->failStart = true;
    start();
    EXPECT_FALSE(vm->capturesMic());
    EXPECT_FALSE(vm->capturesWebcam());
    EXPECT_EQ(vm->lastErrorMessage(),
              QStringLiteral("Webcam recording could not start: webcam is busy"));
    const QStringList calls = log.all();
    EXPECT_TRUE(calls.contains(QStringLiteral("cursor.start")));
    EXPECT_TRUE(calls.contains(QStringLiteral("keys.start")));

    // Missing usage descriptions drop the tracks with their message; access refused likewise.
    SetUp();
    vm->setCapturesWebcam(true);
    environment->missing = {PrivacyPermission::microphone};
    environment->micAccess = false;
    start();
    EXPECT_FALSE(vm->capturesMic());
    EXPECT_TRUE(vm->capturesWebcam());
    EXPECT_EQ(vm->lastErrorMessage(),
              PrivacyPermissions::missingUsageMessage(PrivacyPermission::microphone));

    SetUp();
    environment->micAccess = false;
    start();
    EXPECT_FALSE(vm->capturesMic());
    EXPECT_EQ(vm->lastErrorMessage(), QStringLiteral("Microphone permission is disabled. Recording "
                                                     "will continue without microphone audio."));
}

TEST_F(RecordingVMTest, UnpluggedMicrophoneFallsBackToDefault) {
    vm->setSelectedMicrophoneID(QStringLiteral("usb-mic"));
    EXPECT_EQ(vm->selectedMicrophoneName(), QStringLiteral("USB Mic"));
    environment->microphones.removeLast();
    start();
    EXPECT_EQ(vm->selectedMicrophoneID(), QStringLiteral("default"));
    EXPECT_TRUE(log.all().contains(QStringLiteral("mic.start default")));

    vm->setSelectedCameraID(QStringLiteral("gone"));
    EXPECT_EQ(vm->selectedCameraName(), QStringLiteral("Default Camera"));
}

TEST_F(RecordingVMTest, DurationCountsWholeTicksAndStopsWhilePaused) {
    vm->togglePause();
    EXPECT_FALSE(vm->isPaused()) << "pausing an idle controller changes nothing";

    vm->setDurationTickInterval(100);
    start();
    ASSERT_TRUE(spinUntil([&] { return vm->recordingDuration() >= 2; }));
    vm->togglePause();
    const double atPause = vm->recordingDuration();
    spinUntil([] { return false; }, 350);
    EXPECT_EQ(vm->recordingDuration(), atPause);
    vm->togglePause();
    ASSERT_TRUE(spinUntil([&] { return vm->recordingDuration() >= atPause + 1; }));
    const QStringList calls = log.all();
    const QStringList pauses = calls.filter(QStringLiteral(".pause"));
    EXPECT_EQ(pauses, (QStringList{"screen.pause", "cursor.pause", "keys.pause", "mic.pause",
                                   "webcam.pause"}));
}

TEST_F(RecordingVMTest, StopOnIdleAndDuringStop) {
    QFuture<void> idle = vm->stopRecording();
    EXPECT_TRUE(idle.isFinished());
    EXPECT_FALSE(vm->finishedProject().has_value());

    start();
    const QFuture<void> first = vm->stopRecording();
    EXPECT_TRUE(vm->isStopping());
    const QFuture<void> second = vm->stopRecording();
    EXPECT_TRUE(second.isFinished()) << "a stop during a stop returns at once";
    waitFor(first);
    EXPECT_FALSE(vm->isStopping());
    EXPECT_EQ(log.all().filter(QStringLiteral("screen.stop")).size(), 1);
}

TEST_F(RecordingVMTest, CaptureStopFailureStillStopsTheOthers) {
    vm->setHideDesktopIcons(true);
    start();
    screen.failStop = true;
    const QFuture<void> f = vm->stopRecording();
    waitFor(f);
    EXPECT_EQ(failureCase(f), "noFramesCaptured");
    const QStringList calls = log.all();
    for (const char* call :
         {"cursor.stop", "keys.stop", "mic.stop", "webcam.stop", "icons.restore"}) {
        EXPECT_TRUE(calls.contains(QString::fromLatin1(call))) << call;
    }
    // The failed restore reaches the user too.
    EXPECT_EQ(vm->lastErrorMessage(),
              QStringLiteral("No complete screen frames were captured.\nDesktop icons could not be "
                             "restored: 1 item stays hidden and is kept in the backup."));
    EXPECT_FALSE(vm->finishedProject().has_value());
    EXPECT_FALSE(vm->isRecording());
    EXPECT_FALSE(vm->isStopping());
    EXPECT_TRUE(
        QDir(recordingsFolder()).entryList({QStringLiteral("*.json")}, QDir::Files).isEmpty());
    // The controller is idle again: a new recording can start.
    screen.failStop = false;
    start();
}

TEST_F(RecordingVMTest, ProjectFields) {
    vm->setSpeakerNotes(QStringLiteral("  \n Intro notes \n"));
    vm->setCapturesWebcam(true);
    webcam->returnsPath =
        false;  // the recorder returns nothing, but the file named at start exists
    start();
    touch(webcam->path_);
    const RecordingProject p = stop();

    EXPECT_EQ(p.title, QStringLiteral("New Recording"));
    EXPECT_EQ(p.sourceRect, Rect(0, 0, 2560, 1440));
    EXPECT_EQ(p.displayID, 7u);
    EXPECT_EQ(p.duration, MediaTime::fromSeconds(12.5));
    EXPECT_EQ(p.speakerNotes, QStringLiteral("Intro notes"));
    EXPECT_TRUE(p.micAudioFileURL.has_value());
    EXPECT_EQ(p.systemAudioFileURL, p.videoFileURL);
    EXPECT_EQ(p.systemAudioEnabled, true);
    EXPECT_EQ(p.subtitlesEnabled, false);
    EXPECT_TRUE(p.webcamEnabled);
    EXPECT_EQ(p.webcamFileURL, QUrl::fromLocalFile(webcam->path_));
    EXPECT_TRUE(p.showKeyboardShortcuts);
    EXPECT_TRUE(p.zoomSegments.isEmpty());
    EXPECT_FALSE(p.captionsFileURL.has_value());
    EXPECT_EQ(savedDocument(p.id).title, QStringLiteral("New Recording"));

    // No display, blank notes, no keys, a movie without audio.
    SetUp();
    vm->setSelectedDisplay(std::nullopt);
    vm->setSpeakerNotes(QStringLiteral(" \n "));
    vm->setGeneratesSubtitles(false);
    keys->writesFile = false;
    environment->facts = MovieFacts{std::nullopt, 0};
    // Without a display the start is refused, so drive the stop through a started recording
    // whose display is then cleared.
    vm->setSelectedDisplay(DisplayInfo{});
    start();
    vm->setSelectedDisplay(std::nullopt);
    const RecordingProject q = stop();
    EXPECT_EQ(q.sourceRect, Rect(0, 0, 1920, 1080));
    EXPECT_EQ(q.displayID, 0u);
    EXPECT_FALSE(q.speakerNotes.has_value());
    EXPECT_FALSE(q.keyEventsFileURL.has_value());
    EXPECT_FALSE(q.showKeyboardShortcuts);
    EXPECT_FALSE(q.systemAudioFileURL.has_value());
    EXPECT_EQ(q.systemAudioEnabled, false);
    EXPECT_GE(q.duration.seconds(), 0.0) << "wall-clock duration when the movie's is unknown";
}

TEST_F(RecordingVMTest, CaptionsFromTheMicrophoneFileUpdateTheSavedDocument) {
    CaptionSegment cue;
    cue.id = QUuid::createUuid();
    cue.start = 0.5;
    cue.end = 2.0;
    cue.text = QStringLiteral("Hello there");
    transcription->segments = {cue};
    transcription->pending = true;
    start();
    const RecordingProject p = stop();
    ASSERT_TRUE(spinUntil([&] { return transcription->pendingPromise != nullptr; }));
    EXPECT_EQ(transcription->transcribedPaths, QStringList{p.micAudioFileURL->toLocalFile()});

    // An edit saved meanwhile survives the caption update.
    RecordingProject edited = savedDocument(p.id);
    edited.title = QStringLiteral("Edited title");
    edited.writeFile(
        QDir(recordingsFolder()).filePath(json::uuidText(p.id) + QStringLiteral(".json")));

    transcription->pendingPromise->addResult(QList<CaptionSegment>{cue});
    transcription->pendingPromise->finish();
    ASSERT_TRUE(spinUntil([&] { return vm->finishedProject()->captionsFileURL.has_value(); }));
    const RecordingProject saved = savedDocument(p.id);
    EXPECT_EQ(saved.title, QStringLiteral("Edited title"));
    EXPECT_EQ(saved.subtitlesEnabled, true);
    ASSERT_TRUE(saved.captionsFileURL.has_value());
    const QString captions = saved.captionsFileURL->toLocalFile();
    EXPECT_EQ(QFileInfo(captions).fileName(), QStringLiteral("captions.json"));
    EXPECT_TRUE(QFileInfo::exists(
        QString(captions).replace(QStringLiteral(".json"), QStringLiteral(".srt"))));
    EXPECT_TRUE(QFileInfo::exists(
        QString(captions).replace(QStringLiteral(".json"), QStringLiteral(".vtt"))));
    QFile file(captions);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray array = QJsonDocument::fromJson(file.readAll()).array();
    ASSERT_EQ(array.size(), 1);
    EXPECT_EQ(CaptionSegment::fromJson(array.at(0)), cue);
}

TEST_F(RecordingVMTest, CaptionRulesWithoutAnUpdate) {
    // The microphone named a file that is not there: no captions, no fall back to the movie.
    transcription->segments = {CaptionSegment{QUuid::createUuid(), 0, 1, QStringLiteral("hi")}};
    start();
    mic->writesFile = false;
    RecordingProject p = stop();
    spinUntil([] { return false; }, 100);
    EXPECT_TRUE(transcription->transcribedPaths.isEmpty());

    // The microphone did not record at all: the movie is transcribed.
    SetUp();
    transcription->segments = {CaptionSegment{QUuid::createUuid(), 0, 1, QStringLiteral("hi")}};
    start();
    mic->returnsPath = false;
    p = stop();
    EXPECT_FALSE(p.micAudioFileURL.has_value());
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(transcription->transcribedPaths, QStringList{p.videoFileURL.toLocalFile()});

    // An empty transcription leaves the saved document unchanged and writes no files.
    SetUp();
    transcription->segments.clear();
    start();
    p = stop();
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(transcription->transcribedPaths.size(), 1);
    const RecordingProject saved = savedDocument(p.id);
    EXPECT_FALSE(saved.captionsFileURL.has_value());
    EXPECT_EQ(saved.subtitlesEnabled, false);
    EXPECT_FALSE(
        QFileInfo::exists(QFileInfo(p.videoFileURL.toLocalFile()).dir().filePath("captions.json")));
}

TEST_F(RecordingVMTest, LaterRecordingIsNotReplacedByEarlierCaptions) {
    transcription->segments = {CaptionSegment{QUuid::createUuid(), 0, 1, QStringLiteral("first")}};
    transcription->pending = true;
    start();
    const RecordingProject first = stop();
    ASSERT_TRUE(spinUntil([&] { return transcription->pendingPromise != nullptr; }));
    auto firstPromise = transcription->pendingPromise;

    transcription->pending = false;
    transcription->segments.clear();
    start();
    const RecordingProject second = stop();
    firstPromise->addResult(
        QList<CaptionSegment>{CaptionSegment{QUuid::createUuid(), 0, 1, QStringLiteral("first")}});
    firstPromise->finish();
    ASSERT_TRUE(spinUntil([&] { return savedDocument(first.id).captionsFileURL.has_value(); }));
    EXPECT_EQ(vm->finishedProject()->id, second.id);
    EXPECT_FALSE(vm->finishedProject()->captionsFileURL.has_value());
}

TEST_F(RecordingVMTest, StopBeforeQuitSavesTheRecording) {
    EXPECT_TRUE(vm->stopBeforeQuit().isFinished());
    start();
    const QFuture<void> f = vm->stopBeforeQuit();
    waitFor(f);
    ASSERT_TRUE(vm->finishedProject().has_value());
    EXPECT_EQ(savedDocument(vm->finishedProject()->id).id, vm->finishedProject()->id);

    // Quitting while a start is still under way stops what the start started.
    SetUp();
    const QFuture<void> started = vm->startRecording();
    const QFuture<void> quit = vm->stopBeforeQuit();
    waitFor(quit);
    EXPECT_TRUE(started.isFinished());
    EXPECT_FALSE(vm->isRecording());
    EXPECT_TRUE(vm->finishedProject().has_value());
}

TEST_F(RecordingVMTest, StopWhileStartingWaitsForTheStartAndStopsWhatItStarted) {
    // The stop arrives while each step of the start is still open.
    struct Step {
        const char* name;
        std::function<Gate&()> gate;
    };
    const Step steps[] = {
        {"speech authorisation", [this]() -> Gate& { return transcription->authorizationGate; }},
        {"media folder", [this]() -> Gate& { return environment->folderGate; }},
        {"display capture", [this]() -> Gate& { return *screen.startGate; }},
        {"cursor track", [this]() -> Gate& { return cursor->startGate; }},
        {"microphone access", [this]() -> Gate& { return environment->micAccessGate; }},
        {"microphone", [this]() -> Gate& { return mic->startGate; }},
        {"webcam", [this]() -> Gate& { return webcam->startGate; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        SetUp();
        vm->setCapturesWebcam(true);
        Gate& gate = step.gate();
        gate.close();
        const QFuture<void> started = vm->startRecording();
        spinUntil([] { return false; }, 50);  // the start reaches the closed step
        const QFuture<void> stopped = vm->stopRecording();
        const QFuture<void> again = vm->stopRecording();
        EXPECT_FALSE(stopped.isFinished()) << "the stop waits for the start";
        gate.open();
        waitFor(started);
        waitFor(stopped);
        waitFor(again);
        EXPECT_EQ(failureCase(started), QString());
        EXPECT_EQ(failureCase(stopped), QString());
        EXPECT_FALSE(vm->isRecording());
        EXPECT_FALSE(vm->isStopping());
        EXPECT_TRUE(vm->finishedProject().has_value());
        // Whatever the start brought up was stopped after it.
        const QStringList calls = log.all();
        for (const char* track : {"screen", "cursor", "keys", "mic", "webcam"}) {
            const QString name = QString::fromLatin1(track);
            const qsizetype startedAt =
                calls.indexOf(QRegularExpression(QRegularExpression::escape(name) + "\\.start.*"));
            const qsizetype stoppedAt = calls.lastIndexOf(name + QStringLiteral(".stop"));
            ASSERT_GE(startedAt, 0) << track;
            EXPECT_GT(stoppedAt, startedAt) << track;
        }
        // The controller can record again.
        start();
        stop();
        vm.reset();
    }
}

TEST_F(RecordingVMTest, ProblemsOfTheRecordersReachTheUser) {
    vm->setHideDesktopIcons(true);
    screen.stopProblems = {QStringLiteral("The system audio capture ended early: gone")};
    mic->problems = {QStringLiteral("Microphone: The recording stream ended early: unplugged")};
    start();
    cursor->writesFile = false;
    cursor->problems = {QStringLiteral("The cursor track could not be saved: disk full")};
    const RecordingProject p = stop();
    EXPECT_EQ(vm->lastErrorMessage(),
              QStringLiteral("The system audio capture ended early: gone\n"
                             "The cursor track could not be saved: disk full\n"
                             "Microphone: The recording stream ended early: unplugged\n"
                             "Desktop icons could not be restored: 1 item stays hidden and is "
                             "kept in the backup."));
    EXPECT_TRUE(p.micAudioFileURL.has_value()) << "the microphone file is kept";
    EXPECT_EQ(p.cursorDataFileURL, QUrl::fromLocalFile(cursor->path_));
}

TEST_F(RecordingVMTest, ACaptionsFileThatCannotBeWrittenReachesTheUser) {
    transcription->segments = {CaptionSegment{QUuid::createUuid(), 0, 1, QStringLiteral("hi")}};
    transcription->failSideFiles = true;
    start();
    const RecordingProject p = stop();
    ASSERT_TRUE(spinUntil([&] { return vm->finishedProject()->captionsFileURL.has_value(); }));
    EXPECT_EQ(vm->lastErrorMessage(),
              QStringLiteral("The SubRip captions file could not be written: No space left on "
                             "device"));
    EXPECT_TRUE(savedDocument(p.id).captionsFileURL.has_value()) << "the JSON captions still count";
}

TEST_F(RecordingVMTest, BlockingWorkRunsOffTheMainThread) {
    QStringList stateChangedOff;
    const auto watch = [&](auto signal, const char* name) {
        QObject::connect(
            vm.get(), signal, vm.get(),
            [&stateChangedOff, name] {
                if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
                    stateChangedOff.append(QString::fromLatin1(name));
                }
            },
            Qt::DirectConnection);
    };
    watch(&RecordingVM::isRecordingChanged, "isRecording");
    watch(&RecordingVM::lastErrorMessageChanged, "lastErrorMessage");
    watch(&RecordingVM::finishedProjectChanged, "finishedProject");
    watch(&RecordingVM::microphoneDevicesChanged, "microphoneDevices");
    watch(&RecordingVM::isStoppingChanged, "isStopping");
    vm->setHideDesktopIcons(true);
    vm->setCapturesWebcam(true);
    transcription->segments = {CaptionSegment{QUuid::createUuid(), 0, 1, QStringLiteral("hi")}};
    const QStringList before = blockingCalls.all();
    waitFor(vm->refreshMediaDevices());
    start();
    stop();
    ASSERT_TRUE(spinUntil([&] { return vm->finishedProject()->captionsFileURL.has_value(); }));
    const QStringList onMain = blockingCalls.all().mid(before.size());
    EXPECT_TRUE(onMain.isEmpty()) << onMain.join(", ").toStdString();
    EXPECT_TRUE(stateChangedOff.isEmpty()) << stateChangedOff.join(", ").toStdString();
}

TEST_F(RecordingVMTest, NoSpeechIsRecognisedByTheErrorsCaseNotItsWording) {
    struct Case {
        Error error;
        std::string line;
    };
    const Case cases[] = {
        {Error(QStringLiteral("noSpeechDetected"), QStringLiteral("Nothing was recognised")),
         "No speech detected; captions skipped.\n"},
        {Error(QStringLiteral("decodeFailed"),
               QStringLiteral("No speech detected in a broken file")),
         "Failed to generate captions: decodeFailed: No speech detected in a broken file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SetUp();
        transcription->failure = c.error;
        start();
        testing::internal::CaptureStdout();
        stop();
        spinUntil([&] { return !transcription->transcribedPaths.isEmpty(); });
        spinUntil([] { return false; }, 100);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        vm.reset();
    }
}

TEST(RecordingVMStatic, ExistingRecordedMediaPath) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("webcam.mov"));
    EXPECT_EQ(RecordingVM::existingRecordedMediaPath(path), std::nullopt);
    touch(path);
    EXPECT_EQ(RecordingVM::existingRecordedMediaPath(path), path);
    EXPECT_EQ(RecordingVM::existingRecordedMediaPath(std::nullopt), std::nullopt);
}

}  // namespace
