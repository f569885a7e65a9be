/*
 * Pins the exact text of SubRip and WebVTT caption files and what happens when they cannot be
 * written. The content tests call the timestamp, cue text and whole-content functions directly,
 * while the file tests go through writeSRT and writeVTT and read the bytes back. Both formats
 * share the timestamp rules and the cue clean-up; they differ in header, cue numbers, decimal
 * separator and the escaping of markup characters. The failure tests expect an Error and unchanged
 * earlier content.
 */
#include "processing/captions/CaptionFileWriter.h"

#include "platform/base/Error.h"
#include "support/QtPrinters.h"
#include "support/SmallTmpfs.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <limits>

namespace quillorbit {
namespace {

// The id is random on each call, yet the expected texts can be fixed because it appears in neither
// format.
CaptionSegment caption(double start, double end, const QString& text) {
    return {QUuid::createUuid(), start, end, text};
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns one. If the open fails, the test is marked as failed and goes on with an empty
    // array.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The second caption exercises the minute and hour fields: 62.5 s is 00:01:02.5, and 3723 s is
// 3600 + 120 + 3, or 01:02:03.
const QList<CaptionSegment> kExample = {caption(0, 2.5, QStringLiteral("A")),
                                        caption(62.5, 3723, QStringLiteral("B"))};

TEST(CaptionFileWriterTest, WritesTheExampleByteForByte) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString srt = dir.filePath(QStringLiteral("captions.srt"));
    const QString vtt = dir.filePath(QStringLiteral("captions.vtt"));
    CaptionFileWriter::writeSRT(kExample, srt);
    CaptionFileWriter::writeVTT(kExample, vtt);
    // A blank line stands between cues but not after the last one, so the file ends in a single
    // newline.
    EXPECT_EQ(readAll(srt),
              "1\n00:00:00,000 --> 00:00:02,500\nA\n\n2\n00:01:02,500 --> 01:02:03,000\nB\n");
    EXPECT_EQ(readAll(vtt),
              "WEBVTT\n\n00:00:00.000 --> 00:00:02.500\nA\n\n00:01:02.500 --> 01:02:03.000\nB\n");
}

TEST(CaptionFileWriterTest, AnEmptyListGivesAnEmptySubRipAndABareWebVttHeader) {
    QTemporaryDir dir;
    const QString srt = dir.filePath(QStringLiteral("empty.srt"));
    const QString vtt = dir.filePath(QStringLiteral("empty.vtt"));
    CaptionFileWriter::writeSRT({}, srt);
    CaptionFileWriter::writeVTT({}, vtt);
    EXPECT_TRUE(QFile::exists(srt));
    EXPECT_EQ(readAll(srt), QByteArray());
    EXPECT_EQ(readAll(vtt), "WEBVTT\n");
}

// Seconds are rounded to whole milliseconds before they are split into fields, so 59.9996 carries
// into the minute instead of showing 60 seconds. Infinity gives zero, but a finite value that is
// too large stops at 2^63 - 1 ms, which is 2562047788015 h, 12 min and 55.807 s.
TEST(CaptionFileWriterTest, TimestampsRoundClampAndSaturate) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double seconds;
        const char* srt;
    } cases[] = {
        {-1, "00:00:00,000"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00:00,000"},
        {inf, "00:00:00,000"},
        {-inf, "00:00:00,000"},
        {0.0015, "00:00:00,002"},  // halves away from zero (0.0015 s is 1.5 ms within rounding)
        {59.9994, "00:00:59,999"},
        {59.9996, "00:01:00,000"},
        {360000, "100:00:00,000"},  // hours are not wrapped
        // Beyond 64 bits of milliseconds: the largest count, not a wrapped negative one.
        {1e300, "2562047788015:12:55,807"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(CaptionFileWriter::srtTimestamp(c.seconds), QLatin1String(c.srt));
        QString vtt = QLatin1String(c.srt);
        // The separator is found from the end, where three millisecond digits follow it. Its place
        // from the front changes once the hours need more than two digits.
        vtt[vtt.size() - 4] = QLatin1Char('.');
        EXPECT_EQ(CaptionFileWriter::vttTimestamp(c.seconds), vtt);
    }
}

// Blank lines are dropped because one would end the cue, and an arrow is split by a space so that
// it cannot mark a time line. In "--->" the arrow is the last three characters: the first dash
// stays and the rest becomes "- ->".
TEST(CaptionFileWriterTest, CueTextCannotEndACueEarlyOrFakeATimeLine) {
    const struct {
        const char* text;
        const char* cue;
    } cases[] = {
        {"one line", "one line"},
        {"two\nlines", "two\nlines"},  // a kept line break
        {"a\r\nb", "a\nb"},
        {"a\rb", "a\nb"},
        {"\n\nleading and trailing\n\n", "leading and trailing"},
        {"a\n\n\nb", "a\nb"},
        {"a\r\n\r\nb", "a\nb"},
        {"a\n   \nb", "a\nb"},  // a line of spaces reads as a blank line
        {"00:00:01,000 --> 00:00:02,000", "00:00:01,000 - -> 00:00:02,000"},
        {"--->", "-- ->"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CaptionFileWriter::cueText(QString::fromUtf8(c.text)), QString::fromUtf8(c.cue));
    }
}

TEST(CaptionFileWriterTest, AHostileTextStaysInsideItsCue) {
    const QList<CaptionSegment> captions = {
        caption(0, 1, QStringLiteral("first\r\n\r\n2\r\n00:00:05,000 --> 00:00:06,000\r\nfake")),
        caption(1, 2, QStringLiteral("second"))};
    // The 2 inside the first cue stays plain text because no blank line comes before it; the real
    // second cue follows the only blank line.
    EXPECT_EQ(CaptionFileWriter::srtContent(captions),
              "1\n00:00:00,000 --> 00:00:01,000\nfirst\n2\n00:00:05,000 - -> 00:00:06,000\nfake\n"
              "\n2\n00:00:01,000 --> 00:00:02,000\nsecond\n");
}

// A browser reads WebVTT cue text as markup: "&", "<" and ">" are written as character
// references there, so the text shows as typed. SubRip cue text has no references and is written
// as it is.
TEST(CaptionFileWriterTest, WebVttCueTextWritesMarkupCharactersAsReferences) {
    const QList<CaptionSegment> captions = {caption(0, 1, QStringLiteral("</script>")),
                                            caption(1, 2, QStringLiteral("<!--")),
                                            caption(2, 3, QStringLiteral("a<b & c>d\nx --> y")),
                                            caption(3, 4, QStringLiteral("&amp;"))};
    // The arrow is split before characters are escaped: "-->" becomes "- ->" and then "- -&gt;".
    // Escaping first would hide the arrow from the split and leave "--&gt;". A typed "&amp;" is
    // escaped again, so a browser shows those five characters and not a lone "&".
    EXPECT_EQ(CaptionFileWriter::vttContent(captions),
              "WEBVTT\n\n"
              "00:00:00.000 --> 00:00:01.000\n&lt;/script&gt;\n\n"
              "00:00:01.000 --> 00:00:02.000\n&lt;!--\n\n"
              "00:00:02.000 --> 00:00:03.000\na&lt;b &amp; c&gt;d\nx - -&gt; y\n\n"
              "00:00:03.000 --> 00:00:04.000\n&amp;amp;\n");
    // The same captions show that SubRip leaves markup characters alone but still splits the
    // arrow.
    EXPECT_EQ(CaptionFileWriter::srtContent(captions),
              "1\n00:00:00,000 --> 00:00:01,000\n</script>\n\n"
              "2\n00:00:01,000 --> 00:00:02,000\n<!--\n\n"
              "3\n00:00:02,000 --> 00:00:03,000\na<b & c>d\nx - -> y\n\n"
              "4\n00:00:03,000 --> 00:00:04,000\n&amp;\n");
}

TEST(CaptionFileWriterTest, AFailedWriteThrowsAndLeavesTheTargetAlone) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("captions.srt"));
    CaptionFileWriter::writeSRT(kExample, target);
    const QByteArray before = readAll(target);

    const QString missingFolder = dir.filePath(QStringLiteral("missing/captions.srt"));
    // A missing parent folder is not created on the way; the write throws instead.
    EXPECT_THROW(CaptionFileWriter::writeSRT(kExample, missingFolder), Error);
    EXPECT_FALSE(QFile::exists(missingFolder));

    // A target that is a folder cannot be replaced.
    EXPECT_THROW(CaptionFileWriter::writeVTT(kExample, dir.path()), Error);
    EXPECT_EQ(readAll(target), before);
}

TEST(CaptionFileWriterTest, AFullDiskOrALinkFailsTheWriteAndKeepsTheOriginal) {
    QTemporaryDir outside;
    const QString precious = outside.filePath(QStringLiteral("precious.srt"));
    CaptionFileWriter::writeSRT({}, precious);
    const QString link = outside.filePath(QStringLiteral("captions.srt"));
    ASSERT_TRUE(QFile::link(precious, link));
    // Writing through the link would put the example into the empty file it points to, so the
    // write has to fail with that file still empty.
    EXPECT_THROW(CaptionFileWriter::writeSRT(kExample, link), Error);
    EXPECT_EQ(readAll(precious), "");

    SmallTmpfs disk;
    if (disk.unavailableReason()) {
        // The skip leaves the test here, after the link checks have run, so only the full-disk
        // part depends on the small file system.
        GTEST_SKIP() << "full-disk case not run: " << disk.unavailableReason()->toStdString();
    }
    const QString target = disk.filePath(QStringLiteral("captions.vtt"));
    // The original must be written before fill() uses up the space. The header must still be there
    // after the failed write, which rules out emptying the target before the new content is
    // stored.
    CaptionFileWriter::writeVTT({}, target);
    disk.fill();
    EXPECT_THROW(CaptionFileWriter::writeVTT(kExample, target), Error);
    EXPECT_EQ(readAll(target), "WEBVTT\n");
}

}  // namespace
}  // namespace quillorbit
