#include "EditorFixtures.h"
#include "editor/EditorExportError.h"
#include "editor/PreviewFrameLookups.h"
#include "editor/PreviewFrameReader.h"

#include <QProcess>
#include <QSemaphore>
#include <QThread>

#include <vector>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

using namespace editor_fixtures;
using L = PreviewFrameLookups;

// Counts its reads and answers with a picture of one colour.
class CountingReader : public VideoFrameReader {
  public:
    explicit CountingReader(int* reads, QColor colour = Qt::red) : reads_(reads), colour_(colour) {}
    QImage frameAt(double) override {
        ++*reads_;
        QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour_);
        return image;
    }

  private:
    int* reads_;
    QColor colour_;
};

class FakePasteboard : public Pasteboard {
  public:
    void clear() override { ++clears; }
    bool write(const PasteboardContent& content) override {
        written = content;
        return accept;
    }
    int clears = 0;
    bool accept = true;
    PasteboardContent written;
};

TEST(PreviewFrameLookupsTest, GridAndStyleSimplification) {
    EXPECT_DOUBLE_EQ(L::gridTime(1.03, PreviewRenderMode::performance), 25.0 / 24);
    EXPECT_DOUBLE_EQ(L::gridTime(1.05, PreviewRenderMode::performance), 25.0 / 24);
    EXPECT_DOUBLE_EQ(L::gridTime(1.03, PreviewRenderMode::powerSaving), 1.0);
    EXPECT_DOUBLE_EQ(L::gridTime(1.05, PreviewRenderMode::quality), 32.0 / 30);

    StylePreset style;
    style.motionBlurEnabled = style.useHighResCursors = style.shadowEnabled = true;
    const StylePreset saving = L::previewStyleConfig(style, PreviewRenderMode::powerSaving);
    EXPECT_FALSE(saving.motionBlurEnabled || saving.useHighResCursors || saving.shadowEnabled);
    const StylePreset fast = L::previewStyleConfig(style, PreviewRenderMode::performance);
    EXPECT_FALSE(fast.motionBlurEnabled);
    EXPECT_TRUE(fast.shadowEnabled && fast.useHighResCursors);
    EXPECT_TRUE(L::previewStyleConfig(style, PreviewRenderMode::quality).motionBlurEnabled);
}

TEST(PreviewFrameTest, PicturesAreReadOncePerGridTimeAndEffectSegmentsTurnTheWebcamOff) {
    const auto folder = ProjectFolder::make();
    RecordingProject p = folder->project;
    const QString movie = folder->path(QStringLiteral("raw_video.mov"));
    const QString webcam = folder->path(QStringLiteral("webcam.mov"));
    QFile(movie).open(QIODevice::WriteOnly);
    QFile(webcam).open(QIODevice::WriteOnly);
    p.webcamFileURL = QUrl::fromLocalFile(webcam);
    p.webcamEnabled = true;
    EffectSegment noWebcam;
    noWebcam.id = QUuid::createUuid();
    noWebcam.startTime = 6;
    noWebcam.endTime = 8;
    noWebcam.webcam = EffectOverride::off;
    p.effectSegments = QList<EffectSegment>{noWebcam};
    int sourceReads = 0;
    int webcamReads = 0;
    EditorServices services;
    services.openFrameReader = [&](const QString& path,
                                   double) -> std::unique_ptr<VideoFrameReader> {
        return std::make_unique<CountingReader>(path == webcam ? &webcamReads : &sourceReads);
    };
    const auto editor = openSynchronously(p, std::move(services));
    ASSERT_EQ(editor->previewRenderMode(), PreviewRenderMode::performance);
    const auto frame = editor->getFrame(1.03);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(1280, 720));
    (void)editor->getFrame(1.05);
    EXPECT_EQ(sourceReads, 1);
    EXPECT_EQ(webcamReads, 1);
    (void)editor->getFrame(1.2);
    EXPECT_EQ(sourceReads, 2);
    // Inside the segment the webcam is off: no read.
    (void)editor->getFrame(7);
    EXPECT_EQ(webcamReads, 2);  // at 1.03 s and at 1.2 s only
    EXPECT_EQ(sourceReads, 3);
    // An edit drops the cache: the same time is read again.
    editor->markProjectModified();
    (void)editor->getFrame(7);
    EXPECT_EQ(sourceReads, 4);
}

// Answers with a picture of one colour and notes the thread of each read. `arrived`, when
// set, is released as a read begins; `awaited`, when set, is waited for (at most 10 s) inside
// each read, and `met` tells whether it came.
class MeetingReader : public VideoFrameReader {
  public:
    explicit MeetingReader(QColor colour) : colour_(colour) {}
    QImage frameAt(double) override {
        threads.push_back(QThread::currentThread());
        if (arrived) {
            arrived->release();
        }
        if (awaited) {
            met = awaited->tryAcquire(1, 10'000);
        }
        return picture();
    }
    QSemaphore* arrived = nullptr;
    QSemaphore* awaited = nullptr;
    bool met = false;
    std::vector<QThread*> threads;

  private:
    QImage picture() const {
        QImage image(640, 360, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour_);
        return image;
    }
    QColor colour_;
};

TEST(PreviewFrameTest, ExactFramesReadTheWebcamMovieWhileTheSourceMovieIsRead) {
    const auto folder = ProjectFolder::make();
    RecordingProject p = folder->project;
    const QString webcam = folder->path(QStringLiteral("webcam.mov"));
    QFile(folder->path(QStringLiteral("raw_video.mov"))).open(QIODevice::WriteOnly);
    QFile(webcam).open(QIODevice::WriteOnly);
    p.webcamFileURL = QUrl::fromLocalFile(webcam);
    p.webcamEnabled = true;
    QSemaphore webcamReading;
    MeetingReader* sourceReader = nullptr;
    MeetingReader* webcamReader = nullptr;
    EditorServices services;
    services.openFrameReader = [&](const QString& path,
                                   double) -> std::unique_ptr<VideoFrameReader> {
        auto reader = std::make_unique<MeetingReader>(path == webcam ? Qt::blue : Qt::red);
        (path == webcam ? webcamReader : sourceReader) = reader.get();
        return reader;
    };
    const auto editor = openSynchronously(p, std::move(services));
    ASSERT_TRUE(sourceReader && webcamReader);
    sourceReader->awaited = &webcamReading;
    webcamReader->arrived = &webcamReading;

    const auto together = editor->getFrame(1.0);
    ASSERT_TRUE(together);
    // The source read (here) went on while the webcam read (on a worker) had begun.
    ASSERT_EQ(sourceReader->threads, std::vector<QThread*>{QThread::currentThread()});
    EXPECT_TRUE(sourceReader->met);
    ASSERT_EQ(webcamReader->threads.size(), 1U);
    EXPECT_NE(webcamReader->threads.front(), QThread::currentThread());
    const auto shows = [&](QRgb colour) {
        for (int y = 0; y < together->height(); y += 4) {
            for (int x = 0; x < together->width(); x += 4) {
                if (together->pixel(x, y) == colour) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(shows(qRgb(0, 0, 255)));  // the webcam picture
    // Read once per grid time, as before.
    (void)editor->getFrame(1.01);
    EXPECT_EQ(webcamReader->threads.size(), 1U);
}

// A generated H.264 movie of `seconds` at 30 fps with a key frame every second.
QString makeMovie(const QTemporaryDir& dir, double seconds) {
    const QString movie = dir.filePath(QStringLiteral("raw_video.mov"));
    const int status = QProcess::execute(
        QStringLiteral("ffmpeg"),
        {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
         QStringLiteral("testsrc2=s=1920x1080:r=30:d=%1").arg(seconds), "-c:v", "libx264",
         "-preset", "ultrafast", "-g", "30", "-pix_fmt", "yuv420p", movie});
    return status == 0 ? movie : QString();
}

TEST(PreviewFrameTest, RealReaderComposes1280By720AndDecodesOnceForNearbyTimes) {
    const auto folder = ProjectFolder::make();
    const QString movie = makeMovie(folder->dir, 3);
    ASSERT_FALSE(movie.isEmpty());
    PreviewFrameReader* reader = nullptr;
    EditorServices services;
    services.openFrameReader = [&](const QString& path, double) {
        auto r = std::make_unique<PreviewFrameReader>(path);
        reader = r.get();
        return std::unique_ptr<VideoFrameReader>(std::move(r));
    };
    const auto editor = openSynchronously(folder->project, std::move(services));
    ASSERT_NE(reader, nullptr);
    const auto frame = editor->getFrame(1.0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(1280, 720));
    const qint64 decoded = reader->decodedFrameCount();
    EXPECT_GT(decoded, 0);
    // The same grid time, and grid times a few frames back after the cache was dropped: the
    // decoded frames kept at hand answer, nothing is decoded.
    (void)editor->getFrame(1.01);
    editor->markProjectModified();
    const auto back = editor->getFrame(1.0 - 1.0 / 24);
    (void)editor->getFrame(1.0 - 8.0 / 24);
    EXPECT_EQ(reader->decodedFrameCount(), decoded);
    EXPECT_EQ(reader->seekCount(), 0);
    ASSERT_TRUE(back);
    EXPECT_NE(*back, *frame);  // an earlier picture of the moving pattern
    // Forward within the key-frame interval decodes on without a seek.
    (void)editor->getFrame(1.5);
    EXPECT_LE(reader->decodedFrameCount() - decoded, 20);
    EXPECT_EQ(reader->seekCount(), 0);
    // Far back: a seek, decoding from the key frame before.
    (void)editor->getFrame(0.2);
    EXPECT_EQ(reader->seekCount(), 1);
    // A reader of a file that is not a movie answers with nothing and tries no more.
    const QString junk = folder->path(QStringLiteral("junk.mov"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a movie");
    f.close();
    PreviewFrameReader broken(junk);
    EXPECT_TRUE(broken.frameAt(0).isNull());
    EXPECT_TRUE(broken.frameAt(1).isNull());
}

TEST(PreviewFrameTest, SavingAndCopyingTheFrameAtThePlayhead) {
    const auto folder = ProjectFolder::make();  // no movie on disk
    auto pasteboard = std::make_shared<FakePasteboard>();
    EditorServices services;
    services.pasteboard = pasteboard;
    const auto editor = openSynchronously(folder->project, std::move(services));
    editor->setPlayheadTime(4.5);
    const QString png = folder->path(QStringLiteral("frame.png"));
    editor->saveCurrentFrame(QUrl::fromLocalFile(png));
    QImage saved(png);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(1280, 720));
    // The screen without a video is the generic grey (the frame's middle shows the screen).
    const QColor middle = saved.pixelColor(640, 360);
    EXPECT_NEAR(middle.red(), 51, 3);
    EXPECT_NEAR(middle.green(), 51, 3);
    EXPECT_NEAR(middle.blue(), 51, 3);

    try {
        editor->saveCurrentFrame(
            QUrl::fromLocalFile(folder->path(QStringLiteral("missing/frame.png"))));
        FAIL() << "no error";
    } catch (const EditorExportError&) {
        FAIL() << "the file system's error is expected";
    } catch (const Error& e) {
        EXPECT_EQ(e.caseName(), QStringLiteral("writeFailed"));
        EXPECT_FALSE(e.userMessage().isEmpty());
    }

    EXPECT_TRUE(editor->copyCurrentFrameAsImage());
    EXPECT_EQ(pasteboard->clears, 1);
    EXPECT_EQ(pasteboard->written.image.size(), QSize(1280, 720));
    EXPECT_EQ(pasteboard->written.image.pixelColor(640, 360), saved.pixelColor(640, 360));
    pasteboard->accept = false;
    EXPECT_FALSE(editor->copyCurrentFrameAsImage());
}

}  // namespace
}  // namespace quillorbit
