#include "model/BackgroundImageHistory.h"
#include "model/BoundedImageReader.h"
#include "model/SvgRasterCache.h"

#include "platform/MediaTestSupport.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

using namespace quillorbit;

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return f.fileName();
}

bool usable(const QString& path) {
    return BackgroundImageHistory::isUsableFile(QUrl::fromLocalFile(path));
}

// A 100 × 100 SVG picture: a plain square, or one tangled path of `points` random corners,
// stroked wide and filled even-odd, which takes seconds to rasterise from a small file.
QByteArray svgPicture(int points = 0) {
    QByteArray path = "M0 0";
    QRandomGenerator random(1);
    for (int i = 0; i < points; ++i) {
        path += " L" + QByteArray::number(random.bounded(101)) + " " +
                QByteArray::number(random.bounded(101));
    }
    return "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
           "<rect width='100' height='100' fill='#124'/>" +
           (points > 0 ? "<path d='" + path +
                             "' stroke='red' stroke-width='7' fill='blue' fill-rule='evenodd'/>"
                       : QByteArray()) +
           "</svg>";
}

// What Qt's SVG reader complains of while it is recorded.
QStringList svgReaderMessages;
QMutex svgReaderMessagesLock;

void recordSvgReaderMessage(QtMsgType, const QMessageLogContext& context, const QString& text) {
    if (QByteArrayView(context.category).startsWith("qt.svg")) {
        const QMutexLocker lock(&svgReaderMessagesLock);
        svgReaderMessages.append(text);
    }
}

// Usable means drawable, both ways: a picture of 6000 × 6000 (144 MB decoded, over Qt's own
// allocation limit) is usable and draws; one whose decoding the image reader would refuse for
// its size in memory (16-bit colour, 8 bytes a pixel, over 256 MiB) is unusable, although its
// pixel count is within the limits.
TEST(BackgroundPictureLimits, APictureTheReaderWouldRefuseToAllocateIsUnusable) {
    QTemporaryDir dir;
    const QString big = dir.filePath("deep-colour.png");
    const QString small = dir.filePath("small-deep-colour.png");
    quillorbit::testing::ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=8192x4100", "-frames:v", "1",
                                 "-pix_fmt", "rgb48be", big});
    quillorbit::testing::ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=1024x512", "-frames:v", "1",
                                 "-pix_fmt", "rgb48be", small});
    const QString large = dir.filePath("large.png");
    quillorbit::testing::ffmpeg(
        {"-f", "lavfi", "-i", "color=c=blue:s=6000x6000", "-frames:v", "1", large});
    ASSERT_LE(qint64{8192} * 4100, BoundedImageReader::kMaxPixels);

    EXPECT_TRUE(usable(large));
    EXPECT_EQ(BoundedImageReader::readScaled(large, QSize(300, 300)).size(), QSize(300, 300));

    EXPECT_FALSE(usable(big));
    EXPECT_EQ(BoundedImageReader::imageSize(big), std::nullopt);
    EXPECT_TRUE(BoundedImageReader::readScaled(big, QSize(512, 512)).isNull());

    EXPECT_TRUE(usable(small));
    EXPECT_EQ(BoundedImageReader::readScaled(small, QSize(512, 512)).size(), QSize(512, 256));
}

TEST(BackgroundPictureLimits, SvgPicturesAreRasterisedOncePerSizeWithinTheirLimits) {
    QTemporaryDir dir;
    const QString plain = writeFile(dir, "plain.svg", svgPicture());
    ASSERT_TRUE(SvgRasterCache::isSvg(plain));
    EXPECT_TRUE(usable(plain));
    const QImage drawn = BoundedImageReader::readScaled(plain, QSize(300, 200));
    EXPECT_EQ(drawn.size(), QSize(200, 200));  // rasterised at the size it is drawn
    EXPECT_EQ(BoundedImageReader::readScaled(plain, QSize(300, 200)).cacheKey(), drawn.cacheKey());

    // A file over 2 MiB is unusable however simple its picture.
    QByteArray padded = svgPicture();
    padded.insert(padded.indexOf("<rect"),
                  "<!--" + QByteArray(SvgRasterCache::kMaxFileBytes, ' ') + "-->");
    const QString large = writeFile(dir, "large.svg", padded);
    EXPECT_FALSE(usable(large));
    EXPECT_TRUE(BoundedImageReader::readScaled(large, QSize(300, 200)).isNull());

    // A picture that takes longer than the budget to rasterise is unusable, and drawing it
    // gives up at once from then on.
    const QByteArray tangled = svgPicture(6000);
    ASSERT_LT(tangled.size(), 100'000);
    const QString slow = writeFile(dir, "slow.svg", tangled);
    EXPECT_FALSE(usable(slow));
    EXPECT_TRUE(BoundedImageReader::readScaled(slow, QSize(300, 200)).isNull());
    EXPECT_EQ(SvgRasterCache::runningCount(), 1) << "the rasterisation given up on runs on";

    // Let the given-up rasterisation end before the test's process does.
    const QDeadlineTimer deadline(240'000);
    while (SvgRasterCache::runningCount() > 0 && !deadline.hasExpired()) {
        QThread::msleep(50);
    }
    EXPECT_EQ(SvgRasterCache::runningCount(), 0);
}

// An SVG file over the limit is refused before anything of it is parsed. The picture names a
// fill it lacks, which the SVG reader reports when it parses the file: within the limit the
// picture is parsed and usable, padded past the limit it is neither.
TEST(BackgroundPictureLimits, AnSvgFileOverItsLimitIsRefusedUnparsed) {
    QTemporaryDir dir;
    const QByteArray picture =
        "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
        "<rect width='100' height='100' fill='url(#nowhere)'/>";
    const QByteArray padding = "<!--" + QByteArray(SvgRasterCache::kMaxFileBytes, ' ') + "-->";
    const struct {
        const char* name;
        QByteArray content;
        bool withinLimit;  // usable, and parsed
    } cases[] = {
        {"within.svg", picture + "</svg>", true},
        {"over.svg", picture + padding + "</svg>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(dir, c.name, c.content);
        ASSERT_TRUE(SvgRasterCache::isSvg(path));
        svgReaderMessages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(recordSvgReaderMessage);
        const bool isUsable = usable(path);
        qInstallMessageHandler(previous);
        EXPECT_EQ(isUsable, c.withinLimit);
        const QMutexLocker lock(&svgReaderMessagesLock);
        EXPECT_EQ(!svgReaderMessages.isEmpty(), c.withinLimit)
            << svgReaderMessages.join('\n').toStdString();
    }
}

}  // namespace
