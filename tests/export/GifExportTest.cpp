#include "export/ExportVM.h"

#include "export/ExportTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace quillorbit {
namespace {

using namespace quillorbit::testing;
using Type = EditAction::EditType;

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

    static inline QTemporaryDir* fixtures_ = nullptr;
    QTemporaryDir dir_;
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

}  // namespace
}  // namespace quillorbit
