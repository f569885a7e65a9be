/*
 * Gives the media readers inputs they must refuse and checks the error text that results. The
 * failure() helper turns a MediaError into one string of case name and message, so a reader that
 * wrongly accepts a file shows up as an empty string. Each test makes its inputs in a temporary
 * directory of its own: special files, an oversized picture, and movies altered byte by byte. What
 * can't be opened gives openFailed, while damage behind a readable index gives decoderFailed.
 */
#include "platform/media/AudioFile.h"
#include "platform/media/FfmpegHandles.h"
#include "platform/media/FrameSource.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaInfo.h"

#include "platform/MediaTestSupport.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <functional>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

// Every way the media layer opens an input.
const std::pair<const char*, std::function<void(const QString&)>> kReaders[] = {
    {"MediaInfo", [](const QString& p) { MediaInfo::probe(p); }},
    {"FrameSource", [](const QString& p) { (void)FrameSource::open(p); }},
    {"AudioFile", [](const QString& p) { (void)AudioFile::open(p); }},
};

// The error `open` throws, as "<case>: <message>"; "" when it opened.
QString failure(const std::function<void(const QString&)>& open, const QString& path) {
    // Only MediaError is turned into text; an exception of another type passes through and fails
    // the test.
    try {
        open(path);
    } catch (const MediaError& e) {
        return e.caseName() + ": " + e.userMessage();
    }
    return {};
}

TEST(MediaInputTest, OnlyRegularFilesAreOpened) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.mov");
    // Nothing writes to this pipe, so a plain blocking open for reading would wait forever: a
    // reader that opened it before checking the file type would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.mov"));
    for (const QString& path : {fifo, dir.filePath("folder.mov"), QStringLiteral("/dev/zero")}) {
        for (const auto& [reader, open] : kReaders) {
            SCOPED_TRACE(reader);
            EXPECT_EQ(failure(open, path),
                      "openFailed: “" + QFileInfo(path).fileName() +
                          "” is not a regular file and can’t be read as media.");
        }
    }
}

TEST(MediaInputTest, FramesBeyondTheSizeLimitsAreRefusedBeforeDecoding) {
    struct Case {
        long long width, height;
        bool decodable;
    };
    // 16384 × 4096 and 8192 × 8192 are both 67108864 pixels, exactly the limit. 8193 × 8192 breaks
    // the area rule with both sides in range, and 16385 × 2 breaks the side rule with a tiny area.
    for (const Case& c : {Case{16384, 4096, true}, Case{8192, 8192, true}, Case{16385, 2, false},
                          Case{2, 16385, false}, Case{8193, 8192, false}, Case{16384, 4097, false},
                          Case{16000, 16000, false}}) {
        EXPECT_EQ(ffmpeg::isDecodableFrameSize(c.width, c.height), c.decodable)
            << c.width << "x" << c.height;
    }

    QTemporaryDir dir;
    const QString wide = dir.filePath("wide.mov");
    // 16400 × 16 is only 262400 pixels, so the side limit alone can refuse it.
    quillorbit::testing::ffmpeg(
        {"-f", "lavfi", "-i", "color=c=red:s=16400x16:r=10:d=0.2", "-c:v", "png", wide});
    EXPECT_EQ(MediaInfo::probe(wide).videoSize, QSize(16400, 16));  // read without decoding
    EXPECT_EQ(failure([](const QString& p) { (void)FrameSource::open(p); }, wide),
              "frameTooLarge: The video “wide.mov” has frames of 16400 × 16 pixels; frames larger "
              "than 16384 pixels on a side or 8192 × 8192 pixels in all can’t be read.");
}

TEST(MediaInputTest, DamagedFilesNameTheFileBeforeTheLibrarysMessage) {
    QTemporaryDir dir;
    const QString movie = dir.filePath("movie.mp4");
    quillorbit::testing::ffmpeg(
        {"-f", "lavfi", "-i", "testsrc=s=160x120:r=10:d=1", "-c:v", "libx264", movie});
    QFile whole(movie);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const auto write = [&](const QString& name, const QByteArray& content) {
        // The file is closed when the lambda returns, so its bytes are written out before a reader
        // opens the path.
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return dir.filePath(name);
    };
    QByteArray noise(4096, '\0');
    // The fixed seed gives the same noise on every run; the 4096 bytes are filled as 1024 words of
    // 32 bits.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);

    // The MP4 muxer puts the index at the end by default, so the first 2000 bytes come without it.
    for (const QString& path :
         {write("noise.mov", noise), write("empty.mov", {}), write("cut.mp4", bytes.left(2000))}) {
        for (const auto& [reader, open] : kReaders) {
            SCOPED_TRACE(reader);
            const QString error = failure(open, path);
            const QString prefix = "openFailed: The media file “" + QFileInfo(path).fileName() +
                                   "” is damaged or in a format that isn’t supported: ";
            EXPECT_TRUE(error.startsWith(prefix)) << error.toStdString();
            EXPECT_GT(error.size(), prefix.size()) << "FFmpeg's own text follows";
        }
    }
    // A missing file is no damage: the system's message alone.
    EXPECT_EQ(failure(kReaders[0].second, dir.filePath("missing.mov")),
              "openFailed: No such file or directory");
}

TEST(MediaInputTest, DecodingErrorsNameTheFileBeforeTheLibrarysMessage) {
    QTemporaryDir dir;
    const QString movie = dir.filePath("movie.mp4");
    // The index in front, so damage to the samples leaves the file readable.
    quillorbit::testing::ffmpeg({"-f", "lavfi", "-i", "testsrc=s=64x48:r=10:d=0.5", "-f", "lavfi",
                                 "-i", "sine=d=0.5", "-c:v", "libx264", "-c:a", "aac", "-movflags",
                                 "+faststart", movie});
    QFile whole(movie);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // The samples start after the four letters of the box name. If the name isn't found, indexOf
    // gives -1 and the sum is 3, which the assertion below rejects.
    const qsizetype samples = bytes.indexOf("mdat") + 4;
    ASSERT_GT(samples, 4);
    const auto write = [&](const QString& name, QByteArray content) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return dir.filePath(name);
    };
    QByteArray overwritten = bytes;
    // The length stays the same and the box header is untouched, so the index in front still
    // points at valid offsets and only the sample data is wrong.
    overwritten.replace(samples, bytes.size() - samples,
                        QByteArray(bytes.size() - samples, '\xff'));
    QByteArray unknownCodec = bytes;
    // Four bytes replace four, so box sizes and offsets still hold. Every occurrence changes,
    // including the one that names the codec of the video track.
    unknownCodec.replace("avc1", "qqqq");

    // Opening can succeed on damaged samples, so the frames must be asked for too; the first error
    // ends the loop by its exception.
    const auto frames = [](const QString& p) {
        const auto source = FrameSource::open(p);
        for (double t = 0; t < 0.5; t += 0.1) {
            (void)source->frameAt(t);
        }
    };
    const auto sound = [](const QString& p) { (void)AudioFile::readAll(p); };
    struct Case {
        const char* what;
        QString path;
        std::function<void(const QString&)> read;
    };
    // Both cases of damaged samples write the same bytes to the same name, so the second write
    // changes nothing for the first.
    for (const Case& c :
         {Case{"frames of damaged samples", write("samples.mp4", overwritten), frames},
          Case{"sound of damaged samples", write("samples.mp4", overwritten), sound},
          Case{"frames of an unknown codec", write("codec.mp4", unknownCodec), frames}}) {
        SCOPED_TRACE(c.what);
        const QString error = failure(c.read, c.path);
        const QString prefix = "decoderFailed: The media file “" + QFileInfo(c.path).fileName() +
                               "” is damaged or in a format that isn’t supported: ";
        EXPECT_TRUE(error.startsWith(prefix)) << error.toStdString();
        // The prefix alone would pass with nothing after the colon; the longer size makes sure a
        // reason is given.
        EXPECT_GT(error.size(), prefix.size()) << "the reason follows";
    }
}

}  // namespace
