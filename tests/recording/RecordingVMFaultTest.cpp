// The controller's answers to faults: a stop that arrives while a start is still under way,
// problems of the recorders, work that must stay off the main thread, and errors told apart
// by their case.
#include "recording/RecordingVMFixture.h"

#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

TEST_F(RecordingVMTest, StopWhileStartingWaitsForTheStartAndStopsWhatItStarted) {
    // The stop arrives while each step of the start is still open.
    for (const StartStep& step : startSteps()) {
        SCOPED_TRACE(step.name);
        // The start is returned once the step has come to its gate, so both stops below fall
        // inside that step. Each round gets new fakes and an empty log from the SetUp() in
        // startHeldAt().
        const QFuture<void> started = startHeldAt(step);
        const QFuture<void> stopped = vm->stopRecording();
        // A second stop before the first has finished must not be left hanging: its future has to
        // finish along with the first.
        const QFuture<void> again = vm->stopRecording();
        EXPECT_FALSE(stopped.isFinished()) << "the stop waits for the start";
        // The gate stays open from here on, so the second recording of this round passes the same
        // step without being held.
        step.gate().open();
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
            // The list search matches whole entries, so the pattern needs its tail: the input
            // tracks log "cursor.start" or "cursor.start paused", the media tracks add the device,
            // as in "mic.start usb-mic".
            const qsizetype startedAt =
                calls.indexOf(QRegularExpression(QRegularExpression::escape(name) + "\\.start.*"));
            const qsizetype stoppedAt = calls.lastIndexOf(name + QStringLiteral(".stop"));
            // An index of -1 has to end the test here. Otherwise a stop anywhere in the log would
            // count as later than a start that never came.
            ASSERT_GE(startedAt, 0) << track;
            EXPECT_GT(stoppedAt, startedAt) << track;
        }
        // The controller can record again.
        start();
        stop();
        vm.reset();
    }
}

TEST_F(RecordingVMTest, APauseDuringTheStartHoldsForEveryTrackOnceTheRecordingIsAnnounced) {
    // The pause arrives while each step of the start is still open. Before the display
    // capture runs the recording is not announced and the pause is refused; after it every
    // track ends up paused, those that start later included.
    for (const StartStep& step : startSteps()) {
        SCOPED_TRACE(step.name);
        const QFuture<void> started = startHeldAt(step);
        // The first three steps of startSteps() expect false here, the four from the cursor track
        // on expect true. The same flag then says whether the pause is taken.
        EXPECT_EQ(vm->isRecording(), step.announced);
        vm->togglePause();
        EXPECT_EQ(vm->isPaused(), step.announced);
        step.gate().open();
        waitFor(started);
        ASSERT_EQ(failureCase(started), QString());
        ASSERT_TRUE(vm->isRecording());
        // A lambda, because the states are read twice: after the held start has finished and after
        // the second toggle. The order of the values is the one named in the failure message
        // below.
        const auto states = [&] {
            return std::vector<bool>{vm->isPaused(),        screen.paused,
                                     cursor->paused.load(), keys->paused.load(),
                                     mic->paused.load(),    webcam->paused.load()};
        };
        // At "microphone" six times true is expected, at "media folder" six times false. The
        // cursor step is the hard one: its start was called before the toggle and sets its own
        // pause state after the gate, which undoes a pause given meanwhile, so the pause must hold
        // after that start too.
        EXPECT_EQ(states(), std::vector<bool>(6, step.announced))
            << "controller, screen, cursor, keys, microphone, webcam";
        // A refused pause must not reach any track, not even to be taken back later. Comparing the
        // joined text makes a failure show which calls came.
        if (!step.announced) {
            EXPECT_EQ(log.all().filter(QStringLiteral(".pause")).join(' '), QString());
        }
        // One more toggle brings every track to the other state.
        vm->togglePause();
        EXPECT_EQ(states(), std::vector<bool>(6, !step.announced));
        stop();
        vm.reset();
    }
}

TEST_F(RecordingVMTest, AnAbandonedStartPublishesNothingAndLeavesNoFiles) {
    // The user gives the start up while each of its steps is still open, or just after it
    // finished.
    struct Step {
        const char* name;
        // A function and not a stored pointer, because SetUp() replaces the fakes and their gates
        // in each round. Null stands for the case without a held step.
        std::function<Gate*()> gate;
    };
    const Step steps[] = {
        {"speech authorisation", [this] { return &transcription->authorizationGate; }},
        {"media folder", [this] { return &environment->folderGate; }},
        {"display capture", [this] { return screen.startGate.get(); }},
        {"cursor track", [this] { return &cursor->startGate; }},
        {"microphone access", [this] { return &environment->micAccessGate; }},
        {"microphone", [this] { return &mic->startGate; }},
        {"webcam", [this] { return &webcam->startGate; }},
        {"after the start", [] { return nullptr; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        SetUp();
        vm->setCapturesWebcam(true);
        int published = 0;
        // The lambda refers to a counter that lives for one round, so the controller has to go at
        // the end of the round, while the counter still exists.
        QObject::connect(vm.get(), &RecordingVM::finishedProjectChanged, [&] { ++published; });
        Gate* gate = step.gate();
        if (gate) {
            gate->close();
        }
        const QFuture<void> started = vm->startRecording();
        // With a gate the condition is never true, so this spins for its whole limit and gives the
        // start time to get to the gate. Without one it ends as soon as the start has finished.
        spinUntil([&] { return !gate && started.isFinished(); }, 50);
        // Asked for before the gate opens, so that the held step finishes into a start that has
        // already been given up.
        const QFuture<void> abandoned = vm->abandonStart();
        if (gate) {
            gate->open();
        }
        waitFor(started);
        waitFor(abandoned);
        EXPECT_EQ(published, 0);
        EXPECT_FALSE(vm->finishedProject().has_value());
        EXPECT_FALSE(vm->isRecording());
        EXPECT_FALSE(vm->isStopping());
        // Media folders and project documents lie side by side in this folder, so one empty list
        // covers both. The screen fake writes its file before its gate, so from the display
        // capture on there is something to remove.
        EXPECT_EQ(QDir(recordingsFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList());
        EXPECT_TRUE(transcription->transcribedPaths.isEmpty());
        // Whatever the start brought up was stopped after it.
        const QStringList calls = log.all();
        for (const char* track : {"screen", "cursor", "keys", "mic", "webcam"}) {
            const QString name = QString::fromLatin1(track);
            const qsizetype startedAt =
                calls.indexOf(QRegularExpression(QRegularExpression::escape(name) + "\\.start.*"));
            // A start given up early may not have come to this track at all. Then no stop is asked
            // for, unlike in the test of the stop during the start.
            if (startedAt >= 0) {
                EXPECT_GT(calls.lastIndexOf(name + QStringLiteral(".stop")), startedAt) << track;
            }
        }
        // The controller records again, and that recording is published.
        start();
        const RecordingProject next = stop();
        // The counter still runs from before the abandoned start, so 1 shows that the new
        // recording alone was published.
        EXPECT_EQ(published, 1);
        EXPECT_TRUE(QFileInfo::exists(next.videoFileURL.toLocalFile()));
        vm.reset();
    }
}

TEST_F(RecordingVMTest, ProblemsOfTheRecordersReachTheUser) {
    vm->setHideDesktopIcons(true);
    screen.stopProblems = {QStringLiteral("The system audio capture ended early: gone")};
    mic->problems = {QStringLiteral("Microphone: The recording stream ended early: unplugged")};
    start();
    // The cursor's stop now returns its problem without a path. The script is read at the stop, so
    // setting it after the start is early enough.
    cursor->writesFile = false;
    cursor->problems = {QStringLiteral("The cursor track could not be saved: disk full")};
    const RecordingProject p = stop();
    // The sentences stand in the order screen, cursor, microphone, icons, one to a line, which is
    // not the order in which the test sets them. The last one comes from the icon fake, whose
    // restore throws each time.
    EXPECT_EQ(vm->lastErrorMessage(),
              QStringLiteral("The system audio capture ended early: gone\n"
                             "The cursor track could not be saved: disk full\n"
                             "Microphone: The recording stream ended early: unplugged\n"
                             "Desktop icons could not be restored: 1 item stays hidden and is "
                             "kept in the backup."));
    EXPECT_TRUE(p.micAudioFileURL.has_value()) << "the microphone file is kept";
    // The project still names the path the cursor track was started with, although the stop
    // returned no file.
    EXPECT_EQ(p.cursorDataFileURL, QUrl::fromLocalFile(cursor->path_));
}

// The stop's report holds what the controller's message holds, the failed stop of the movie
// said as such, and names the project it published; it comes before the project and stands
// until the next recording starts.
TEST_F(RecordingVMTest, TheStopsReportComesBeforeItsProjectAndStandsUntilTheNextRecording) {
    screen.stopProblems = {QStringLiteral("2.3 s of system audio were left out")};
    start();
    // Takes the report as it stands at the moment the project is announced. A report set after the
    // signal would leave this empty and fail the first comparison.
    std::optional<RecordingStopReport> reportWithProject;
    QObject::connect(vm.get(), &RecordingVM::finishedProjectChanged, vm.get(),
                     [&] { reportWithProject = vm->stopReport(); });
    const RecordingProject p = stop();
    const RecordingStopReport expected{p.id, {"2.3 s of system audio were left out"}};
    EXPECT_EQ(reportWithProject, expected);
    EXPECT_EQ(vm->stopReport(), expected);

    start();
    EXPECT_EQ(vm->stopReport(), std::nullopt);
    // The screen fake reads the script through a reference, so this reaches the capture that is
    // already running. The stop is called directly because the helper stop() expects a published
    // project.
    screen.failStop = true;
    waitFor(vm->stopRecording());
    ASSERT_TRUE(vm->stopReport().has_value());
    EXPECT_EQ(vm->stopReport()->projectID, std::nullopt);
    // value(0) gives an empty string when there are no sentences, so a missing one shows up as a
    // failed comparison.
    EXPECT_EQ(vm->stopReport()->sentences.value(0),
              "Recording could not be saved: No complete screen frames were captured.");
    screen.failStop = false;
    start();
    EXPECT_EQ(vm->stopReport(), std::nullopt);
}

// A stop whose save fails says what was kept of the recording (its media, its speaker notes),
// where (the folder) and why, in the system's words: a folder in the document's place, a
// document or notes file cut short by the file size limit (as a full disk cuts it, with its
// own reason), and a movie that could not be finished.
TEST_F(RecordingVMTest, AStopWhoseSaveFailsSaysWhatWasKeptWhereAndWhy) {
    // Each fault has its own set-up in the loop: a folder made at the document's path, a limit of
    // 64 KiB, a limit of 1 MiB, and a failing stop of the screen capture.
    enum class Fault { folderAtDocument, documentBeyondLimit, notesBeyondLimit, movieNotFinished };
    struct Case {
        const char* what;
        Fault fault;
        qsizetype notesLength;
        // Whether the report names a project. A failed save of the document or of the notes file
        // still publishes one; a movie that could not be finished does not.
        bool published;
        QStringList said;  // <folder>: the recording's folder, <id>: its identifier
    };
    const QString notSaved =
        "Recording finished, but saving project metadata failed: The file "
        "“<id>.json” couldn’t be saved: ";
    const QString kept =
        "The recording’s media are kept in “<folder>”, its speaker notes in "
        "“.recording_settings.json” there.";
    // Asked of the system at run time, because the wording depends on the platform and the locale.
    const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
    const Case cases[] = {
        {"a folder in the document's place",
         Fault::folderAtDocument,
         20,
         true,
         {notSaved + "Filename refers to a directory", kept}},
        {"the document beyond the file size limit",
         Fault::documentBeyondLimit,
         100'000,
         true,
         {notSaved + tooLarge, kept}},
        {"the notes file beyond the file size limit",
         Fault::notesBeyondLimit,
         RecordingProject::kMaxFileBytes - 1000,
         true,
         {"The speaker notes were too long to be saved with the project and are kept in "
          "“.recording_settings.json” in the recording’s folder. The file “speaker_notes.txt” "
          "couldn’t be saved: " +
          tooLarge}},
        {"the movie could not be finished",
         Fault::movieNotFinished,
         20,
         false,
         {"Recording could not be saved: No complete screen frames were captured.", kept}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Each letter takes one byte in UTF-8, so the length of the notes is also their size in a
        // file.
        const QString notes(c.notesLength, QLatin1Char('n'));
        vm->setSpeakerNotes(notes);
        start();
        ASSERT_EQ(mediaFolders().size(), 1);
        // The folder is named after the recording's identifier and the document is that name with
        // ".json" beside it, so both paths are known before the stop.
        const QString name = mediaFolders().first();
        const QString folder = QDir(recordingsFolder()).filePath(name);
        const QString document = folder + ".json";
        if (c.fault == Fault::folderAtDocument) {
            // A folder at this path cannot be opened as a file for writing, so the save fails
            // whatever the size of the document.
            ASSERT_TRUE(QDir().mkdir(document));
        }
        screen.failStop = c.fault == Fault::movieNotFinished;
        {
            // The limit is set after the start and ends with this block, so it covers the stop and
            // neither the files of the start nor the reading back below.
            std::optional<FileSizeLimit> limit;
            if (c.fault == Fault::documentBeyondLimit) {
                // 64 * 1024 is 65,536 bytes, less than the 100,000 bytes of notes in this case, so
                // a document that holds them is cut short.
                limit.emplace(64 * 1024);
            } else if (c.fault == Fault::notesBeyondLimit) {
                // 1,048,576 bytes have to be enough for a document without the notes and too few
                // for the notes in a file of their own, so that the notes file alone fails.
                limit.emplace(1024 * 1024);
            }
            ASSERT_TRUE(!limit || limit->holds());
            // The future is awaited directly, because the case of the unfinished movie publishes
            // no project and the helper stop() would report that as a failure.
            waitFor(vm->stopRecording());
        }
        ASSERT_TRUE(vm->stopReport().has_value());
        QStringList expected;
        for (const QString& sentence : c.said) {
            // Works on a copy, since replace() changes the string in place and the cases are
            // constant.
            expected << QString(sentence).replace("<folder>", folder).replace("<id>", name);
        }
        EXPECT_EQ(vm->stopReport()->text(), expected.join('\n'));
        EXPECT_FALSE(vm->stopReport()->text().contains("Unknown error"));
        EXPECT_EQ(vm->stopReport()->projectID.has_value(), c.published);
        // The notes are where the report says.
        const std::optional<RecordingStartSettings> settings =
            RecordingStartSettings::readFile(folder);
        ASSERT_TRUE(settings.has_value());
        // Compared inside EXPECT_TRUE so that a failure does not print both texts, which are very
        // long in the notes file case.
        EXPECT_TRUE(settings->speakerNotes == notes);
        vm.reset();
    }
}

TEST_F(RecordingVMTest, ACaptionsFileThatCannotBeWrittenReachesTheUser) {
    // Without a segment the fake answers with noSpeechDetected and no captions file would be
    // attempted.
    transcription->segments = {CaptionSegment{QUuid::createUuid(), 0, 1, QStringLiteral("hi")}};
    // This fails the SubRip file alone; the fake's writeVTT() does not look at the flag.
    transcription->failSideFiles = true;
    start();
    const RecordingProject p = stop();
    // The captions may arrive after the stop has finished, so the message is read once the project
    // carries them.
    ASSERT_TRUE(spinUntil([&] { return vm->finishedProject()->captionsFileURL.has_value(); }));
    EXPECT_EQ(vm->lastErrorMessage(),
              QStringLiteral("The SubRip captions file could not be written: No space left on "
                             "device"));
    EXPECT_TRUE(savedDocument(p.id).captionsFileURL.has_value()) << "the JSON captions still count";
}

TEST_F(RecordingVMTest, BlockingWorkRunsOffTheMainThread) {
    QStringList stateChangedOff;
    // A direct connection runs the lambda in the thread that emits the signal, so the current
    // thread tells where the change was made. A queued one would move the call to the controller's
    // thread and hide the difference.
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
    // The options and the segment bring in the icon calls, the webcam and the writing of captions,
    // which a plain recording would leave out of the check.
    vm->setHideDesktopIcons(true);
    vm->setCapturesWebcam(true);
    transcription->segments = {CaptionSegment{QUuid::createUuid(), 0, 1, QStringLiteral("hi")}};
    // The log is global and keeps the entries of earlier tests and of SetUp(), so only what
    // follows this mark is judged.
    const QStringList before = blockingCalls.all();
    waitFor(vm->refreshMediaDevices());
    start();
    stop();
    // The caption files belong to the watched work, so the log is read after they are done.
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
    // The two cases cross wording and case: the first has the case without the usual words, the
    // second has the words under another case. A check of the text would get both wrong.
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
        // Set after SetUp(), which replaces the transcription fake and would drop an earlier
        // setting.
        transcription->failure = c.error;
        start();
        ::testing::internal::CaptureStdout();
        stop();
        spinUntil([&] { return !transcription->transcribedPaths.isEmpty(); });
        // The fake notes the path before its failure is handled, so the loop spins on for its
        // whole limit to let the line be printed.
        spinUntil([] { return false; }, 100);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        vm.reset();
    }
}

}  // namespace
