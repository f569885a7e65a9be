#include "export/ExportVM.h"

#include "export/ExportTestSupport.h"
#include "export/GifFrameTiming.h"
#include "support/QtPrinters.h"
#include "support/SmallTmpfs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace quillorbit {
namespace {

using namespace quillorbit::testing;
using Type = EditAction::EditType;

// The delay of every frame of a GIF file, in hundredths of a second, read from its graphic
// control blocks (a frame without one counts as 0).
std::vector<int> gifDelays(const QByteArray& b) {
    std::vector<int> delays;
    const auto byte = [&](qsizetype i) { return i < b.size() ? static_cast<uchar>(b[i]) : 0; };
    // Skips data sub-blocks from `i` to just past their terminator.
    const auto skipBlocks = [&](qsizetype i) {
        while (i < b.size() && byte(i) != 0) {
            i += byte(i) + 1;
        }
        return i + 1;
    };
    qsizetype i = 13;  // header and logical screen descriptor
    if ((byte(10) & 0x80) != 0) {
        i += 3 * (qsizetype(1) << ((byte(10) & 7) + 1));
    }
    int pending = 0;
    while (i < b.size() && byte(i) != 0x3B) {
        if (byte(i) == 0x21) {
            if (byte(i + 1) == 0xF9) {
                pending = byte(i + 4) | (byte(i + 5) << 8);
            }
            i = skipBlocks(i + 2);
        } else if (byte(i) == 0x2C) {
            const int flags = byte(i + 9);
            i += 10;
            if ((flags & 0x80) != 0) {
                i += 3 * (qsizetype(1) << ((flags & 7) + 1));
            }
            i = skipBlocks(i + 1);  // after the LZW code size
            delays.push_back(pending);
            pending = 0;
        } else {
            ADD_FAILURE() << "unexpected GIF block " << byte(i) << " at " << i;
            break;
        }
    }
    return delays;
}

class GifExportTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        fixtures_ = new QTemporaryDir();
        makeRecording(twoSeconds(), 2);
    }
    static void TearDownTestSuite() {
        delete fixtures_;
        fixtures_ = nullptr;
    }
    static QString twoSeconds() { return fixtures_->filePath("two.mov"); }

    // The built-in GIF profile at a small size.
    static ExportProfile gifProfile() {
        ExportProfile p = ExportProfile::gifExport();
        p.width = 160;
        p.height = 120;
        return p;
    }
    QString destination() const { return dir_.filePath("out.gif"); }
    QStringList files() const {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    std::unique_ptr<ExportVM> controller(const std::shared_ptr<FrameLog>& log) {
        ExportServices services;
        services.makeCompositor = [log] { return std::make_unique<RecordingCompositor>(log); };
        services.compositorCount = 1;  // a GIF is composed by the first compositor
        services.temporaryFolder = dir_.path();
        auto vm = std::make_unique<ExportVM>(std::move(services));
        vm->setOutputURL(QUrl::fromLocalFile(destination()));
        return vm;
    }

    // The message a GIF export to `out` fails with; empty when it succeeds.
    QString failureExportingTo(const QString& out) {
        auto vm = controller(std::make_shared<FrameLog>());
        vm->setOutputURL(QUrl::fromLocalFile(out));
        QFuture<QUrl> f = vm->startExport(projectFor(twoSeconds(), 2), gifProfile());
        waitFor(f);
        try {
            f.waitForFinished();
        } catch (const Error& e) {
            return e.userMessage();
        }
        return {};
    }

    static inline QTemporaryDir* fixtures_ = nullptr;
    QTemporaryDir dir_;
};

// The same fixture as a suite of its own, run in a process of its own, on a 1-second recording:
// its exports at three rates take as long as the rest of the suite, and a second shows each
// rate's delays as well as two do.
class GifExportRateTest : public GifExportTest {
  protected:
    static void SetUpTestSuite() {
        fixtures_ = new QTemporaryDir();
        makeRecording(oneSecond(), 1);
    }
    static QString oneSecond() { return fixtures_->filePath("one.mov"); }
};

TEST_F(GifExportTest, TwoSecondsAt15FpsGive30LoopingFrames) {
    ASSERT_EQ(ExportProfile::gifExport().fps, 15);
    auto log = std::make_shared<FrameLog>();
    auto vm = controller(log);
    std::vector<double> progress;
    QObject::connect(vm.get(), &ExportVM::progressChanged,
                     [&](double p) { progress.push_back(p); });
    QFuture<QUrl> f = vm->startExport(projectFor(twoSeconds(), 2), gifProfile());
    waitFor(f);
    ASSERT_EQ(outcome(f), "success");
    EXPECT_EQ(files(), QStringList{"out.gif"});
    const QJsonObject probe =
        ffprobe(destination(), {"-count_frames", "-show_streams", "-show_format"});
    const QJsonObject video = streamOfType(probe, "video");
    EXPECT_EQ(video.value("codec_name").toString(), "gif");
    EXPECT_EQ(video.value("width").toInt(), 160);
    EXPECT_EQ(video.value("nb_read_frames").toString(), "30");
    EXPECT_NEAR(number(probe.value("format").toObject(), "duration"), 2.0, 0.05);
    QFile gif(destination());
    ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
    const QByteArray bytes = gif.readAll();
    const qsizetype app = bytes.indexOf("NETSCAPE2.0");
    ASSERT_GE(app, 0);
    EXPECT_EQ(bytes.at(app + 13), 0);  // loop count 0: for ever
    EXPECT_EQ(bytes.at(app + 14), 0);
    // Frame k shows source time k × (1 ÷ 15); progress k ÷ 30 × 0.8 after every frame, then 1.
    const auto times = log->sourceTimes();
    ASSERT_EQ(times.size(), 30u);
    EXPECT_NEAR(times[29], 29.0 / 15, 1e-9);
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    for (double p : progress) {
        EXPECT_LE(p, 1.0);
    }
    EXPECT_NEAR(*std::max_element(progress.begin(), progress.end() - 1), 0.8 * 29 / 30, 1e-9);

    // A 2× speed range over the whole recording halves the frames, at the same delay.
    RecordingProject fast = projectFor(twoSeconds(), 2);
    fast.editActions = {editAction(Type::speedChange, 0, 2, 2.0)};
    QFuture<QUrl> g = vm->startExport(fast, gifProfile());
    waitFor(g);
    ASSERT_EQ(outcome(g), "success");
    const QJsonObject half =
        ffprobe(destination(), {"-count_frames", "-show_streams", "-show_format"});
    EXPECT_EQ(streamOfType(half, "video").value("nb_read_frames").toString(), "15");
    EXPECT_NEAR(number(half.value("format").toObject(), "duration"), 1.0, 0.05);
}

TEST(GifFrameTiming, RateAndDelays) {
    const std::vector<std::pair<int, double>> rates = {
        {1, 1}, {15, 15}, {50, 50}, {60, 30}, {99, 49.5}, {100, 50}, {101, 101.0 / 3}, {120, 40}};
    for (const auto& [fps, rate] : rates) {
        EXPECT_DOUBLE_EQ(GifFrameTiming::frameRate(fps), rate) << fps;
    }
    struct Case {
        double duration;
        double rate;
        std::vector<int> delays;
    };
    const std::vector<Case> cases = {
        {0.1, 30, {3, 4, 3}},
        {0.1, 15, {7, 3}},
        {0.11, 30, {3, 4, 4}},  // a last frame under two hundredths joins the one before
        {0.2, 12.5, {8, 8, 4}},
        {0.004, 15, {2}},  // shorter than any frame: one of the shortest delay
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GifFrameTiming::delays(c.duration, c.rate), c.delays) << c.duration;
    }
}

// Players show a delay under two hundredths as a tenth of a second: a profile above 50 fps is
// rendered at half or a third of its rate, and the delays add up to the edited length.
TEST_F(GifExportRateTest, FastProfilesPlayAtTheEditedLength) {
    struct Case {
        int fps;
        int frames;
    };
    for (const Case c : {Case{60, 30}, Case{120, 40}, Case{24, 24}}) {
        SCOPED_TRACE(c.fps);
        auto log = std::make_shared<FrameLog>();
        auto vm = controller(log);
        ExportProfile profile = gifProfile();
        profile.fps = c.fps;
        QFuture<QUrl> f = vm->startExport(projectFor(oneSecond(), 1), profile);
        waitFor(f);
        ASSERT_EQ(outcome(f), "success");
        const QJsonObject probe =
            ffprobe(destination(), {"-count_frames", "-show_streams", "-show_format"});
        EXPECT_NEAR(number(probe.value("format").toObject(), "duration"), 1.0, 0.02);
        EXPECT_EQ(streamOfType(probe, "video").value("nb_read_frames").toString().toInt(),
                  c.frames);
        QFile gif(destination());
        ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
        const std::vector<int> delays = gifDelays(gif.readAll());
        ASSERT_EQ(delays.size(), static_cast<size_t>(c.frames));
        EXPECT_EQ(std::accumulate(delays.begin(), delays.end(), 0), 100);
        EXPECT_GE(*std::min_element(delays.begin(), delays.end()), 2);
        EXPECT_EQ(log->count(), static_cast<size_t>(c.frames));
    }
}

TEST_F(GifExportTest, CancelLeavesNoNewFileAndKeepsTheOldOne) {
    auto log = std::make_shared<FrameLog>();
    auto vm = controller(log);
    {
        QFile old(destination());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old export");
    }
    log->pauseAt(10);
    QFuture<QUrl> f = vm->startExport(projectFor(twoSeconds(), 2), gifProfile());
    ASSERT_TRUE(log->waitUntilPaused());
    vm->cancelExport();
    log->resume();
    waitFor(f);
    EXPECT_EQ(outcome(f), "cancelled");
    EXPECT_EQ(files(), QStringList{"out.gif"});
    QFile old(destination());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old export"));
}

// The disk's own reason reaches the user, and nothing is left behind.
TEST_F(GifExportTest, AFullDiskFailsWithTheSystemsReason) {
    const SmallTmpfs disk;
    if (disk.unavailableReason()) {
        GTEST_SKIP() << disk.unavailableReason()->toStdString();
    }
    disk.fill();
    EXPECT_EQ(failureExportingTo(disk.filePath("out.gif")), "No space left on device");
    EXPECT_EQ(
        QDir(disk.filePath(".")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"filler"});
}

TEST_F(GifExportTest, AReadOnlyFolderFailsWithTheSystemsReason) {
    if (::geteuid() != 0) {
        // Permissions hold for everybody but root.
        const QString folder = dir_.filePath("locked");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        EXPECT_EQ(failureExportingTo(QDir(folder).filePath("out.gif")), "Permission denied");
        EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        return;
    }
    const SmallTmpfs disk;
    if (disk.unavailableReason()) {
        GTEST_SKIP() << disk.unavailableReason()->toStdString();
    }
    disk.remountReadOnly();
    EXPECT_EQ(failureExportingTo(disk.filePath("out.gif")), "Read-only file system");
    EXPECT_TRUE(
        QDir(disk.filePath(".")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

}  // namespace
}  // namespace quillorbit
