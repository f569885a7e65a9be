#include "editor/CaptionDocument.h"
#include "editor/CaptionFiles.h"
#include "editor/FillerWordCleaner.h"
#include "model/CaptionImportError.h"
#include "model/JsonFile.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cmath>
#include <limits>

namespace quillorbit {
namespace {

TEST(CaptionDocumentTest, TimeStamps) {
    const struct {
        const char* text;
        std::optional<double> seconds;
    } cases[] = {
        {"00:01:02,500", 62.5},
        {"01:02.25", 62.25},
        {"1:02", 62},
        {"00:75:00", 4500},
        {"aa:bb", 0},
        {"00:00:.5", 5},
        {"  00:00:02.000 align:start", 2},
        {"12.5", std::nullopt},
        {"1:2:3:4", std::nullopt},
        {"", std::nullopt},
        // Readable numbers that are no time.
        {"inf:00", std::nullopt},
        {"nan:00:01", std::nullopt},
        {"1e308:00:00", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto seconds = CaptionDocument::parseCaptionTime(QString::fromUtf8(c.text));
        ASSERT_EQ(seconds.has_value(), c.seconds.has_value());
        if (seconds) {
            EXPECT_DOUBLE_EQ(*seconds, *c.seconds);
        }
    }
}

struct Cue {
    double start;
    double end;
    const char* text;
};

void expectCues(const QList<CaptionSegment>& captions, std::initializer_list<Cue> cues) {
    ASSERT_EQ(captions.size(), qsizetype(cues.size()));
    qsizetype i = 0;
    for (const Cue& cue : cues) {
        SCOPED_TRACE(cue.text);
        EXPECT_DOUBLE_EQ(captions[i].start, cue.start);
        EXPECT_DOUBLE_EQ(captions[i].end, cue.end);
        EXPECT_EQ(captions[i].text, QString::fromUtf8(cue.text));
        EXPECT_FALSE(captions[i].id.isNull());
        ++i;
    }
}

TEST(CaptionDocumentTest, SubRipAndWebVttGrammar) {
    // SubRip with CR LF line ends, a cue out of order, two lines of text and markup.
    expectCues(
        CaptionDocument::parseCaptionDocument(
            "1\r\n00:00:05,000 --> 00:00:06,000\r\nLater\r\n\r\n"
            "2\r\n00:00:01,000 --> 00:00:02,500\r\n<i>First</i>\r\nline two\r\n\r\n"
            "3\r\n00:00:05,000 --> 00:00:05,100\r\nSame start, too short\r\n"),
        {{1, 2.5, "<i>First</i> line two"}, {5, 6, "Later"}, {5, 5.2, "Same start, too short"}});

    // WebVTT: the header and a note without an arrow drop out; cue settings and identifiers
    // are ignored; an end before the start becomes start + 0.2; a negative start becomes 0.
    expectCues(CaptionDocument::parseCaptionDocument(
                   "WEBVTT\n\nNOTE a remark\n\nintro\n00:00:01.000 --> 00:00:02.500 position:10%\n"
                   "Hello\n\n00:00:04.000 --> 00:00:03.000\nBackwards\n\n"
                   "-1:00.000 --> 00:00:00.500\nEarly\n"),
               {{0, 0.5, "Early"}, {1, 2.5, "Hello"}, {4, 4.2, "Backwards"}});

    // A single newline between cues makes one block; a malformed first arrow line skips the
    // block even when a later line would read; empty text and a "\r" alone as line end.
    expectCues(CaptionDocument::parseCaptionDocument(
                   "1\n00:00:01,000 --> 00:00:02,000\nOne\n2\n00:00:03,000 --> 00:00:04,000\nTwo"
                   "\n\n00:00:01 --> soon\n00:00:05,000 --> 00:00:06,000\nSkipped\n\n"
                   "00:00:07,000 --> 00:00:08,000\n   \n\n"
                   "00:00:09,000 --> 00:00:10,000\rCarriage"),
               {{1, 2, "One 2 00:00:03,000 --> 00:00:04,000 Two"}, {9, 10, "Carriage"}});

    // Times that are not finite skip their block.
    expectCues(CaptionDocument::parseCaptionDocument(
                   "00:00:inf --> 00:00:02\nBad\n\n00:00:01 --> 00:00:02\nGood"),
               {{1, 2, "Good"}});
    EXPECT_TRUE(CaptionDocument::parseCaptionDocument(QString()).isEmpty());
}

struct ImportFixture : ::testing::Test {
    QTemporaryDir dir;
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
};

TEST_F(ImportFixture, TheExtensionChoosesTheFormat) {
    const QByteArray srt = "1\n00:00:01,000 --> 00:00:02,000\nHi \xff there\n";
    const auto fromSrt = CaptionDocument::importedCaptionSegments(write("clip.SRT", srt));
    ASSERT_EQ(fromSrt.size(), 1);
    EXPECT_EQ(fromSrt[0].text, QStringLiteral("Hi \uFFFD there"));  // invalid UTF-8 replaced
    EXPECT_EQ(CaptionDocument::importedCaptionSegments(write("clip.Vtt", srt)).size(), 1);
    // Anything else is a JSON caption list, returned as decoded.
    EXPECT_THROW(CaptionDocument::importedCaptionSegments(write("clip.txt", srt)), Error);
    const QByteArray json =
        R"([{"id":"8F0C5E0A-4B1B-4C55-9F35-7A8C9D0E1F20","start":-3,"end":900,"text":""}])";
    const auto fromJson = CaptionDocument::importedCaptionSegments(write("clip", json));
    ASSERT_EQ(fromJson.size(), 1);
    EXPECT_EQ(fromJson[0].start, -3);
    EXPECT_EQ(fromJson[0].end, 900);
    EXPECT_THROW(CaptionDocument::importedCaptionSegments(write("bad.json", "[{\"start\":1}]")),
                 Error);
    EXPECT_THROW(CaptionDocument::importedCaptionSegments(dir.filePath("missing.srt")), Error);
}

TEST_F(ImportFixture, TheSizeLimitComesBeforeAnyParsing) {
    const QByteArray atLimit(CaptionDocument::kMaxImportBytes, ' ');
    EXPECT_TRUE(CaptionDocument::importedCaptionSegments(write("limit.srt", atLimit)).isEmpty());
    try {
        CaptionDocument::importedCaptionSegments(write("big.json", atLimit + ' '));
        FAIL() << "no size error";
    } catch (const CaptionImportError& e) {
        EXPECT_EQ(e.maxBytes(), 10485760u);
        EXPECT_EQ(e.userMessage(),
                  QStringLiteral("Caption file is too large. Choose a file under 10 MB."));
    }
}

// A file picked through a symbolic link is read as the file the link leads to, under the rules
// of any picked file: a plain file within the size limit, and nothing that would block the read.
TEST_F(ImportFixture, ALinkIsJudgedByWhatItLeadsTo) {
    const QByteArray cue = "1\n00:00:01,000 --> 00:00:02,000\nLinked\n";
    const QString plain = write("real.txt", cue);
    const QString big = write("big.txt", QByteArray(CaptionDocument::kMaxImportBytes + 1, ' '));
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString toPlain = dir.filePath("to-plain.srt");
    ASSERT_TRUE(QFile::link(plain, toPlain));

    const struct {
        const char* link;
        QString target;
        // The caption read, or the failure's message.
        QString result;
    } cases[] = {
        {"picked.srt", plain, "Linked"},
        {"chained.srt", toPlain, "Linked"},  // a link to a link
        {"big.srt", big, "Caption file is too large. Choose a file under 10 MB."},
        {"pipe.srt", fifo, "\u201Cpipe.srt\u201D is a named pipe, not a caption file."},
        {"zero.srt", "/dev/zero", "\u201Czero.srt\u201D is a device, not a caption file."},
        {"dangling.srt", dir.filePath("gone.srt"),
         "The file \u201Cdangling.srt\u201D couldn\u2019t be opened: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const QString link = dir.filePath(QString::fromLatin1(c.link));
        ASSERT_TRUE(QFile::link(c.target, link));
        QString result;
        try {
            const auto captions = CaptionDocument::importedCaptionSegments(link);
            result = captions.size() == 1 ? captions[0].text : QStringLiteral("?");
        } catch (const Error& e) {
            result = e.userMessage();
        }
        EXPECT_EQ(result, c.result);
    }
}

// Captions exported and imported again keep texts that are markup to a browser, in WebVTT
// (written with character references, read back) as in SubRip (written and read as they are).
// A WebVTT file of another program reads the same.
TEST_F(ImportFixture, AnExportImportedAgainKeepsMarkupCharacters) {
    const QStringList texts = {QStringLiteral("</script>"), QStringLiteral("<!--"),
                               QStringLiteral("a<b & c>d"), QStringLiteral("&amp;"),
                               QStringLiteral("&lrm; &nbsp; stay typed")};
    QList<CaptionSegment> captions;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        captions.append({QUuid::createUuid(), double(i), i + 0.5, texts[i]});
    }
    for (const char* name : {"round.vtt", "round.srt"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name));
        CaptionFiles::exportTo(path, captions);
        QStringList read;
        for (const CaptionSegment& c : CaptionDocument::importedCaptionSegments(path)) {
            read << c.text;
        }
        EXPECT_EQ(read, texts);
    }
    const auto foreign = CaptionDocument::importedCaptionSegments(
        write("other.vtt", "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\na&lt;b &amp; c&gt;d\n"));
    ASSERT_EQ(foreign.size(), 1);
    EXPECT_EQ(foreign[0].text, QStringLiteral("a<b & c>d"));
}

TEST(CaptionDocumentTest, ImportedCaptionsAreClampedIntoTheRecording) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QList<CaptionSegment> in = {{QUuid::createUuid(), -3, 900, "a"},
                                      {QUuid::createUuid(), 9.95, 9.9, "b"},
                                      {QUuid::createUuid(), nan, nan, "c"},
                                      {QUuid::createUuid(), 2, 3, "d"}};
    const auto out = CaptionDocument::clampedToRecording(in, 10);
    const std::pair<double, double> expected[] = {{0, 10}, {9.8, 10}, {0, 0.2}, {2, 3}};
    for (qsizetype i = 0; i < out.size(); ++i) {
        EXPECT_DOUBLE_EQ(out[i].start, expected[i].first) << i;
        EXPECT_DOUBLE_EQ(out[i].end, expected[i].second) << i;
        EXPECT_EQ(out[i].text, in[i].text);
    }
    // A recording shorter than a caption: the caption keeps its 0.2 s.
    const auto tiny = CaptionDocument::clampedToRecording(in.mid(0, 1), 0);
    EXPECT_EQ(tiny[0].start, 0);
    EXPECT_DOUBLE_EQ(tiny[0].end, 0.2);
}

TEST(FillerWordCleanerTest, WorkedExamples) {
    const struct {
        const char* in;
        const char* out;
        int removed;
    } cases[] = {
        {"Um, so we, uh, start here.", "so we, start here.", 2},
        {"I mean, you know.", "", 2},
        {"Umbrella for the drum", "Umbrella for the drum", 0},
        {"um um so", "um so", 1},
        {"We did it , ok ?!", "We did it, ok?", 0},
        {"...", "", 0},
        {"UH it is Kind Of big", "it is big", 2},
        {"well\n\ter, fine", "well fine", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const auto result = FillerWordCleaner::cleanedCaptionText(QString::fromUtf8(c.in));
        EXPECT_EQ(result.text, QString::fromUtf8(c.out));
        EXPECT_EQ(result.removedCount, c.removed);
    }
}

}  // namespace
}  // namespace quillorbit
