#include "export/RecordingSoundAudioSource.h"

#include "export/ExportError.h"
#include "export/ExportTestSupport.h"
#include "export/RenderTimeline.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cmath>

namespace quillorbit {
namespace {

using namespace quillorbit::testing;
using Type = EditAction::EditType;

class RecordingSoundAudioSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // 4 s whose tone changes from 440 Hz to 880 Hz at 2 s.
        ffmpeg({"-f", "lavfi", "-i", "sine=f=440:sample_rate=48000:d=2", "-f", "lavfi", "-i",
                "sine=f=880:sample_rate=48000:d=2", "-filter_complex", "[0][1]concat=n=2:v=0:a=1",
                "-ac", "2", "-c:a", "aac", "-b:a", "192k", sound()});
        ASSERT_TRUE(QDir().mkpath(folder()));
    }
    QString sound() const { return dir_.filePath("system_audio.m4a"); }
    QString folder() const { return dir_.filePath("tmp"); }
    RecordingProject project(QList<EditAction> edits) const {
        RecordingProject p = projectFor(dir_.filePath("movie-without-file.mov"), 4);
        p.systemAudioFileURL = QUrl::fromLocalFile(sound());
        p.editActions = std::move(edits);
        return p;
    }
    std::optional<PreparedAudioFile> prepare(const RecordingProject& p,
                                             const ExportCancellation& c) {
        return source_.prepareFinalAudioFile(p, RenderTimeline::make(p, 4), c, folder());
    }
    QStringList files() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir_;
    RecordingSoundAudioSource source_;
    ExportCancellation cancellation_;
};

// Zero crossings per second of a channel between two times: twice the tone's frequency.
double crossingsPerSecond(const std::vector<float>& stereo, double from, double to) {
    const auto a = static_cast<size_t>(from * 48000);
    const auto b = static_cast<size_t>(to * 48000);
    int n = 0;
    for (size_t i = a + 1; i < b && 2 * i < stereo.size(); ++i) {
        n += (stereo[2 * (i - 1)] < 0) != (stereo[2 * i] < 0) ? 1 : 0;
    }
    return n / (to - from);
}

TEST_F(RecordingSoundAudioSourceTest, CutsTheRecordingsSoundAlongTheTimeline) {
    // Cut [1, 3]: 1 s of 440 Hz then 1 s of 880 Hz.
    auto prepared = prepare(project({editAction(Type::cut, 1, 3)}), cancellation_);
    ASSERT_TRUE(prepared);
    const QJsonObject audio = streamOfType(ffprobe(prepared->path), "audio");
    EXPECT_EQ(audio.value("codec_name").toString(), "aac");
    EXPECT_NEAR(number(audio, "duration"), 2.0, 0.03);
    const std::vector<float> samples = decodeAudio(prepared->path);
    EXPECT_NEAR(crossingsPerSecond(samples, 0.2, 0.9), 880, 20);
    EXPECT_NEAR(crossingsPerSecond(samples, 1.1, 1.8), 1760, 20);
    // The result and, until its receiver lets go, its in-use lock.
    const QString name = QFileInfo(prepared->path).fileName();
    EXPECT_EQ(files(), (QStringList{name, name + ".lock"}));
    letGo(prepared);
    EXPECT_TRUE(files().isEmpty()) << files().join(' ').toStdString();
}

TEST_F(RecordingSoundAudioSourceTest, GivesNothingItCannotMakeRight) {
    // A speed range needs time stretching: no sound rather than a wrong one.
    EXPECT_FALSE(prepare(project({editAction(Type::speedChange, 1, 2, 2.0)}), cancellation_));
    // A missing system-audio file: no recording sound (the movie is not used instead).
    RecordingProject missing = project({});
    missing.systemAudioFileURL = QUrl::fromLocalFile(dir_.filePath("missing.m4a"));
    EXPECT_FALSE(prepare(missing, cancellation_));
    // Cancelled: the cancellation error and no file left.
    ExportCancellation cancelled;
    cancelled.cancel();
    try {
        prepare(project({}), cancelled);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(ExportError::isCancellation(e));
    }
    EXPECT_TRUE(files().isEmpty()) << files().join(' ').toStdString();
}

}  // namespace
}  // namespace quillorbit
