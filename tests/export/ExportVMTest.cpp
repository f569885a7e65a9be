/*
 * Runs whole exports through ExportVM and judges them by their results: the streams ffprobe finds
 * in the written file, the files left on disk, and the source times the compositor was asked for.
 * Media is generated once for the suite, while each test gets its own destination and temporary
 * folders. A test builds a controller whose recording compositor writes to a FrameLog the test
 * also holds, then starts an export and compares the future's outcome, reduced to a short string,
 * with "success" or an error's case name. The output URL has to be set before startExport. The
 * frame plan and the default folder are checked directly, without an export.
 */
#include "export/ExportVM.h"

#include "export/ExportError.h"
#include "export/ExportTemporaryFolder.h"
#include "export/ExportTestSupport.h"
#include "export/HeldExportFiles.h"
#include "export/VideoWriter.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <unistd.h>
#include <cmath>

namespace quillorbit {
namespace {

using namespace quillorbit::testing;
using Type = EditAction::EditType;

// The rate is fixed at 30 fps, so the frame counts expected below are edited seconds × 30.
ExportProfile profile(qint64 w, qint64 h, ExportFormat format = ExportFormat::mp4,
                      VideoCodec codec = VideoCodec::h264) {
    ExportProfile p;
    p.name = QStringLiteral("test");
    p.width = w;
    p.height = h;
    p.fps = 30;
    p.codec = codec;
    p.quality = 0.8f;
    p.format = format;
    return p;
}

class ExportVMTest : public ::testing::Test {
  protected:
    // GoogleTest calls this once before the suite's first test, because encoding media is slow.
    // The files are shared by the tests that follow, so a test must read them and not change them.
    static void SetUpTestSuite() {
        fixtures_ = new QTemporaryDir();
        makeRecording(tenSeconds(), 10);
        makeRecording(threeSeconds(), 3);
        // 5 s of a tone as 32-bit float WAV, which an MPEG-4 file cannot hold as it is.
        ffmpeg({"-f", "lavfi", "-i", "sine=f=220:sample_rate=48000:d=5", "-c:a", "pcm_f32le",
                longWav()});
        // Both files are AAC at 128 kbit/s. PreparedSoundIsCopiedAndFitsTheVideo relies on that
        // rate to recognise a stream that was copied.
        for (const auto& [name, seconds] :
             {std::pair{"short.m4a", "1"}, std::pair{"long.m4a", "5"}}) {
            ffmpeg({"-f", "lavfi", "-i",
                    QStringLiteral("sine=f=330:sample_rate=48000:d=") + seconds, "-c:a", "aac",
                    "-b:a", "128k", fixtures_->filePath(name)});
        }
        makeRecording(fixtures_->filePath("mute.mov"), 1, "160x90", false);
        // 2 s of picture with 2.5 s of sound.
        ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=160x90:r=30:d=2", "-f", "lavfi", "-i",
                "sine=f=440:sample_rate=48000:d=2.5", "-c:v", "libx264", "-preset", "ultrafast",
                "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2", soundRunsOn()});
    }
    static void TearDownTestSuite() {
        // Deleting the QTemporaryDir also removes the generated media from disk.
        delete fixtures_;
        fixtures_ = nullptr;
    }
    static QString tenSeconds() { return fixtures_->filePath("ten.mov"); }
    static QString threeSeconds() { return fixtures_->filePath("three.mov"); }
    static QString longWav() { return fixtures_->filePath("long.wav"); }
    static QString soundRunsOn() { return fixtures_->filePath("sound-runs-on.mov"); }

    // A fatal failure here keeps the test body from running, so tests can take both folders as
    // existing.
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(destinationFolder()));
        ASSERT_TRUE(QDir().mkpath(temporaryFolder()));
    }
    QString destinationFolder() const { return dir_.filePath("out"); }
    QString temporaryFolder() const { return dir_.filePath("tmp"); }
    // Gives a path only and creates nothing, so the file exists afterwards only if the test or an
    // export writes it.
    QString destination(const char* name) const {
        return QDir(destinationFolder()).filePath(QString::fromUtf8(name));
    }
    // Every file left in the destination and temporary folders, hidden ones included.
    QStringList leftovers() const {
        // Hidden is needed because an export's unfinished file in the destination folder has a
        // name that starts with a dot.
        const auto filter = QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot;
        // The names carry no folder. A result equal to one expected name therefore also proves
        // that the other folder holds no file.
        QStringList names = QDir(destinationFolder()).entryList(filter);
        names += QDir(temporaryFolder()).entryList(filter);
        return names;
    }

    // What a test keeps in hand to look inside an export. The log is shared with the compositors
    // and outlives them. The audio pointer owns nothing and is null without a fixed source, so
    // read it while the controller is alive.
    struct Doubles {
        std::shared_ptr<FrameLog> log = std::make_shared<FrameLog>();
        FixedAudioSource* audio = nullptr;
    };
    // A controller with a recording compositor, and optionally a fixed audio source.
    std::unique_ptr<ExportVM> controller(Doubles& doubles,
                                         std::shared_ptr<FixedAudioSource> audio = nullptr,
                                         bool realRenderer = false) {
        // Whatever is not set here keeps its default. With realRenderer the compositor factory
        // stays untouched and the log remains empty; with a null audio source the recording's own
        // sound is used.
        ExportServices services;
        if (!realRenderer) {
            // The capture copies the shared pointer, so the factory does not depend on the Doubles
            // object staying alive.
            services.makeCompositor = [log = doubles.log] {
                return std::make_unique<RecordingCompositor>(log);
            };
            services.compositorCount = 3;  // frames composed out of order, handed on in order
        }
        // The raw pointer has to be taken before the move on the next line, which leaves `audio`
        // null.
        doubles.audio = audio.get();
        services.audio = std::move(audio);
        services.temporaryFolder = temporaryFolder();
        return std::make_unique<ExportVM>(std::move(services));
    }

    // Runs one export to its end and returns its outcome.
    QString run(ExportVM& vm, const RecordingProject& p, const ExportProfile& prof,
                const QString& out) {
        // Sets the destination anew on each call, so one controller can run several exports in a
        // row. The check for isExporting holds for failed and cancelled exports too, not just for
        // successful ones.
        vm.setOutputURL(QUrl::fromLocalFile(out));
        QFuture<QUrl> f = vm.startExport(p, prof);
        waitFor(f);
        EXPECT_FALSE(vm.isExporting());
        return outcome(f);
    }

    static inline QTemporaryDir* fixtures_ = nullptr;
    // GoogleTest makes a new fixture object for each test, so this folder starts empty and goes
    // away with its files when the test ends.
    QTemporaryDir dir_;
};

TEST_F(ExportVMTest, TenSecondsAt30FpsGive300FramesOfHighProfileH264WithSound) {
    Doubles d;
    auto vm = controller(d, nullptr, true);  // the real renderer and the recording's sound
    std::vector<double> progress;
    QObject::connect(vm.get(), &ExportVM::progressChanged,
                     [&](double p) { progress.push_back(p); });
    const QString out = destination("ten.mp4");
    ASSERT_EQ(run(*vm, projectFor(tenSeconds(), 10), profile(160, 90), out), "success");

    // The -count_frames option makes ffprobe decode the stream and count what it reads, so
    // nb_read_frames reports real frames and not a number taken from the header.
    const QJsonObject probe = ffprobe(out, {"-count_frames", "-show_streams", "-show_format"});
    const QJsonObject video = streamOfType(probe, "video");
    EXPECT_EQ(video.value("codec_name").toString(), "h264");
    EXPECT_EQ(video.value("profile").toString(), "High");
    EXPECT_EQ(video.value("nb_read_frames").toString(), "300");
    EXPECT_EQ(video.value("width").toInt(), 160);
    EXPECT_EQ(video.value("height").toInt(), 90);
    EXPECT_NEAR(number(video, "duration"), 10.0, 0.001);
    EXPECT_EQ(video.value("r_frame_rate").toString(), "30/1");
    const QJsonObject audio = streamOfType(probe, "audio");
    EXPECT_EQ(audio.value("codec_name").toString(), "aac");
    EXPECT_NEAR(number(audio, "duration"), 10.0, 0.05);
    // The sound may fall a little short of the picture but must not outlast it, or the movie would
    // end on sound without a picture; 1 ms is allowed for rounding.
    EXPECT_LE(number(audio, "duration"), number(video, "duration") + 1e-3);
    EXPECT_NEAR(number(probe.value("format").toObject(), "duration"), 10.0, 0.05);
    EXPECT_TRUE(indexAtFront(out));

    // Progress rises monotonically and ends at 1.
    ASSERT_GE(progress.size(), 10U);
    for (size_t i = 1; i < progress.size(); ++i) {
        EXPECT_GE(progress[i], progress[i - 1]) << i;
    }
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    EXPECT_DOUBLE_EQ(vm->progress(), 1.0);
    EXPECT_TRUE(leftovers() == QStringList{"ten.mp4"}) << leftovers().join(' ').toStdString();
}

TEST_F(ExportVMTest, PlanCountsTheFramesOfTheEditedLength) {
    struct Case {
        QList<EditAction> edits;
        qint64 frames;
    };
    // Edited length × 30: the cut leaves 8 s, so 240 frames; double speed turns 10 s into 5 s, so
    // 150. In the last case rounding up without a tolerance would give 291.
    const std::vector<Case> cases = {
        {{}, 300},
        {{editAction(Type::cut, 4, 6)}, 240},
        {{editAction(Type::speedChange, 0, 10, 2.0)}, 150},
        // 1/3 + 28/3 s is 290.00000000000006 frames in doubles: still 290.
        {{editAction(Type::cut, 1.0 / 3, 2.0 / 3)}, 290},
    };
    for (const Case& c : cases) {
        RecordingProject p = projectFor(tenSeconds(), 10);
        p.editActions = c.edits;
        EXPECT_EQ(VideoWriter::plan(p, profile(160, 90)).frameCount, c.frames);
    }
    // Sound that runs on past the last picture adds no frames: the picture's own length counts.
    const VideoWriter::Plan plan =
        VideoWriter::plan(projectFor(soundRunsOn(), 2.5), profile(160, 90));
    // The project claims 2.5 s, but the plan takes 2.0 s from the file's picture: 2 × 30 = 60
    // frames, where 2.5 s would have given 75.
    EXPECT_DOUBLE_EQ(plan.sourceDuration, 2.0);
    EXPECT_EQ(plan.frameCount, 60);
}

TEST_F(ExportVMTest, CutRemovesTheRightFrames) {
    Doubles d;
    auto vm = controller(d);
    RecordingProject p = projectFor(tenSeconds(), 10);
    p.editActions = {editAction(Type::cut, 4, 6)};
    const QString out = destination("cut.mp4");
    ASSERT_EQ(run(*vm, p, profile(160, 90), out), "success");

    const std::vector<double> times = d.log->sourceTimes();
    ASSERT_EQ(times.size(), 240U);
    // Output frame 120 falls at 120 ÷ 30 = 4.0 s, exactly on the cut, and still shows the first
    // piece. Frame 121 falls 1/30 s later and so shows 6 + 1/30 s; source time 6.0 itself is not
    // shown.
    EXPECT_NEAR(times[120], 4.0, 1e-9);  // the end of the first kept piece
    EXPECT_NEAR(times[121], 6 + 1.0 / 30, 1e-9);
    for (size_t k = 0; k < times.size(); ++k) {
        // No frame may come from inside the cut. After it, source time is output time plus the 2 s
        // removed: frame 150 is at 5 s in the output and shows 7 s.
        EXPECT_FALSE(times[k] > 4.0 + 1e-9 && times[k] < 6.0) << k;
        EXPECT_NEAR(times[k], k <= 120 ? k / 30.0 : k / 30.0 + 2, 1e-9) << k;
    }
    for (const QSize& s : d.log->sourceFrameSizes()) {
        EXPECT_EQ(s, QSize(160, 90));
    }
    const QJsonObject probe = ffprobe(out, {"-count_frames", "-show_streams"});
    EXPECT_EQ(streamOfType(probe, "video").value("nb_read_frames").toString(), "240");
    EXPECT_NEAR(number(streamOfType(probe, "video"), "duration"), 8.0, 0.001);
    // The recording's sound is cut the same way.
    EXPECT_NEAR(number(streamOfType(probe, "audio"), "duration"), 8.0, 0.05);
}

TEST_F(ExportVMTest, SpeedRangeShortensTheOutput) {
    Doubles d;
    // A fixed source made without a file stands for a project without sound, so the export has to
    // write a movie with no audio stream.
    auto vm = controller(d, std::make_shared<FixedAudioSource>());
    RecordingProject p = projectFor(tenSeconds(), 10);
    p.editActions = {editAction(Type::speedChange, 0, 10, 2.0)};
    const QString out = destination("fast.mp4");
    ASSERT_EQ(run(*vm, p, profile(160, 90), out), "success");
    const std::vector<double> times = d.log->sourceTimes();
    ASSERT_EQ(times.size(), 150U);
    // At double speed one output step of 1/30 s covers 2/30 s of the recording.
    EXPECT_NEAR(times[1], 2.0 / 30, 1e-9);
    const QJsonObject probe = ffprobe(out, {"-count_frames", "-show_streams"});
    EXPECT_EQ(streamOfType(probe, "video").value("nb_read_frames").toString(), "150");
    EXPECT_NEAR(number(streamOfType(probe, "video"), "duration"), 5.0, 0.001);
    // No sound: the video alone, its index at the front.
    EXPECT_TRUE(streamOfType(probe, "audio").isEmpty());
    EXPECT_TRUE(indexAtFront(out));
    // The source is asked for the sound once per export, even when it has none to give.
    EXPECT_EQ(d.audio->calls, 1);
}

TEST_F(ExportVMTest, QuickTimeHevcIsTaggedHvc1AndOddSizesAreRounded) {
    Doubles d;
    auto vm = controller(d);
    const QString out = destination("clip.mov");
    // The odd 161 × 91 must come out as the even 160 × 90, rounded down in both directions.
    ASSERT_EQ(run(*vm, projectFor(threeSeconds(), 3),
                  profile(161, 91, ExportFormat::mov, VideoCodec::hevc), out),
              "success");
    const QJsonObject probe = ffprobe(out);
    const QJsonObject video = streamOfType(probe, "video");
    EXPECT_EQ(video.value("codec_name").toString(), "hevc");
    // Apple's players accept HEVC in QuickTime and MPEG-4 files under the tag hvc1 but not under
    // hev1, so a right codec name alone is not enough.
    EXPECT_EQ(video.value("codec_tag_string").toString(), "hvc1");
    EXPECT_EQ(video.value("width").toInt(), 160);
    EXPECT_EQ(video.value("height").toInt(), 90);
    const QJsonObject tags = probe.value("format").toObject().value("tags").toObject();
    // A brand is four characters long, so "qt" is padded with two spaces.
    EXPECT_EQ(tags.value("major_brand").toString(), "qt  ");
}

TEST_F(ExportVMTest, MuxCutsSoundAtTheVideosEndAndReencodesWhatTheContainerCannotHold) {
    Doubles d;
    // 5 s of float WAV under a 3 s video: copied is impossible in MPEG-4, so AAC; cut at 3 s.
    auto vm = controller(d, std::make_shared<FixedAudioSource>(longWav()));
    const QString out = destination("long-sound.mp4");
    ASSERT_EQ(run(*vm, projectFor(threeSeconds(), 3), profile(160, 90), out), "success");
    const QJsonObject probe = ffprobe(out);
    const QJsonObject audio = streamOfType(probe, "audio");
    EXPECT_EQ(audio.value("codec_name").toString(), "aac");
    const double videoEnd = number(streamOfType(probe, "video"), "duration");
    EXPECT_NEAR(videoEnd, 3.0, 0.001);
    // Measured against the video's real end, not against 3.0. AAC comes in packets of 1024
    // samples, about 21 ms at 48 kHz, so the last whole packet may end a little early: up to 50 ms
    // is allowed below, 1 ms above.
    EXPECT_LE(number(audio, "duration"), videoEnd + 1e-3);
    EXPECT_GE(number(audio, "duration"), videoEnd - 0.05);
    EXPECT_NEAR(number(probe.value("format").toObject(), "duration"), 3.0, 0.01);
    EXPECT_TRUE(leftovers() == QStringList{"long-sound.mp4"})
        << leftovers().join(' ').toStdString();
}

TEST_F(ExportVMTest, PreparedSoundIsCopiedAndFitsTheVideo) {
    struct Case {
        const char* file;
        double audioSeconds;  // expected length of the exported sound; 0: no sound
    };
    // Under a 3 s video: shorter sound leaves silence at the end, longer sound is cut at the
    // video's end, a file without sound gives a silent movie.
    for (const Case& c :
         std::vector<Case>{{"short.m4a", 1.0}, {"long.m4a", 3.0}, {"mute.mov", 0}}) {
        SCOPED_TRACE(c.file);
        Doubles d;
        auto vm = controller(d, std::make_shared<FixedAudioSource>(fixtures_->filePath(c.file)));
        // The name is the same in each round, so the second and third exports also have to replace
        // the file of the round before.
        const QString out = destination("sound.mp4");
        ASSERT_EQ(run(*vm, projectFor(threeSeconds(), 3), profile(160, 90), out), "success");
        const QJsonObject probe = ffprobe(out);
        EXPECT_NEAR(number(streamOfType(probe, "video"), "duration"), 3.0, 0.001);
        const QJsonObject audio = streamOfType(probe, "audio");
        if (c.audioSeconds == 0) {
            EXPECT_TRUE(audio.isEmpty());
        } else {
            // Copied as it is: AAC at the prepared file's own bit rate, whole packets only.
            EXPECT_EQ(audio.value("codec_name").toString(), "aac");
            // The prepared files were encoded at 128 kbit/s; a stream encoded again at a clearly
            // different rate would fall outside this range.
            EXPECT_NEAR(number(audio, "bit_rate"), 128000, 16000);
            EXPECT_LE(number(audio, "duration"), c.audioSeconds + 1e-3);
            EXPECT_GE(number(audio, "duration"), c.audioSeconds - 0.05);
        }
        EXPECT_NEAR(number(probe.value("format").toObject(), "duration"), 3.0, 0.05);
        EXPECT_TRUE(leftovers() == QStringList{"sound.mp4"}) << leftovers().join(' ').toStdString();
    }
}

TEST_F(ExportVMTest, ClosingTheControllerStopsItsExport) {
    Doubles d;
    auto vm = controller(d);
    // Holding the compositor at frame 20 of 300 makes certain that the export is under way, and
    // not yet finished, when the controller goes.
    d.log->pauseAt(20);
    vm->setOutputURL(QUrl::fromLocalFile(destination("closed.mp4")));
    QFuture<QUrl> f = vm->startExport(projectFor(tenSeconds(), 10), profile(160, 90));
    ASSERT_TRUE(d.log->waitUntilPaused());
    // This has to come before the reset. The destructor waits for the export to stop, and a
    // compositor still held here would keep it waiting for ever.
    d.log->resume();
    vm.reset();  // cancels and waits for the export to stop
    // Checked before waiting on the future: the files must be gone by the time the destructor
    // returns.
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    // The future outlives the controller and must still finish, or its holder would wait without
    // end.
    waitFor(f);
    EXPECT_NE(outcome(f), "success");
}

TEST_F(ExportVMTest, CancelMidExportKeepsTheDestinationAndLeavesNoTemporaryFile) {
    Doubles d;
    auto vm = controller(d);
    const QString out = destination("keep.mp4");
    {
        // The inner scope closes the file, so its bytes are on disk before the export starts.
        QFile old(out);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the user's own file");
    }
    d.log->pauseAt(45);
    vm->setOutputURL(QUrl::fromLocalFile(out));
    QFuture<QUrl> f = vm->startExport(projectFor(tenSeconds(), 10), profile(160, 90));
    ASSERT_TRUE(d.log->waitUntilPaused());
    // Progress reaches the controller through the event loop; until pending events are handled it
    // may still read 0.
    QCoreApplication::processEvents();
    EXPECT_GT(vm->progress(), 0.0);
    vm->cancelExport();
    EXPECT_DOUBLE_EQ(vm->progress(), 0.0);
    // Busy until the writer has really stopped.
    EXPECT_TRUE(vm->isExporting());
    // One export at a time.
    EXPECT_EQ(outcome(vm->startExport(projectFor(tenSeconds(), 10), profile(160, 90))),
              "alreadyExporting");
    d.log->resume();
    waitFor(f);
    EXPECT_EQ(outcome(f), "cancelled");
    EXPECT_FALSE(vm->isExporting());
    // Checked again after the writer has stopped: a report that was still on its way must not lift
    // progress from 0.
    EXPECT_DOUBLE_EQ(vm->progress(), 0.0);
    QFile kept(out);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the user's own file"));
    EXPECT_TRUE(leftovers() == QStringList{"keep.mp4"}) << leftovers().join(' ').toStdString();
    // Fewer than the full 300 frames shows that the cancel ended the work early and did not merely
    // discard a finished file.
    EXPECT_LT(d.log->count(), 300U);

    // The next export has its own cancellation: the old cancel does not reach it.
    EXPECT_EQ(run(*vm, projectFor(threeSeconds(), 3), profile(160, 90), out), "success");
    EXPECT_EQ(streamOfType(ffprobe(out), "video").value("codec_name").toString(), "h264");
}

TEST_F(ExportVMTest, RefusedExportsChangeNothing) {
    Doubles d;
    auto vm = controller(d);
    // Counts changes of the busy state. An export refused for want of a destination must not
    // switch it on even for a moment, so the count stays 0.
    int exportingChanges = 0;
    QObject::connect(vm.get(), &ExportVM::isExportingChanged, [&] { ++exportingChanges; });
    // No destination.
    QFuture<QUrl> f = vm->startExport(projectFor(threeSeconds(), 3), profile(160, 90));
    waitFor(f);
    try {
        // QFuture rethrows the stored exception here, so the next line is reached only if the
        // export raised no error.
        f.waitForFinished();
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.caseName(), "noOutputLocation");
        EXPECT_EQ(e.userMessage(), "Choose an export location first.");
    }
    EXPECT_EQ(exportingChanges, 0);

    // Cuts over the whole recording: a clear error, the old file untouched.
    const QString out = destination("old.mp4");
    {
        QFile old(out);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    RecordingProject p = projectFor(threeSeconds(), 3);
    // The cuts meet at 2 s and together cover 0 to 3 s, so no time is left although neither cut
    // removes everything by itself.
    p.editActions = {editAction(Type::cut, 0, 2), editAction(Type::cut, 2, 3)};
    vm->setOutputURL(QUrl::fromLocalFile(out));
    QFuture<QUrl> g = vm->startExport(p, profile(160, 90));
    waitFor(g);
    try {
        g.waitForFinished();
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.userMessage(), "Nothing to export: the cuts remove the whole recording.");
    }
    // The three bytes of "old": the destination was neither replaced nor emptied.
    EXPECT_EQ(QFileInfo(out).size(), 3);
    EXPECT_TRUE(leftovers() == QStringList{"old.mp4"}) << leftovers().join(' ').toStdString();

    // A recording that cannot be opened: its error, nothing left behind.
    EXPECT_EQ(run(*vm, projectFor(fixtures_->filePath("missing.mov"), 3), profile(160, 90), out),
              "openFailed");
    EXPECT_EQ(QFileInfo(out).size(), 3);
    EXPECT_TRUE(leftovers() == QStringList{"old.mp4"}) << leftovers().join(' ').toStdString();
}

TEST_F(ExportVMTest, AnExportRemovesWhatKilledExportsLeftAndKeepsWhatOthersHold) {
    // Two equal sets of three files, spread over both folders. They differ in one thing, whether
    // their holder is still alive, and that must decide which set the export removes.
    HeldExportFiles killed(destinationFolder(), temporaryFolder());
    HeldExportFiles running(destinationFolder(), temporaryFolder());
    ASSERT_EQ(killed.paths().size(), 3);
    ASSERT_EQ(running.paths().size(), 3);
    killed.killNow();
    for (const QString& path : killed.paths()) {
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }

    // The user's own files beside the destination, however close to a leftover's name, and a
    // link named like a leftover.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Each name misses a leftover's form in one respect: no id, no leading dot, a lower-case id,
    // an extra ending, and a temporary folder's name used in the destination folder.
    const QStringList users = {".rendered-notes.mp4", "rendered-" + id.toUpper() + ".mp4",
                               ".rendered-" + id.toLower() + ".mp4",
                               ".rendered-" + id.toUpper() + ".mp4.bak",
                               "edited-audio-" + id.toUpper() + ".m4a"};
    for (const QString& name : users) {
        QFile own(QDir(destinationFolder()).filePath(name));
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write("the user's own file");
    }
    const QString target = dir_.filePath("target.mp4");
    {
        QFile t(target);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("target");
    }
    // Unlike the names above, this one has exactly a leftover's form, so the export is expected to
    // remove it. What must survive is the file it points to.
    const QString link =
        QDir(destinationFolder())
            .filePath(".rendered-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                      ".mp4");
    ASSERT_TRUE(QFile::link(target, link));

    Doubles d;
    auto vm = controller(d);
    EXPECT_EQ(run(*vm, projectFor(threeSeconds(), 3), profile(160, 90), destination("new.mp4")),
              "success");

    for (const QString& path : killed.paths()) {
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
        // The lock file beside each leftover has to go as well, or locks would pile up in the
        // user's folder.
        EXPECT_FALSE(QFileInfo::exists(path + ".lock")) << path.toStdString();
    }
    // This holder lives until the end of the test, so its files count as those of an export still
    // running.
    for (const QString& path : running.paths()) {
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }
    for (const QString& name : users) {
        // 19 is the length of "the user's own file", so the files are not just present but still
        // have their content.
        EXPECT_EQ(QFileInfo(QDir(destinationFolder()).filePath(name)).size(), 19)
            << name.toStdString();
    }
    // isSymLink looks at the link itself. QFileInfo::exists would follow it and could not tell a
    // removed link from one whose target is gone.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(target).size(), 6);
}

TEST_F(ExportVMTest, OnlyTheExportsPrivateTemporaryFolderIsCleared) {
    const QString shared = dir_.filePath("shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    // Both overrides must be in place before defaultPath() is asked and before the controller is
    // made. They also keep the test out of the real temporary and cache folders.
    const TemporaryFolderOverride tmpdir(shared);
    const EnvironmentOverride cache("XDG_CACHE_HOME", QFile::encodeName(dir_.filePath("cache")));
    const QString own = ExportTemporaryFolder::defaultPath();
    const auto newId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); };
    // Other programs' files in the shared temporary folder, named exactly as the export names
    // its own, and what a killed export left in its private folder.
    const QStringList others = {
        "music-" + newId() + ".m4a",        "keys-" + newId() + ".wav",
        "clicks-" + newId() + ".wav",       "edited-audio-" + newId() + ".m4a",
        "mixed-audio-" + newId() + ".m4a",  "aac-audio-" + newId() + ".m4a",
        "mic-denoised-" + newId() + ".wav", "screen-recording-" + newId() + ".mp4"};
    const QString killed = QDir(own).filePath("mixed-audio-" + newId() + ".m4a");
    ASSERT_TRUE(QDir().mkpath(own));
    // The killed export's file is a full path and is used as it is; the others are bare names and
    // go into the shared folder.
    for (const QString& path : QStringList{killed} + others) {
        QFile f(path.contains('/') ? path : QDir(shared).filePath(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("media");
    }

    // The recording's own sound, assembled in the private folder.
    Doubles d;
    // Built by hand because controller() sets temporaryFolder. It stays unset here so that the
    // export uses its default private folder.
    ExportServices services;
    services.makeCompositor = [log = d.log] { return std::make_unique<RecordingCompositor>(log); };
    ExportVM vm(std::move(services));
    EXPECT_EQ(run(vm, projectFor(threeSeconds(), 3), profile(160, 90), destination("new.mp4")),
              "success");
    EXPECT_EQ(streamOfType(ffprobe(destination("new.mp4")), "audio").value("codec_name").toString(),
              "aac");

    QStringList expected = others;
    // The listing below is sorted by name, so the expected names have to be too. Comparing the
    // whole list shows that nothing was removed from the shared folder and nothing added.
    expected.sort();
    EXPECT_EQ(
        QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
        expected);
    // Covers both the killed export's file, removed by the sweep, and the files this export made
    // for its own sound.
    EXPECT_TRUE(QDir(own).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        << QDir(own)
               .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
               .join(' ')
               .toStdString();
}

TEST_F(ExportVMTest, AnUnsafeTemporaryFolderStopsTheExportBeforeItStarts) {
    // The temporary folder is a link to a folder of the user's.
    const QString target = dir_.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(target));
    // SetUp has already made this a real folder; it has to go before a link can take its name.
    ASSERT_TRUE(QDir(temporaryFolder()).removeRecursively());
    ASSERT_TRUE(QFile::link(target, temporaryFolder()));
    // Named like a leftover, so a sweep that followed the link would delete it from the user's
    // folder.
    const QString kept = QDir(target).filePath(
        "mixed-audio-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + ".m4a");
    {
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    Doubles d;
    auto vm = controller(d);
    EXPECT_EQ(run(*vm, projectFor(threeSeconds(), 3), profile(160, 90), destination("new.mp4")),
              "unsafeTemporaryFolder");
    // No frame was composed, so the folder is checked before rendering begins and not when the
    // first temporary file is written.
    EXPECT_EQ(d.log->count(), 0U);
    EXPECT_TRUE(
        QDir(destinationFolder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // The one file is still there and has no company: the export neither deleted nor created
    // anything through the link.
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(kept).fileName()});
}

// A plain TEST, since it needs no media and no folders. The start is compared with what Qt
// reports, because the videos folder differs between systems and users.
TEST(ExportVMFolders, DefaultExportFolderIsInTheVideosFolder) {
    const QString folder = ExportVM::defaultExportFolder();
    EXPECT_TRUE(folder.endsWith("/QuillOrbit Exports"));
    EXPECT_TRUE(
        folder.startsWith(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)));
}

}  // namespace
}  // namespace quillorbit
