/*
 * Wires a RecordingVM to scripted services in a temporary folder, so that a test steers a
 * recording by setting fields and then reads the call log, the files and the controller's state.
 * SetUp() makes the fakes and hands them over as services, while the fixture keeps its own
 * pointers to the same objects. The log and the screen script are shared by reference and must
 * outlive the controller. To hold a step, its Gate is closed before the start, watched through
 * `reached`, and then opened by the test. Blocking calls go to a global log that SetUp() does not
 * clear.
 */
#pragma once

// Test helper: the recording controller on fakes of every service it drives. The fakes log
// their calls, note blocking calls made on the main thread, and can hold a step (a future that
// stays pending, a call that blocks) until the test opens it.

#include "recording/RecordingVM.h"

#include "model/JsonReader.h"
#include "support/QtPrinters.h"
#include "support/WaitUntil.h"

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
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace quillorbit::testing {

// A time-out ends this helper and not the test that called it, because ASSERT_TRUE returns from
// the function it stands in. The caller goes on with the failure recorded.
template <class T>
void waitFor(const QFuture<T>& future) {
    ASSERT_TRUE(spinUntil([&] { return future.isFinished(); })) << "future did not finish";
}

// The case name of the error a finished future holds, or "" when it succeeded.
template <class T>
QString failureCase(QFuture<T> future) {
    // Waiting on a future that holds an exception throws it again here. On an unfinished future
    // this blocks, so tests call waitFor() first.
    try {
        future.waitForFinished();
    } catch (const Error& e) {
        return e.caseName();
    } catch (const std::exception& e) {
        // Another exception has no case name, so its text is returned, which still differs from
        // the "" of a success unless that text is empty.
        return QString::fromUtf8(e.what());
    }
    return {};
}

// The future is already finished when it is returned, so a waiter goes on at once. The order
// matters: a result added after finish() would be ignored.
template <class T>
QFuture<T> ready(T value) {
    QPromise<T> p;
    p.start();
    p.addResult(std::move(value));
    p.finish();
    return p.future();
}

// Its own function because a promise of void takes no result.
inline QFuture<void> readyVoid() {
    QPromise<void> p;
    p.start();
    p.finish();
    return p.future();
}

template <class T>
QFuture<T> failed(const Error& error) {
    QPromise<T> p;
    p.start();
    // The exception pointer keeps the type Error, so failureCase() and the controller can catch it
    // as such and read its case.
    p.setException(std::make_exception_ptr(error));
    p.finish();
    return p.future();
}

// Opening for writing empties an existing file, so a repeated touch still leaves one byte. The
// folder has to exist, as open() does not create it.
inline void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Where the blocking calls of the services ran; none may run on the main thread.
struct ThreadLog {
    std::mutex mutex;
    QStringList onMainThread;  // guarded by mutex
    // Calls on a worker leave no entry, so an empty list says that nothing blocked the main
    // thread, not that the call was made. The application object must exist, because its thread is
    // the one compared with.
    void note(const char* call) {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            std::lock_guard lock(mutex);
            onMainThread.append(QString::fromLatin1(call));
        }
    }
    // Returns a copy made under the lock, so the caller can read it while other threads go on.
    QStringList all() {
        std::lock_guard lock(mutex);
        return onMainThread;
    }
};
// One object for all source files that include this header. It grows over the whole run, so a test
// notes the size first and looks at what came after.
inline ThreadLog blockingCalls;

// Holds a step of the fakes until the test opens it: a future that stays pending, or a
// blocking call that waits.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool closed = false;  // guarded by mutex
    // Set when hold() finds the gate closed, otherwise null; pass() does not use it. It keeps one
    // waiting future, so a second hold() on the closed gate would replace the first promise.
    std::shared_ptr<QPromise<void>> pending;
    // A step came to the gate while it was closed.
    std::atomic<bool> reached = false;
    // Has to come before the step, because hold() looks at the state once, when it is called. It
    // does not reset `reached`.
    void close() {
        std::lock_guard lock(mutex);
        closed = true;
    }
    // Serves both kinds of waiting: the notification wakes workers in pass(), the promise releases
    // a future from hold(). The state changes first, so that a woken worker finds the gate open
    // and a later step is not held.
    void open() {
        {
            std::lock_guard lock(mutex);
            closed = false;
        }
        opened.notify_all();
        if (pending) {
            // The continuation attached in hold() runs inside this call, on the thread that opens
            // the gate.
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
        // Written under the lock and before the wait, so a test that sees it true knows the worker
        // is at the closed gate. Passing an open gate sets it back to false.
        reached = closed;
        // The wait gives the mutex up, without which open() could not get in. The condition guards
        // against wake-ups without cause and returns at once when the gate is open.
        opened.wait(lock, [this] { return !closed; });
    }
    // The future to return: pending while closed, then `then()` of it.
    template <class T>
    QFuture<T> hold(std::function<QFuture<T>()> then) {
        if (!isClosed()) {
            return then();
        }
        reached = true;
        pending = std::make_shared<QPromise<void>>();
        pending->start();
        // `then` is captured by value because it runs after hold() has returned. result() blocks
        // until its future is done, so the fakes pass functions whose futures are already
        // finished.
        return pending->future().then([then](QFuture<void>) { return then().result(); });
    }
    // Void needs its own overload, as there is no result to hand on. Not being a template, it also
    // takes a plain lambda; callers of the other overload have to write out the std::function so
    // that T can be deduced. A failure of `then` is thrown by the wait and so passes into the
    // returned future.
    QFuture<void> hold(std::function<QFuture<void>()> then) {
        if (!isClosed()) {
            return then();
        }
        reached = true;
        pending = std::make_shared<QPromise<void>>();
        pending->start();
        return pending->future().then([then](QFuture<void>) { then().waitForFinished(); });
    }
};

// The calls the fakes saw, in order, each with the time of `clock` when it came (0 without a
// clock).
struct Log {
    std::mutex mutex;
    QStringList calls;              // guarded by mutex
    QList<double> times;            // guarded by mutex
    std::function<double()> clock;  // guarded by mutex
    void add(const QString& s) {
        std::lock_guard lock(mutex);
        calls.append(s);
        // Added together with the call under one lock, so a call and its time share the same
        // index, which timeOf() relies on.
        times.append(clock ? clock() : 0.0);
    }
    QStringList all() {
        std::lock_guard lock(mutex);
        return calls;
    }
    // Drops the clock too, so that one set by an earlier round is not called after what it refers
    // to has gone.
    void clear() {
        std::lock_guard lock(mutex);
        calls.clear();
        times.clear();
        clock = {};
    }
    // The clock is called while the mutex is held, so it must not use this log itself: the mutex
    // is not recursive and the call would never return.
    void setClock(std::function<double()> c) {
        std::lock_guard lock(mutex);
        clock = std::move(c);
    }
    // The time of the last `call`; NaN when there was none.
    double timeOf(const QString& call) {
        std::lock_guard lock(mutex);
        const qsizetype i = calls.lastIndexOf(call);
        return i < 0 ? std::nan("") : times[i];
    }
};

// Lives in the fixture and not in the capture, because the controller has a capture made through a
// factory. A test can thus set the script before a capture exists and read it after the capture is
// gone.
struct ScreenScript {
    // The flag that counts is picked by the request. With this one alone set, a start with audio
    // fails and a following one without audio succeeds, which leaves `starts` at 2 and
    // `audioRequests` as true, false.
    bool failWithAudio = false;
    bool failWithoutAudio = false;
    bool failStop = false;
    QStringList stopProblems;
    int starts = 0;
    QList<bool> audioRequests;
    bool paused = false;
    // The moments of the last pause and of the stop the capture was given.
    std::optional<qint64> pausedAt;
    std::optional<qint64> stoppedAt;
    // Behind a pointer because a Gate holds a mutex and cannot be assigned, while SetUp() assigns
    // a whole new script. The assignment therefore also brings a new, open gate.
    std::shared_ptr<Gate> startGate = std::make_shared<Gate>();
};

class FakeScreen : public ScreenCaptureService {
  public:
    FakeScreen(QString path, ScreenScript& script, Log& log)
        : path_(std::move(path)), script_(script), log_(log) {}
    QFuture<void> start(const CaptureEngine::Config& settings) override {
        // Counted and logged before the failure is decided, so a refused start leaves its trace as
        // well.
        ++script_.starts;
        script_.audioRequests.append(settings.capturesAudio);
        log_.add(QStringLiteral("screen.start"));
        if (settings.capturesAudio ? script_.failWithAudio : script_.failWithoutAudio) {
            return failed<void>(
                Error(QStringLiteral("streamFailed"), settings.capturesAudio
                                                          ? QStringLiteral("audio start failed")
                                                          : QStringLiteral("video start failed")));
        }
        // The file exists before the gate is passed, so a start that is held or given up here
        // already has something on disk.
        touch(path_);
        return script_.startGate->hold([] { return readyVoid(); });
    }
    void pause(qint64 atNs) override {
        script_.paused = true;
        script_.pausedAt = atNs;
        log_.add(QStringLiteral("screen.pause"));
    }
    void resume(qint64) override {
        script_.paused = false;
        log_.add(QStringLiteral("screen.resume"));
    }
    QFuture<RecordedFile> stop(qint64 atNs) override {
        script_.stoppedAt = atNs;
        log_.add(QStringLiteral("screen.stop"));
        // The script is read at the stop, so a test can set it during the recording. The stop is
        // logged even if it fails, and the file from the start stays.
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
    void start(const QString& path, const Rect& captureRect, const Rect&, bool paused) override {
        blockingCalls.note("input track start");
        // Nothing is set or logged while the gate is closed, so a pause that comes meanwhile
        // stands in the log before the start, and its state is overwritten below.
        startGate.pass();
        path_ = path;
        captureRect_ = captureRect;
        // As the real tracks do, the start sets the pause state whatever came before it.
        this->paused = paused;
        log_.add(name_ + QStringLiteral(".start") + (paused ? QStringLiteral(" paused") : ""));
    }
    void watchInAppEvents() override { log_.add(name_ + QStringLiteral(".watch")); }
    void unwatchInAppEvents() override { log_.add(name_ + QStringLiteral(".unwatch")); }
    void pause() override {
        paused = true;
        log_.add(name_ + QStringLiteral(".pause"));
    }
    void resume() override {
        paused = false;
        log_.add(name_ + QStringLiteral(".resume"));
    }
    RecordedFile stop() override {
        blockingCalls.note("input track stop");
        log_.add(name_ + QStringLiteral(".stop"));
        // The problems are returned with or without a file, so a test can script a track that lost
        // its file and says why.
        if (!writesFile) {
            return {std::nullopt, problems};
        }
        touch(path_);
        return {path_, problems};
    }
    // Atomic because start and stop run on a worker while the test reads and writes the flags from
    // the main thread.
    std::atomic<bool> writesFile = true;
    std::atomic<bool> paused = false;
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
    QFuture<void> start(const QString& path, const std::optional<CaptureDevice>& device,
                        bool paused) override {
        // The entry carries what the start was given: "mic.start usb-mic paused" for a chosen
        // device under a pause, "webcam.start none" without a device.
        log_.add(name_ + QStringLiteral(".start ") +
                 (device ? device->uniqueID : QStringLiteral("none")) +
                 (paused ? QStringLiteral(" paused") : ""));
        // Returns before the path is kept and the track runs, so on a new fake a later stop has no
        // file to return.
        if (failStart) {
            return failed<void>(
                Error(QStringLiteral("deviceUnavailable"), name_ + QStringLiteral(" is busy")));
        }
        path_ = path;
        // As the real recorders do, a pause or resume counts only once the start has begun.
        running = true;
        this->paused = paused;
        // The state is set before the gate, so a pause during the held start counts, unlike with
        // the input tracks, which set theirs after it.
        return startGate.hold([] { return readyVoid(); });
    }
    void pause(qint64 atNs) override {
        if (running) {
            paused = true;
        }
        // The moment and the log entry are kept even when the track is not running, so a test can
        // see a pause that had no effect.
        pausedAt = atNs;
        log_.add(name_ + QStringLiteral(".pause"));
    }
    void resume(qint64) override {
        if (running) {
            paused = false;
        }
        log_.add(name_ + QStringLiteral(".resume"));
    }
    QFuture<RecordedFile> stop(qint64 atNs) override {
        // A pause or resume after this leaves `paused` as it is, so the last state can still be
        // read after the stop.
        running = false;
        stoppedAt = atNs;
        log_.add(name_ + QStringLiteral(".stop"));
        // An empty path means that no start has succeeded on this fake, so the stop answers
        // without a file but still passes on the problems.
        if (path_.isEmpty() || !returnsPath) {
            return ready(RecordedFile{std::nullopt, problems});
        }
        if (writesFile) {
            touch(path_);
        }
        return ready(RecordedFile{path_, problems});
    }
    QStringList problems;
    // The moments of the last pause and of the stop it was given.
    std::optional<qint64> pausedAt;
    std::optional<qint64> stoppedAt;
    Gate startGate;
    std::atomic<bool> failStart = false;
    // Without this flag the stop names no file at all. Without the next one it names a path where
    // it wrote nothing.
    std::atomic<bool> returnsPath = true;
    std::atomic<bool> writesFile = true;
    std::atomic<bool> running = false;
    std::atomic<bool> paused = false;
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
        // Thrown each time, so a recording that hides the icons ends with this problem to report.
        // The call is logged first.
        throw Error(QStringLiteral("restoreFailed"),
                    QStringLiteral("1 item stays hidden and is kept in the backup."));
    }

  private:
    Log& log_;
};

class FakeTranscription : public CaptionService {
  public:
    QFuture<bool> requestAuthorizationIfNeeded() override {
        // The answer is taken when the question is asked, so changing `authorized` while the gate
        // is closed does not alter it.
        const bool answer = authorized;
        return authorizationGate.hold(
            std::function<QFuture<bool>()>([answer] { return ready(answer); }));
    }
    // The scripted outcomes have an order: a pending future comes before a failure, and a failure
    // before the segments. With nothing scripted the answer is noSpeechDetected, so no captions
    // are made unless a test provides segments.
    QFuture<QList<CaptionSegment>> transcribe(const QString& audioPath, const QLocale&) override {
        transcribedPaths.append(audioPath);
        if (pending) {
            // The promise stays with the fake, so the test itself decides when the transcription
            // ends and with what.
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
        // Checked before the file is written, so a failure leaves no SubRip file behind.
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
    // Each permission counts as described unless a test lists it in `missing`.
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
        // Gives the identifier back as the device, so the start entries in the log show which
        // choice reached the track.
        return CaptureDevice{id, id, {}};
    }
    QFuture<bool> requestMicrophoneAccess() override {
        const bool answer = micAccess;
        return micAccessGate.hold(
            std::function<QFuture<bool>()>([answer] { return ready(answer); }));
    }
    QString createMediaFolder(const QUuid& id) override {
        blockingCalls.note("create media folder");
        // Passed before the folder is made, so a start held here has put nothing on disk yet.
        folderGate.pass();
        const QString folder =
            QDir(root_).filePath(QStringLiteral("Recordings/") + json::uuidText(id));
        // mkpath() also creates the "Recordings" folder above it and succeeds when the folder is
        // already there.
        if (!QDir().mkpath(folder)) {
            throw Error(QStringLiteral("createFailed"));
        }
        return folder;
    }
    QString documentPath(const QUuid& id) override {
        blockingCalls.note("document path (read or write of the document)");
        // Only the path is built here. The document lies beside the media folder of the same
        // identifier, not in it.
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
    // Runs before each test and again by hand for each round of a loop, so it has to replace
    // everything an earlier round has changed.
    void SetUp() override {
        // The old controller goes first, while the fakes and the folder it was given still exist.
        vm.reset();
        // Replacing the old object removes its folder with all its files, so a round starts on an
        // empty disk.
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
        // The capture gets the fixture's script and log by reference, so each capture made by this
        // controller reads the same settings and adds to the same log.
        services.makeScreenRecording = [this](const QString& path) {
            return std::make_unique<FakeScreen>(path, screen, log);
        };
        services.cursorTracker =
            cursorService ? cursorService : std::shared_ptr<InputTrackService>(cursor);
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

    // The steps of a start that can be held open, in their order, each with its gate and
    // whether the recording is announced (its display capture runs) while it is open.
    struct StartStep {
        const char* name;
        // Looked up through a function because SetUp() replaces the fakes: a reference taken
        // before it would point into a destroyed object.
        std::function<Gate&()> gate;
        bool announced;
    };
    std::vector<StartStep> startSteps() {
        return {
            {"speech authorisation", [this]() -> Gate& { return transcription->authorizationGate; },
             false},
            {"media folder", [this]() -> Gate& { return environment->folderGate; }, false},
            {"display capture", [this]() -> Gate& { return *screen.startGate; }, false},
            {"cursor track", [this]() -> Gate& { return cursor->startGate; }, true},
            {"microphone access", [this]() -> Gate& { return environment->micAccessGate; }, true},
            {"microphone", [this]() -> Gate& { return mic->startGate; }, true},
            {"webcam", [this]() -> Gate& { return webcam->startGate; }, true},
        };
    }

    // A fresh controller, webcam on, whose start is held open at `step`; the start's future.
    QFuture<void> startHeldAt(const StartStep& step) {
        SetUp();
        vm->setCapturesWebcam(true);
        // Fetched after SetUp() and closed before the start, since a gate closed later could be
        // passed unnoticed.
        Gate& gate = step.gate();
        gate.close();
        QFuture<void> started = vm->startRecording();
        // An expectation and not an assertion, because a function that returns a value cannot use
        // the asserting form.
        EXPECT_TRUE(spinUntil([&] { return gate.reached.load(); })) << "the step was not reached";
        return started;
    }

    QString recordingsFolder() const {
        return QDir(dir->path()).filePath(QStringLiteral("Recordings"));
    }
    QStringList mediaFolders() const {
        // Folders only, so the ".json" documents beside them do not count.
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
        // An empty project stands in when none was published, so the test goes on with the failure
        // already recorded instead of reading an empty optional.
        return vm->finishedProject().value_or(RecordingProject());
    }
    // Reads the document back from the disk, so a test checks what was saved and not what the
    // controller holds in memory.
    RecordingProject savedDocument(const QUuid& id) const {
        return RecordingProject::readFile(
            QDir(recordingsFolder()).filePath(json::uuidText(id) + QStringLiteral(".json")));
    }

    std::unique_ptr<QTemporaryDir> dir;
    Log log;
    ScreenScript screen;
    std::shared_ptr<FakeInputTrack> cursor;
    // Set before SetUp(): the cursor track the controller drives in place of `cursor`.
    std::shared_ptr<InputTrackService> cursorService;
    std::shared_ptr<FakeInputTrack> keys;
    std::shared_ptr<FakeTrack> mic;
    std::shared_ptr<FakeTrack> webcam;
    std::shared_ptr<FakeTranscription> transcription;
    std::shared_ptr<FakeEnvironment> environment;
    // Declared last so that it is destroyed first: members go in reverse order, and the controller
    // uses the fakes, the script, the log and the folder above.
    std::unique_ptr<RecordingVM> vm;
};

}  // namespace quillorbit::testing
