/*
 * Builds share packages from small files in a temporary folder and checks what lands on disk:
 * folder names, the copied video, the metadata, the page with its script constants, and the
 * caption track. The usual path is to write a video, pass it with a project to `createPackage`,
 * and find the other files of the package through the returned address of index.html. Colour, link
 * and time-stamp formatting are tested directly, without a package. The test of edited captions
 * needs real movies, because it compares the metadata with a length measured from the file.
 */
#include "export/LocalSharePackageService.h"
#include "export/ShareCaptionTrack.h"
#include "export/SharePageHtml.h"
#include "model/JsonFile.h"
#include "platform/base/Error.h"

#include "export/ExportTestSupport.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace quillorbit;
namespace T = quillorbit::testing;

namespace {

// A file that cannot be opened reads as empty instead of failing, so comparing two results proves
// a copy only when one of them is known to hold bytes.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ASSERT needs a void function, and on failure it leaves this helper alone: the calling test
// is marked as failed but runs on. The file is flushed and closed when `file` goes out of scope,
// so the bytes are on disk for the caller's next step.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// The value of the page's script constant `name`, read back as JSON, with the text that holds
// it.
std::pair<QJsonArray, QString> scriptConstant(const QString& html, const QString& name) {
    const QString start = QStringLiteral("const ") + name + QStringLiteral(" = ");
    const qsizetype from = html.indexOf(start);
    // The value ends at the first semicolon followed by a line break. JSON strings hold their line
    // breaks escaped, so a title with a semicolon in it cannot end the value early.
    const qsizetype end = html.indexOf(QStringLiteral(";\n"), from);
    if (from < 0 || end < 0) {
        // An ASSERT cannot be used in a function that returns a value. The failure is recorded
        // here and the test goes on with an empty array and an empty text.
        ADD_FAILURE() << "no constant " << name.toStdString();
        return {};
    }
    // For `const cards = [];` the start text is 14 characters long and the semicolon stands 16
    // after `from`, which leaves the 2 characters of the empty list.
    const QString text = html.mid(from + start.size(), end - from - start.size());
    return {QJsonDocument::fromJson(text.toUtf8()).array(), text};
}

RecordingProject project(const QString& title = QStringLiteral("Weekly demo")) {
    RecordingProject p;
    p.id = QUuid::createUuid();
    p.title = title;
    p.duration = MediaTime::fromSeconds(120);
    p.sourceRect = Rect(0, 0, 1920, 1080);
    p.style = StylePreset::defaults();
    return p;
}

// GoogleTest makes a new fixture for each test, so the folder starts empty and the package names
// start again from the one without a number.
class SharePackageTest : public ::testing::Test {
  protected:
    QString path(const QString& name) const { return dir_.filePath(name); }

    // A small stand-in for an exported movie; the package copies it byte for byte.
    QString video(const QString& name) {
        const QString file = path(name);
        // The length is given because the literal holds a NUL, at which a plain conversion would
        // stop: 12 characters of text and the bytes 0, 1 and 2 make 15.
        writeFile(file, QByteArray("movie bytes \0\1\2", 15));
        return file;
    }

    // The package's page text for `p`.
    QString page(const RecordingProject& p) {
        // An unreadable page comes back as an empty text, which passes any check that something is
        // absent. A test therefore also needs checks that expect some text to be there.
        const QUrl index =
            LocalSharePackageService::createPackage(QUrl::fromLocalFile(video("clip.mp4")), p);
        return QString::fromUtf8(fileBytes(index.toLocalFile()));
    }

    // Deletes itself with its content at the end of the test, packages included.
    QTemporaryDir dir_;
};

// The expected names run from demo-share to demo-share-2 and, with 3 and 4 taken, on to
// demo-share-5. A taken name is passed over, not reused or overwritten.
TEST_F(SharePackageTest, FolderNamesCountUpPastEverythingThatExists) {
    const QUrl demo = QUrl::fromLocalFile(video("demo.mp4"));
    const RecordingProject p = project();
    EXPECT_EQ(LocalSharePackageService::createPackage(demo, p).toLocalFile(),
              path("demo-share/index.html"));
    EXPECT_EQ(LocalSharePackageService::createPackage(demo, p).toLocalFile(),
              path("demo-share-2/index.html"));
    // A plain file and a dangling link hold their names as well as folders do.
    writeFile(path("demo-share-3"), "not a folder");
    // The link's target does not exist. QFile::exists follows links and answers false here, so a
    // search for a free name that relied on it alone would take number 4.
    ASSERT_TRUE(QFile::link(path("nowhere"), path("demo-share-4")));
    EXPECT_EQ(LocalSharePackageService::createPackage(demo, p).toLocalFile(),
              path("demo-share-5/index.html"));
    EXPECT_EQ(fileBytes(path("demo-share-3")), "not a folder");

    // Only the last extension is dropped; a chosen destination folder is made when missing.
    const QUrl index = LocalSharePackageService::createPackage(
        QUrl::fromLocalFile(video("talk.final.mov")), p, QUrl::fromLocalFile(path("out/deep")));
    // The extension dropped from the folder name returns on the copy: talk.final.mov arrives as
    // assets/video.mov.
    EXPECT_EQ(index.toLocalFile(), path("out/deep/talk.final-share/index.html"));
    EXPECT_EQ(fileBytes(path("out/deep/talk.final-share/assets/video.mov")),
              fileBytes(path("talk.final.mov")));
}

TEST_F(SharePackageTest, VideoWithoutExtensionIsCopiedAsMp4AndMetadataDescribesThePackage) {
    RecordingProject p = project();
    // The chapters are given out of order, 50 s before 5 s, so that finding "First" at index 0 of
    // the metadata proves the sorting by time.
    p.chapterMarkers = QList<ChapterMarker>{{QUuid::createUuid(), 50, QStringLiteral("Second")},
                                            {QUuid::createUuid(), 5, QStringLiteral("First")}};
    p.speakerNotes = QStringLiteral("Say hello");
    const QUrl index =
        LocalSharePackageService::createPackage(QUrl::fromLocalFile(video("recording")), p);
    const QDir package = QFileInfo(index.toLocalFile()).dir();
    EXPECT_EQ(package.dirName(), "recording-share");
    EXPECT_EQ(fileBytes(package.filePath("assets/video.mp4")), fileBytes(path("recording")));
    // Without a captions file the package has neither the track file nor its key in the metadata.
    // The two must agree, or a reader of the metadata would look for a file that is not there.
    EXPECT_FALSE(QFile::exists(package.filePath("assets/captions.vtt")));

    // Text that is not valid JSON would parse to an empty object here, and the title check below
    // would then fail.
    const QJsonObject meta =
        QJsonDocument::fromJson(fileBytes(package.filePath("metadata.json"))).object();
    EXPECT_EQ(meta["title"].toString(), "Weekly demo");
    EXPECT_EQ(meta["videoPath"].toString(), "assets/video.mp4");
    EXPECT_FALSE(meta.contains("captionsPath"));
    EXPECT_EQ(meta["duration"].toDouble(), 120);
    EXPECT_EQ(meta["accentHex"].toString(), "#3A82F4");
    EXPECT_EQ(meta["speakerNotes"].toString(), "Say hello");
    // A missing key also reads as an empty text, so this check accepts both an empty address and
    // an absent one.
    EXPECT_EQ(meta["callToActionURL"].toString(), "");
    EXPECT_EQ(meta["chapters"].toArray().at(0)["title"].toString(), "First");
    EXPECT_EQ(meta["chapters"].toArray().at(1)["title"].toString(), "Second");
    EXPECT_TRUE(meta["exportSettings"].isObject());
    // In ISO 8601 the closing Z marks UTC, so the time means the same wherever the package is
    // opened.
    EXPECT_TRUE(meta["generatedAt"].toString().endsWith('Z'));
    // People read this file: pretty-printed, keys in order.
    const QByteArray text = fileBytes(package.filePath("metadata.json"));
    // Matching two neighbouring lines at once pins the indent of four spaces, the line breaks and
    // the key order together.
    EXPECT_TRUE(text.contains("\n    \"accentHex\": \"#3A82F4\",\n    \"callToActionLabel\""));
}

TEST_F(SharePackageTest, ProjectWithoutShareSettingsGivesThePlainPage) {
    // `sharePageSettings` stays unset. Optional parts must vanish as whole elements, so the checks
    // look for their wrappers, such as the "By" line or an empty paragraph. Speaker notes are the
    // exception and get a sentence in their place.
    const QString html = page(project(QStringLiteral("Tips & <Tricks>")));
    EXPECT_TRUE(html.contains("<title>Tips &amp; &lt;Tricks&gt;</title>"));
    EXPECT_TRUE(html.contains("<h1>Tips &amp; &lt;Tricks&gt;</h1>"));
    EXPECT_FALSE(html.contains("<Tricks>"));
    EXPECT_TRUE(html.contains(":root { --accent: #3A82F4;"));
    EXPECT_FALSE(html.contains(">By "));
    EXPECT_FALSE(html.contains("<p class=\"muted\"></p>"));
    EXPECT_FALSE(html.contains("class=\"cta\""));
    EXPECT_FALSE(html.contains("<track"));
    EXPECT_TRUE(html.contains("src=\"assets/video.mp4\""));
    EXPECT_TRUE(html.contains("<p class=\"muted\">No speaker notes saved.</p>"));
    // Empty lists are still written out, which keeps the three names defined for the page's
    // script.
    EXPECT_TRUE(html.contains("const chapters = [];"));
    EXPECT_TRUE(html.contains("const cards = [];"));
    EXPECT_TRUE(html.contains("const captionCues = [];"));
}

TEST_F(SharePackageTest, EveryProjectTextIsEscapedWhereItEntersThePage) {
    RecordingProject p = project(QStringLiteral("Project title"));
    SharePageSettings s;
    // The override must win over "Project title", and the blanks around it are cut before it
    // reaches the page.
    s.titleOverride = QStringLiteral("  \"Quoted\" & 'single'  ");
    s.creatorName = QStringLiteral("Ann <b>Bold</b>");
    s.description = QStringLiteral("<img src=x onerror=alert(1)>");
    s.callToActionLabel = QStringLiteral("Read & <learn>");
    s.callToActionURL = QStringLiteral(" https://example.com/a?x=1&y='2' ");
    // A channel that is not a number counts as 0, so red 1, green 0 and NaN for blue must give
    // #FF0000.
    s.accentColor = {1, 0, std::numeric_limits<double>::quiet_NaN(), 1};
    p.sharePageSettings = s;
    // The line break has to become a br element after the escaping. In the other order the element
    // itself would be escaped and show as text.
    p.speakerNotes = QStringLiteral("First <line>\nSecond & last");
    // Three titles that could upset a script block. A closing tag ends it early, U+2028 counted as
    // a line end inside JavaScript strings before ES2019, and a comment opening followed by a
    // script tag makes the HTML parser pass over the real closing tag.
    p.chapterMarkers = QList<ChapterMarker>{
        {QUuid::createUuid(), 3, QStringLiteral("</script><script>alert(1)</script>")},
        {QUuid::createUuid(), 4, QStringLiteral("Line\u2028sep")},
        {QUuid::createUuid(), 5, QStringLiteral("<!--<script> & more")}};
    TitleCardSegment card;
    card.id = QUuid::createUuid();
    card.startTime = 10;
    card.endTime = 14;
    card.kind = TitleCardKind::section;
    // HTML tag names ignore case, so an escape that looked for the lower-case spelling alone would
    // miss this one.
    card.title = QStringLiteral("Part </SCRIPT");
    p.titleCardSegments = QList<TitleCardSegment>{card};
    const QString html = page(p);

    EXPECT_TRUE(html.contains("<title>&quot;Quoted&quot; &amp; &#39;single&#39;</title>"));
    EXPECT_TRUE(html.contains("<h1>&quot;Quoted&quot; &amp; &#39;single&#39;</h1>"));
    EXPECT_TRUE(html.contains("<span class=\"muted\">By Ann &lt;b&gt;Bold&lt;/b&gt;</span>"));
    EXPECT_TRUE(html.contains("<p class=\"muted\">&lt;img src=x onerror=alert(1)&gt;</p>"));
    EXPECT_TRUE(
        html.contains("<a class=\"cta\" href=\"https://example.com/a?x=1&amp;y=&#39;2&#39;\" "
                      "target=\"_blank\" rel=\"noopener noreferrer\">Read &amp; "
                      "&lt;learn&gt;</a>"))
        << html.toStdString();
    EXPECT_TRUE(html.contains("<p class=\"muted\">First &lt;line&gt;<br>Second &amp; last</p>"));
    EXPECT_TRUE(html.contains(":root { --accent: #FF0000;"));
    // The script constants hold no markup character and no raw line separator, and still read
    // back as typed.
    EXPECT_EQ(html.count("</script>"), 1);
    // Counting heeds case, so the upper-case form needs a check beside the one above, whose single
    // match is the closing tag of the page's own script.
    EXPECT_EQ(html.count("</SCRIPT"), 0);
    EXPECT_FALSE(html.contains("<!--"));
    // The raw literal looks for the six characters from the backslash to the last digit; the next
    // check looks for the separator character itself.
    EXPECT_TRUE(html.contains(R"(Line\u2028sep)"));
    EXPECT_FALSE(html.contains(QChar(0x2028)));
    const auto [chapters, chaptersText] = scriptConstant(html, QStringLiteral("chapters"));
    const auto [cards, cardsText] = scriptConstant(html, QStringLiteral("cards"));
    // These characters are banned from the two constants alone, since the HTML around them is full
    // of all three.
    for (const QString& text : {chaptersText, cardsText}) {
        EXPECT_FALSE(text.contains(QLatin1Char('<')) || text.contains(QLatin1Char('>')) ||
                     text.contains(QLatin1Char('&')))
            << text.toStdString();
    }
    // The lines below index into the array, so a wrong size must end the test here. Parsed back,
    // the titles are whole again: the escapes change the spelling in the page, not the value.
    ASSERT_EQ(chapters.size(), 3);
    EXPECT_EQ(chapters[0]["title"].toString(), "</script><script>alert(1)</script>");
    EXPECT_EQ(chapters[1]["title"].toString(), "Line\u2028sep");
    EXPECT_EQ(chapters[2]["title"].toString(), "<!--<script> & more");
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0]["title"].toString(), "Part </SCRIPT");
    // The kind travels as a capitalised word for display, not as a number.
    EXPECT_EQ(cards[0]["kind"].toString(), "Section");
}

TEST(SharePageHtmlTest, CallToActionIsALinkOnlyForHttpAddressesWithALabel) {
    struct Case {
        const char* label;
        const char* url;
        bool link;
    };
    // The scheme is compared without regard to case, so HTTP passes and JavaScript is refused like
    // its lower-case form. An address without a scheme is refused, not completed, and a label or
    // address of blanks counts as empty.
    const Case cases[] = {
        {"Visit", "https://example.com", true},
        {"Visit", "HTTP://example.com/x", true},
        {"Visit", "javascript:alert(1)", false},
        {"Visit", "JavaScript:alert(1)", false},
        {"Visit", "data:text/html,<b>x</b>", false},
        {"Visit", "ftp://example.com", false},
        {"Visit", "example.com", false},
        {"Visit", "   ", false},
        {"  ", "https://example.com", false},
    };
    for (const Case& c : cases) {
        const QString html = SharePageHtml::callToActionHTML(c.label, c.url);
        // A refusal is an empty text, so emptiness alone tells the two outcomes apart.
        EXPECT_EQ(!html.isEmpty(), c.link) << c.url;
    }
    // Through the package: an unusable address leaves the label without a link.
    SharePageSettings s;
    s.callToActionLabel = QStringLiteral("Click");
    s.callToActionURL = QStringLiteral("javascript:alert(1)");
    // The settings drop the address themselves, so the refusal does not rest on `callToActionHTML`
    // alone.
    SharePageSettings sanitized = s.sanitizedForUse();
    EXPECT_EQ(sanitized.callToActionURL, "");
}

TEST(SharePackageColourTest, AccentIsCutNotRounded) {
    // Times 255 the channels are 58.65, 130.05 and 244.8. Cut, they are 58, 130 and 244, or 3A, 82
    // and F4; rounding would give 3B and F5 for the first and last.
    EXPECT_EQ(LocalSharePackageService::hexColor({0.23, 0.51, 0.96, 1}), "#3A82F4");
    // 0.999 becomes 254.745 and so FE. The 2 is held at full strength, the -1 at zero, and the
    // alpha value has no part in the text.
    EXPECT_EQ(LocalSharePackageService::hexColor({0.999, 2, -1, 0}), "#FEFF00");
    // Infinity counts as 0 and is not held at 1 like other values that are too large; 0.5 becomes
    // 127.5 and is cut to 7F.
    EXPECT_EQ(
        LocalSharePackageService::hexColor({std::numeric_limits<double>::infinity(), 1, 0.5, 1}),
        "#00FF7F");
}

TEST(ShareCaptionTrackTest, TimeStamps) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Unlike colours, times are rounded: half a millisecond becomes one. 3725.5 s is 1 hour, 2
    // minutes and 5.5 seconds. Negative and non-finite values, infinity among them, give zero,
    // while finite values above 86400 s stay at 24 hours.
    const Case cases[] = {
        {0, "00:00:00.000"},
        {0.0005, "00:00:00.001"},
        {3725.5, "01:02:05.500"},
        {-3, "00:00:00.000"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00:00.000"},
        {std::numeric_limits<double>::infinity(), "00:00:00.000"},
        {86400, "24:00:00.000"},
        {90000, "24:00:00.000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShareCaptionTrack::vttTime(c.seconds), c.text) << c.seconds;
    }
}

TEST_F(SharePackageTest, CaptionsBecomeACleanedSortedWebVttTrack) {
    // Five captions go in and three come out, since the one that holds only blanks goes as well as
    // the late one. The rest are listed out of order and must be sorted by start. Numbers are
    // given after the dropping, so they run from 1 to 3 without a gap.
    const QJsonArray captions = {
        QJsonObject{{"id", "6F9619FF-8B86-D011-B42D-00C04FC964FF"},
                    {"start", 90000},
                    {"end", 90010},
                    {"text", "late"}},
        QJsonObject{{"id", "6F9619FF-8B86-D011-B42D-00C04FC96400"},
                    {"start", 2},
                    {"end", 1},
                    {"text", "  ends\r\nbefore\rit\nstarts  "}},
        QJsonObject{{"id", "6F9619FF-8B86-D011-B42D-00C04FC96401"},
                    {"start", 1.5},
                    {"end", 1.75},
                    {"text", "arrow --> here"}},
        QJsonObject{{"id", "6F9619FF-8B86-D011-B42D-00C04FC96403"},
                    {"start", 3},
                    {"end", 4},
                    {"text", "end </script> tag"}},
        QJsonObject{{"id", "6F9619FF-8B86-D011-B42D-00C04FC96402"},
                    {"start", 0.5},
                    {"end", 1},
                    {"text", " \n "}},
    };
    writeFile(path("captions.json"), QJsonDocument(captions).toJson());
    RecordingProject p = project();
    p.captionsFileURL = QUrl::fromLocalFile(path("captions.json"));
    p.subtitlesEnabled = false;  // not drawn into the video: the page shows them
    const QUrl index =
        LocalSharePackageService::createPackage(QUrl::fromLocalFile(video("clip.mp4")), p);
    const QDir package = QFileInfo(index.toLocalFile()).dir();

    // The caption that ends at 1 but starts at 2 gets 50 ms, from 2.000 to 2.050. Its three kinds
    // of line break each become one blank, because an empty line would end a cue. The arrow in the
    // first text is split, because WebVTT uses it to mark a line of times.
    EXPECT_EQ(
        fileBytes(package.filePath("assets/captions.vtt")),
        "WEBVTT\n\n"
        "1\n00:00:01.500 --> 00:00:01.750\narrow - -&gt; here\n\n"
        "2\n00:00:02.000 --> 00:00:02.050\nends before it starts\n\n"
        "3\n00:00:03.000 --> 00:00:04.000\nend &lt;/script&gt; tag\n");  // "late" is past the end
    const QString html = QString::fromUtf8(fileBytes(index.toLocalFile()));
    EXPECT_TRUE(
        html.contains("<track label=\"Captions\" kind=\"subtitles\" srclang=\"en\" "
                      "src=\"assets/captions.vtt\" default>"));
    const QJsonObject meta =
        QJsonDocument::fromJson(fileBytes(package.filePath("metadata.json"))).object();
    EXPECT_EQ(meta["captionsPath"].toString(), "assets/captions.vtt");
    // The page carries the same cues for browsers that refuse the file from disk, script-safe.
    EXPECT_TRUE(html.contains(
        R"(const captionCues = [{"end":1.75,"start":1.5,"text":"arrow - -\u0026gt; here"},)"))
        << html.toStdString();
    EXPECT_TRUE(html.contains(R"("text":"end \u0026lt;/script\u0026gt; tag")"));
    EXPECT_EQ(html.count("</script>"), 1);
}

// The package of an edited project describes the exported video: captions at its times (a
// 10 s recording with 2–6 cut and 6–8 played twice as fast gives a 5 s video) and its length.
TEST_F(SharePackageTest, CaptionsAndDurationFollowTheEditedVideo) {
    // Both movies are made separately; the second is not rendered from the first. Its 5 s are
    // worked out: 10 less the 4 cut, less the 1 that double speed saves.
    T::makeRecording(path("raw.mov"), 10);
    T::makeRecording(path("edited.mp4"), 5);
    struct Cue {
        double start;
        double end;
        const char* text;
        const char* vtt;  // as the package writes it; none when dropped
    };
    // A time after the cut lands at 2 plus what has played since second 6. So 7 lies one second
    // into the fast range and becomes 2.5, and 8.5 becomes 2 + 1 + 0.5 = 3.5. A caption wholly
    // inside the cut has no time left and is dropped.
    const std::vector<Cue> cues = {
        {0.5, 1.5, "before the cut", "00:00:00.500 --> 00:00:01.500"},
        {3, 5, "inside the cut", nullptr},
        {1.5, 7, "across the cut into the range", "00:00:01.500 --> 00:00:02.500"},
        {8.5, 9.5, "after the range", "00:00:03.500 --> 00:00:04.500"},
    };
    QJsonArray list;
    for (const Cue& c : cues) {
        list.append(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                {"start", c.start},
                                {"end", c.end},
                                {"text", c.text}});
    }
    writeFile(path("captions.json"), QJsonDocument(list).toJson());
    RecordingProject p = T::projectFor(path("raw.mov"), 10);
    p.style = StylePreset::defaults();
    p.captionsFileURL = QUrl::fromLocalFile(path("captions.json"));
    // Both ranges are in recording time: the speed change is given as 6 to 8, not moved forward by
    // the cut before it.
    p.editActions = {T::editAction(EditAction::EditType::cut, 2, 6),
                     T::editAction(EditAction::EditType::speedChange, 6, 8, 2.0)};

    const QUrl index =
        LocalSharePackageService::createPackage(QUrl::fromLocalFile(path("edited.mp4")), p);
    const QDir package = QFileInfo(index.toLocalFile()).dir();
    const QString vtt = QString::fromUtf8(fileBytes(package.filePath("assets/captions.vtt")));
    const QString html = QString::fromUtf8(fileBytes(index.toLocalFile()));
    // Counts kept cues alone, so the fourth entry of the list must carry number 3.
    int number = 0;
    for (const Cue& c : cues) {
        SCOPED_TRACE(c.text);
        if (c.vtt == nullptr) {
            EXPECT_FALSE(vtt.contains(QLatin1String(c.text)));
            EXPECT_FALSE(html.contains(QLatin1String(c.text)));
            continue;
        }
        // Number, times and text are matched as one piece, so the right text under wrong times
        // fails.
        EXPECT_TRUE(vtt.contains(QStringLiteral("%1\n%2\n%3")
                                     .arg(++number)
                                     .arg(QLatin1String(c.vtt), QLatin1String(c.text))))
            << vtt.toStdString();
    }
    EXPECT_TRUE(html.contains(R"({"end":4.5,"start":3.5,"text":"after the range"})"))
        << html.toStdString();

    const QJsonObject meta =
        QJsonDocument::fromJson(fileBytes(package.filePath("metadata.json"))).object();
    const double movie = T::number(
        T::ffprobe(path("edited.mp4"), {"-show_format"}).value("format").toObject(), "duration");
    // The metadata must match the measured file to a millisecond. The next check is a loose guard
    // that the movie has the intended length at all, as encoded movies seldom hit it exactly.
    EXPECT_NEAR(meta["duration"].toDouble(), movie, 1e-3);
    EXPECT_NEAR(movie, 5, 0.1);

    // The export draws captions into the picture unless they are switched off: the page's track
    // then starts off, so no line shows twice; switched off, it starts on.
    EXPECT_TRUE(html.contains(R"(src="assets/captions.vtt">)")) << html.toStdString();
    p.subtitlesEnabled = false;
    // The same video gives a second package folder, so the page is read through the newly returned
    // address and not through `index`.
    const QString shown = QString::fromUtf8(fileBytes(
        LocalSharePackageService::createPackage(QUrl::fromLocalFile(path("edited.mp4")), p)
            .toLocalFile()));
    EXPECT_TRUE(shown.contains(R"(src="assets/captions.vtt" default>)"));
}

TEST_F(SharePackageTest, UnusableCaptionFilesGiveAPackageWithoutCaptions) {
    const QByteArray oneCaption =
        R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","start":0,"end":1,"text":"hi"}])";
    QByteArray oversized = oneCaption;
    // Trailing blanks are valid JSON, so size is the one thing wrong with this file: it exceeds
    // the limit by the length of the caption itself.
    oversized.append(QByteArray(ShareCaptionTrack::kMaxCaptionFileBytes, ' '));
    writeFile(path("big.json"), oversized);
    writeFile(path("broken.json"), R"([{"id":"x","start":0}])");
    writeFile(path("ok.json"), oneCaption);
    // The control case: the same caption without the padding loads, so the content is not what
    // rules out the large file.
    EXPECT_EQ(ShareCaptionTrack::load(QUrl::fromLocalFile(path("ok.json"))).size(), 1);

    // A bad caption file must not cost the user the package. Creation still succeeds, and the
    // track file, the track element and the metadata key are absent together.
    for (const char* name : {"big.json", "broken.json", "missing.json"}) {
        RecordingProject p = project();
        p.captionsFileURL = QUrl::fromLocalFile(path(name));
        const QUrl index =
            LocalSharePackageService::createPackage(QUrl::fromLocalFile(video("clip.mp4")), p);
        const QDir package = QFileInfo(index.toLocalFile()).dir();
        EXPECT_FALSE(QFile::exists(package.filePath("assets/captions.vtt"))) << name;
        EXPECT_FALSE(fileBytes(index.toLocalFile()).contains("<track")) << name;
        EXPECT_FALSE(fileBytes(package.filePath("metadata.json")).contains("captionsPath")) << name;
    }
}

TEST_F(SharePackageTest, FailuresReachTheCaller) {
    RecordingProject p = project();
    // If nothing is thrown, FAIL ends the test at once. Otherwise the case name shows which step
    // went wrong, so a later step failing for another reason does not pass.
    try {
        LocalSharePackageService::createPackage(QUrl::fromLocalFile(path("absent.mp4")), p);
        FAIL() << "a missing video made a package";
    } catch (const Error& e) {
        EXPECT_EQ(e.caseName(), "copyFailed");
    }
    // A plain file cannot hold a folder, so this fails for any user, even one whom permission bits
    // do not stop.
    writeFile(path("blocker"), "file");
    try {
        LocalSharePackageService::createPackage(QUrl::fromLocalFile(video("clip.mp4")), p,
                                                QUrl::fromLocalFile(path("blocker/inside")));
        FAIL() << "a folder was made inside a file";
    } catch (const Error& e) {
        EXPECT_EQ(e.caseName(), "createFolderFailed");
    }
    // The video has to be a local file; a web address is refused with an Error, and the case it
    // carries is left open here.
    EXPECT_THROW(LocalSharePackageService::createPackage(QUrl("https://example.com/v.mp4"), p),
                 Error);
}

}  // namespace
