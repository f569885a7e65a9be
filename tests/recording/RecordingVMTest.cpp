#include "platform/base/SteadyClock.h"
#include "recording/RecordingVMFixture.h"

#include "recording/CursorTracker.h"
#include "recording/InputFakes.h"
#include "recording/RecordingStop.h"
#include "support/UnprivilegedRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <sys/stat.h>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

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

// The tracks are stopped one after the other, each taking its time to finish its file; so
// that they all end at the same moment, the stop pauses them together first.
TEST_F(RecordingVMTest, EveryTrackEndsWhenTheStopBegins) {
    vm->setCapturesWebcam(true);
    start();
    stop();
    const QStringList calls = log.all();
    const qsizetype firstStop = calls.indexOf(QRegularExpression(".*\\.stop"));
    ASSERT_GE(firstStop, 0);
    EXPECT_EQ(
        calls.mid(0, firstStop).filter(QStringLiteral(".pause")),
        (QStringList{"screen.pause", "cursor.pause", "keys.pause", "mic.pause", "webcam.pause"}));
    // One moment for every timed track: the pause that ends them is their stop.
    ASSERT_TRUE(screen.pausedAt);
    for (const std::optional<qint64>& moment :
         {screen.stoppedAt, mic->pausedAt, mic->stoppedAt, webcam->pausedAt, webcam->stoppedAt}) {
        EXPECT_EQ(moment, screen.pausedAt);
    }

    // Stopped while paused: the stop is the pause's moment, not the moment the stop was asked.
    start();
    vm->togglePause();
    const std::optional<qint64> pausedAt = screen.pausedAt;
    ASSERT_TRUE(pausedAt);
    ASSERT_TRUE(spinUntil([&] { return steadyNanoseconds() > *pausedAt + 5'000'000; }));
    stop();
    for (const std::optional<qint64>& moment :
         {screen.stoppedAt, mic->stoppedAt, webcam->stoppedAt}) {
        EXPECT_EQ(moment, pausedAt);
    }
}

// The cursor track of the system, on a pointer and an event source of the test's.
class CursorTrackerTrack : public InputTrackService {
  public:
    explicit CursorTrackerTrack(CursorTracker::Services services) : tracker(std::move(services)) {}
    void start(const QString& path, const Rect& captureRect, const Rect& displayBounds,
               bool paused) override {
        tracker.start(path, captureRect, displayBounds, paused);
    }
    void watchInAppEvents() override { tracker.watchInAppEvents(); }
    void unwatchInAppEvents() override { tracker.unwatchInAppEvents(); }
    void pause() override { tracker.pause(); }
    void resume() override { tracker.resume(); }
    RecordedFile stop() override { return tracker.stop(); }
    CursorTracker tracker;
};

// The cursor track reads the pointer from the display when it resumes. A display that answers
// late (each answer moves the clock on 0.4 s) holds up neither the controller nor the tracks
// resumed after the cursor's: every track leaves out the same paused time as the movie.
TEST_F(RecordingVMTest, EveryTrackResumesWithTheMovieWhileTheDisplayIsSlowToAnswer) {
    FakeClock clock;
    auto pointer = std::make_shared<FakePointer>();
    pointer->set(QPointF(100, 100));
    auto events = std::make_shared<FakeInputEventSource*>(nullptr);
    CursorTracker::Services services;
    services.eventSource = [events] {
        auto source = std::make_unique<FakeInputEventSource>();
        *events = source.get();
        return source;
    };
    services.pointerLocator = [pointer] { return std::make_unique<FakePointerLocator>(pointer); };
    services.clock = clock.function();
    services.samplingInterval = 0;
    services.checkpointInterval = 0;
    auto track = std::make_shared<CursorTrackerTrack>(std::move(services));
    cursorService = track;
    SetUp();
    log.setClock(clock.function());
    vm->setCapturesWebcam(true);
    start();
    ASSERT_TRUE(mic->running && webcam->running);

    const int answered = pointer->answers();
    pointer->hold([clock] { clock.advance(0.4); });
    clock.set(2);
    vm->togglePause();
    clock.set(5);
    vm->togglePause();
    EXPECT_FALSE(vm->isPaused());
    EXPECT_EQ(pointer->waitedOut(), 0) << "the pause or the resume waited for the display";

    // Each track's cut, from its pause to its resume, against the movie's.
    const auto cut = [&](const QString& track) {
        return log.timeOf(track + QStringLiteral(".resume")) -
               log.timeOf(track + QStringLiteral(".pause"));
    };
    const double movieCut = cut(QStringLiteral("screen"));
    EXPECT_EQ(movieCut, 3);
    for (const char* track : {"keys", "mic", "webcam"}) {
        EXPECT_NEAR(cut(QString::fromLatin1(track)), movieCut, 0.02) << track;
    }

    // The cursor's: once the display has answered the resume's read, an event now is stored
    // at the clock less the paused time.
    pointer->release();
    ASSERT_TRUE(waitUntil([&] { return pointer->answers() > answered; }));
    const double now = clock.now->load();
    (*events)->pointer(InputPointerEvent::Kind::buttonDown, {10, 10});
    const QList<CursorFrame> frames = track->tracker.frames();
    ASSERT_TRUE(frames.last().clickType.has_value());
    EXPECT_NEAR(now - frames.last().timestamp, movieCut, 0.02);
    stop();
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

TEST_F(RecordingVMTest, StartWithoutHidingBringsBackIconsLeftHidden) {
    // Items an interrupted recording left hidden come back, in the background, and a failure
    // does not stop it: it is printed.
    const QStringList before = blockingCalls.all();
    ::testing::internal::CaptureStdout();
    start();
    const QString printed = QString::fromStdString(::testing::internal::GetCapturedStdout());
    EXPECT_TRUE(vm->isRecording());
    EXPECT_EQ(log.all().filter(QStringLiteral("icons.")), QStringList{"icons.restore"});
    EXPECT_EQ(blockingCalls.all(), before);
    EXPECT_TRUE(
        printed.contains(QStringLiteral("Desktop icons could not be restored: restoreFailed: "
                                        "1 item stays hidden and is kept in the backup.")))
        << printed.toStdString();
    waitFor(vm->stopRecording());

    // Hiding restores leftovers itself.
    log.clear();
    vm->setHideDesktopIcons(true);
    start();
    EXPECT_EQ(log.all().filter(QStringLiteral("icons.")), QStringList{"icons.hide"});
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

// A recording cut off before its document is written can only be recovered with what it
// started with, so that is kept beside its media until the document holds it.
TEST_F(RecordingVMTest, TheSettingsARecordingStartedWithAreKeptUntilItsDocumentIsSaved) {
    vm->setSpeakerNotes(QStringLiteral(" Intro notes \n"));
    vm->setHideDesktopIcons(true);
    vm->setCropRect(Rect(10, 20, 640, 480));
    start();
    ASSERT_EQ(mediaFolders().size(), 1);
    const QString folder = QDir(recordingsFolder()).filePath(mediaFolders().first());
    const std::optional<RecordingStartSettings> kept = RecordingStartSettings::readFile(folder);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->sourceRect, Rect(10, 20, 640, 480));
    EXPECT_EQ(kept->cropRect, Rect(10, 20, 640, 480));
    EXPECT_EQ(kept->displayID, 7u);
    EXPECT_EQ(kept->speakerNotes, QStringLiteral("Intro notes"));
    EXPECT_TRUE(kept->hideDesktopIcons);

    const RecordingProject saved = savedDocument(stop().id);
    EXPECT_FALSE(QFileInfo::exists(RecordingStartSettings::filePath(folder)));
    EXPECT_EQ(saved.sourceRect, kept->sourceRect);
    EXPECT_EQ(saved.cropRect, kept->cropRect);
    EXPECT_EQ(saved.speakerNotes, kept->speakerNotes);
    EXPECT_TRUE(saved.hideDesktopIcons);
}

// Notes no project document could hold (the setup sheet takes text of any length) are left
// out of the document and kept in a file of their own beside the media, and it says so: the
// recording itself is saved and can be read again, and so are the settings it started with.
TEST_F(RecordingVMTest, NotesTooLongForADocumentAreLeftOutAndTheRecordingIsSaved) {
    const QString notes(RecordingProject::kMaxFileBytes, QLatin1Char('n'));
    vm->setSpeakerNotes(notes);
    vm->setCropRect(Rect(10, 20, 640, 480));
    start();
    ASSERT_EQ(mediaFolders().size(), 1);
    const QString folder = QDir(recordingsFolder()).filePath(mediaFolders().first());
    EXPECT_LE(QFileInfo(RecordingStartSettings::filePath(folder)).size(),
              RecordingStartSettings::kMaxFileBytes);
    const std::optional<RecordingStartSettings> kept = RecordingStartSettings::readFile(folder);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->speakerNotes, std::nullopt);
    EXPECT_EQ(kept->cropRect, Rect(10, 20, 640, 480));

    const RecordingProject saved = savedDocument(stop().id);
    EXPECT_EQ(saved.speakerNotes, std::nullopt);
    EXPECT_EQ(saved.cropRect, Rect(10, 20, 640, 480));
    EXPECT_EQ(vm->lastErrorMessage(),
              "The speaker notes were too long to be saved with the project and are kept in "
              "“speaker_notes.txt” in the recording’s folder.");
    QFile notesFile(folder + "/speaker_notes.txt");
    ASSERT_TRUE(notesFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(notesFile.readAll()) == notes);
}

// The stop keeps notes the document cannot hold also when the settings the recording started
// with held them (and go with the document's save); when their file cannot be written, the
// settings, the only copy of the notes on disk, stay, and it says where the notes are and why.
TEST_F(RecordingVMTest, TheStopKeepsNotesTheDocumentCannotHoldOrSaysWhyNot) {
    // Short enough for the settings file, too long for the document with its other fields.
    const QString notes(RecordingProject::kMaxFileBytes - 1000, QLatin1Char('n'));
    struct Case {
        const char* what;
        bool notesFileBlocked;  // a folder stands where the notes file goes
        QString message;
    };
    const Case cases[] = {
        {"the notes file is written", false,
         "The speaker notes were too long to be saved with the project and are kept in "
         "“speaker_notes.txt” in the recording’s folder."},
        {"the notes file cannot be written", true,
         "The speaker notes were too long to be saved with the project and are kept in "
         "“.recording_settings.json” in the recording’s folder. The file “speaker_notes.txt” "
         "couldn’t be saved: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        vm->setSpeakerNotes(notes);
        start();
        ASSERT_EQ(mediaFolders().size(), 1);
        const QString folder = QDir(recordingsFolder()).filePath(mediaFolders().first());
        const QString notesPath = folder + "/speaker_notes.txt";
        const std::optional<RecordingStartSettings> started =
            RecordingStartSettings::readFile(folder);
        ASSERT_TRUE(started.has_value());
        ASSERT_TRUE(started->speakerNotes == notes) << "the settings file holds the notes";
        ASSERT_FALSE(QFileInfo::exists(notesPath));
        if (c.notesFileBlocked) {
            ASSERT_TRUE(QDir().mkdir(notesPath));
        }

        const RecordingProject saved = savedDocument(stop().id);
        ASSERT_EQ(saved.speakerNotes, std::nullopt) << "the notes fit in the document";
        const QString message = vm->lastErrorMessage().value_or(QString());
        if (c.notesFileBlocked) {
            EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
            EXPECT_GT(message.size(), c.message.size()) << "the system's reason follows";
            EXPECT_TRUE(QFileInfo(notesPath).isDir());
            const std::optional<RecordingStartSettings> kept =
                RecordingStartSettings::readFile(folder);
            ASSERT_TRUE(kept.has_value());
            EXPECT_TRUE(kept->speakerNotes == notes);
        } else {
            EXPECT_EQ(message, c.message) << message.toStdString();
            EXPECT_FALSE(QFileInfo::exists(RecordingStartSettings::filePath(folder)));
            QFile notesFile(notesPath);
            ASSERT_TRUE(notesFile.open(QIODevice::ReadOnly));
            EXPECT_TRUE(QString::fromUtf8(notesFile.readAll()) == notes);
        }
        vm.reset();
    }
}

// In a recording's folder that cannot be written at the stop, the notes the document cannot
// hold stay where the start put them (the settings, or the notes file when they were too long
// even for those), and the user is told where. As a user without root's privileges meets it,
// for root writes in any folder.
TEST_F(RecordingVMTest, TheSaveOfAStopKeepsTheNotesInAFolderThatCannotBeWritten) {
    struct Case {
        const char* what;
        qsizetype notesLength;
        QString keptIn;  // the file that holds the notes
        QString said;    // what the user is told, up to the system's reason
    };
    const QString keptText =
        "The speaker notes were too long to be saved with the project and "
        "are kept in “%1” in the recording’s folder.";
    const QString settingsFile = ".recording_settings.json";
    const Case cases[] = {
        {"the settings hold the notes", RecordingProject::kMaxFileBytes - 1000, settingsFile,
         keptText.arg(settingsFile) + " The file “speaker_notes.txt” couldn’t be saved: "},
        {"the notes file holds them", RecordingProject::kMaxFileBytes, "speaker_notes.txt",
         keptText.arg("speaker_notes.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const QString notes(c.notesLength, QLatin1Char('n'));
        RecordingProject project;
        project.id = QUuid::createUuid();
        project.createdAt = QDateTime::currentDateTimeUtc();
        project.modifiedAt = project.createdAt;
        project.videoFileURL = QUrl::fromLocalFile(dir->filePath("raw_video.mov"));
        project.cursorDataFileURL = QUrl::fromLocalFile(dir->filePath("cursor_data.json"));
        project.duration = MediaTime::fromSeconds(1);
        project.sourceRect = Rect(0, 0, 160, 90);
        const QString folder = environment->createMediaFolder(project.id);
        // Settings that stay where the save could remove them: only the decision keeps them.
        const QString settingsFolder =
            c.keptIn == settingsFile ? dir->filePath("settings-" + project.id.toString()) : folder;
        ASSERT_TRUE(QDir().mkpath(settingsFolder));
        RecordingStartSettings started;
        started.sourceRect = project.sourceRect;
        started.speakerNotes = notes;
        started.writeFile(settingsFolder);
        UnprivilegedRun::handOver(dir->path());
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);

        const QString said = UnprivilegedRun::run([&] {
            const RecordingStop::Saved saved =
                RecordingStop::saveFinished(*environment, project, folder, settingsFolder, notes);
            return saved.documentFailure ? QStringLiteral("document failed") : saved.notesText;
        });
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        EXPECT_TRUE(said.startsWith(c.said)) << said.toStdString();
        EXPECT_EQ(savedDocument(project.id).id, project.id);
        if (c.keptIn == settingsFile) {
            const std::optional<RecordingStartSettings> kept =
                RecordingStartSettings::readFile(settingsFolder);
            ASSERT_TRUE(kept.has_value());
            EXPECT_TRUE(kept->speakerNotes == notes);
        } else {
            QFile notesFile(folder + "/" + c.keptIn);
            ASSERT_TRUE(notesFile.open(QIODevice::ReadOnly));
            EXPECT_TRUE(QString::fromUtf8(notesFile.readAll()) == notes);
        }
        vm.reset();
    }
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
