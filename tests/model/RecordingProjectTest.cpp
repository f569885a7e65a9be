/*
 * Checks how a recording project is read from JSON, written back, saved to disk and compared. The
 * tests start from fixture objects, change or remove a key, and pass the result through fromJson;
 * many then inspect toJson, and the file tests go through writeFile and readFile in a temporary
 * directory. Two key lists and one fully populated document are shared across the tests, so a new
 * project field has to be added to them as well. Failures are compared by case name, which keeps a
 * missing key, a null, a wrong type and an unacceptable value apart.
 */
#include "DocumentFixtures.h"

#include "model/RecordingProject.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <limits>

using namespace quillorbit;
using fixtures::failureCase;

namespace {

// These keys must be present and non-null on reading, and they are exactly what a project without
// optionals writes. Both directions are tested from this one list, so a key moved between the
// lists changes what several tests expect.
const QStringList kRequiredKeys = {"id",
                                   "createdAt",
                                   "modifiedAt",
                                   "title",
                                   "videoFileURL",
                                   "cursorDataFileURL",
                                   "duration",
                                   "sourceRect",
                                   "displayID",
                                   "zoomSegments",
                                   "editActions",
                                   "style",
                                   "hideDesktopIcons",
                                   "showKeyboardShortcuts",
                                   "webcamEnabled"};

// Absent and null mean the same for these keys on reading. The content test also uses this list to
// decide whether a key can be removed or needs another value.
const QStringList kOptionalKeys = {
    "keyEventsFileURL", "micAudioFileURL",  "systemAudioFileURL",   "webcamFileURL",
    "captionsFileURL",  "overlayElements",  "chapterMarkers",       "titleCardSegments",
    "effectSegments",   "speakerNotes",     "cameraLayoutSegments", "sharePageSettings",
    "cropRect",         "subtitlesEnabled", "systemAudioEnabled"};

// A document with every one of the 30 keys.
QJsonObject fullProject() {
    // Starting from the minimal document keeps its "id", and the equality test relies on both
    // documents sharing it.
    QJsonObject o = fixtures::minimalProject();
    o["keyEventsFileURL"] = "file:///home/ada/rec/key_events.json";
    o["micAudioFileURL"] = "file:///home/ada/rec/mic_audio.m4a";
    o["systemAudioFileURL"] = "file:///home/ada/rec/raw_video.mov";
    o["webcamFileURL"] = "file:///home/ada/rec/webcam.mov";
    // The encoded space is deliberate: the round-trip test expects a real space in the local path
    // and "%20" in the written JSON.
    o["captionsFileURL"] = "file:///home/ada/My%20Recordings/captions.json";
    o["zoomSegments"] = QJsonArray{fixtures::zoomSegment()};
    o["editActions"] = QJsonArray{fixtures::editAction()};
    o["overlayElements"] = QJsonArray{fixtures::overlayElement()};
    o["chapterMarkers"] = QJsonArray{fixtures::chapterMarker()};
    o["titleCardSegments"] = QJsonArray{fixtures::titleCardSegment()};
    o["effectSegments"] = QJsonArray{fixtures::effectSegment()};
    o["speakerNotes"] = "Mention the shortcut.";
    o["cameraLayoutSegments"] = QJsonArray{fixtures::cameraLayoutSegment()};
    o["sharePageSettings"] = fixtures::sharePageSettings();
    // A rectangle is a pair of pairs, origin then size: this one reads as x 10, y 20, width 800,
    // height 600.
    o["cropRect"] = QJsonArray{QJsonArray{10, 20}, QJsonArray{800, 600}};
    o["subtitlesEnabled"] = false;
    o["systemAudioEnabled"] = true;
    return o;
}

// Takes a copy so the constant lists stay as declared; sorting both sides makes the comparison
// about which keys exist, not about their order.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

}  // namespace

TEST(RecordingProject, MinimalDocumentReadsWithEveryOptionalAbsent) {
    // The second input spells out each optional key as null; it must read just like the input that
    // leaves them out.
    QJsonObject withNulls = fixtures::minimalProject();
    for (const QString& key : kOptionalKeys) {
        withNulls[key] = QJsonValue::Null;
    }
    for (const QJsonObject& source : {fixtures::minimalProject(), withNulls}) {
        const RecordingProject p = RecordingProject::fromJson(source);
        // Each operand tests whether the optional holds a value, not the value itself, so a flag
        // read as false would still count as present and fail here.
        EXPECT_FALSE(p.keyEventsFileURL || p.micAudioFileURL || p.systemAudioFileURL ||
                     p.webcamFileURL || p.captionsFileURL || p.overlayElements ||
                     p.chapterMarkers || p.titleCardSegments || p.effectSegments ||
                     p.speakerNotes || p.cameraLayoutSegments || p.sharePageSettings ||
                     p.cropRect || p.subtitlesEnabled || p.systemAudioEnabled);
        EXPECT_EQ(p.title, "New Recording");
        EXPECT_EQ(p.displayID, 69u);
        EXPECT_EQ(p.sourceRect, Rect(0, 0, 1920, 1080));
        EXPECT_EQ(p.style, StylePreset());
        EXPECT_TRUE(p.showKeyboardShortcuts);
        EXPECT_EQ(sorted(p.toJson().keys()), sorted(kRequiredKeys))
            << "absent optionals are omitted, never written as null";
    }
}

TEST(RecordingProject, FullDocumentRoundTripsEveryField) {
    const RecordingProject p = RecordingProject::fromJson(fullProject());
    // The key comparison catches a field that is dropped on reading or writing. Comparing the
    // output with that of a second pass shows that it is stable, but a value altered the same way
    // in both passes would go unnoticed, hence the direct value checks that follow.
    const QJsonObject written = p.toJson();
    EXPECT_EQ(sorted(written.keys()), sorted(kRequiredKeys + kOptionalKeys));
    EXPECT_EQ(RecordingProject::fromJson(written).toJson(), written);

    EXPECT_EQ(p.captionsFileURL->toLocalFile(), "/home/ada/My Recordings/captions.json");
    EXPECT_EQ(written["captionsFileURL"], "file:///home/ada/My%20Recordings/captions.json");
    EXPECT_EQ(p.cropRect, Rect(10, 20, 800, 600));
    EXPECT_EQ(p.zoomSegments.at(0), ZoomSegment::fromJson(fixtures::zoomSegment()));
    EXPECT_EQ(p.effectSegments->at(0), EffectSegment::fromJson(fixtures::effectSegment()));
    EXPECT_EQ(p.sharePageSettings, SharePageSettings::fromJson(fixtures::sharePageSettings()));
    EXPECT_EQ(p.speakerNotes, "Mention the shortcut.");
    EXPECT_EQ(p.systemAudioEnabled, true);
    EXPECT_EQ(written["createdAt"], "2024-05-01T08:00:00Z");
    EXPECT_EQ(written["cropRect"], (QJsonArray{QJsonArray{10.0, 20.0}, QJsonArray{800.0, 600.0}}));
}

TEST(RecordingProject, EmptyOptionalListsStayApartFromAbsentOnes) {
    QJsonObject o = fixtures::minimalProject();
    o["chapterMarkers"] = QJsonArray();
    const RecordingProject p = RecordingProject::fromJson(o);
    // The optional must hold a list, though an empty one. If it were treated as absent, the key
    // would be missing from the output and the next comparison would fail.
    ASSERT_TRUE(p.chapterMarkers.has_value());
    EXPECT_EQ(p.toJson()["chapterMarkers"], QJsonArray());
}

TEST(RecordingProject, EachRequiredKeyMustBePresentAndNonNull) {
    for (const QString& key : kRequiredKeys) {
        SCOPED_TRACE(key.toStdString());
        // Both variants start from a fresh minimal document, so one key is wrong at a time. A
        // removed key and a null one must give different failures.
        QJsonObject missing = fixtures::minimalProject();
        missing.remove(key);
        EXPECT_EQ(failureCase([&] { RecordingProject::fromJson(missing); }), "keyNotFound");
        QJsonObject null = fixtures::minimalProject();
        null[key] = QJsonValue::Null;
        EXPECT_EQ(failureCase([&] { RecordingProject::fromJson(null); }), "valueNotFound");
    }
}

TEST(RecordingProject, BadValuesFailTheWholeDocument) {
    // One bad value per case: "what" labels the trace, "key" is replaced or added in a minimal
    // document, and "failure" is the expected case name.
    struct Case {
        const char* what;
        const char* key;
        QJsonValue value;
        const char* failure;
    };
    // These two objects lack a key one level down; the failure inside them must surface as the
    // failure of the whole document.
    QJsonObject zoomWithoutId = fixtures::zoomSegment();
    zoomWithoutId.remove("id");
    QJsonObject shareWithoutAccent = fixtures::sharePageSettings();
    shareWithoutAccent.remove("accentColor");
    // A value of the wrong JSON type gives "typeMismatch", such as the text "69" for a number. The
    // right type with an unacceptable value gives "dataCorrupted", such as 1.5 or 4294967296,
    // which is one more than 32 unsigned bits can hold.
    const Case cases[] = {
        {"negative display", "displayID", -1, "dataCorrupted"},
        {"fractional display", "displayID", 1.5, "dataCorrupted"},
        {"display beyond 32 bits", "displayID", 4294967296.0, "dataCorrupted"},
        {"display as text", "displayID", "69", "typeMismatch"},
        {"date with fraction", "createdAt", "2024-05-01T08:00:00.250Z", "dataCorrupted"},
        {"date without zone", "modifiedAt", "2024-05-01T08:00:00", "dataCorrupted"},
        {"bad identifier", "id", "not-a-uuid", "dataCorrupted"},
        {"unparsable URL", "videoFileURL", "file:///a b", "dataCorrupted"},
        {"empty URL", "cursorDataFileURL", "", "dataCorrupted"},
        {"duration as text", "duration", "60", "typeMismatch"},
        {"rectangle of four numbers", "sourceRect", QJsonArray{0, 0, 1920, 1080}, "dataCorrupted"},
        {"list element", "zoomSegments", QJsonArray{fixtures::zoomSegment(), zoomWithoutId},
         "keyNotFound"},
        {"share page without accent", "sharePageSettings", shareWithoutAccent, "keyNotFound"},
        {"flag as number", "webcamEnabled", 1, "typeMismatch"},
        {"optional flag as text", "subtitlesEnabled", "true", "typeMismatch"},
        {"notes as number", "speakerNotes", 3, "typeMismatch"},
        {"list as object", "editActions", QJsonObject(), "typeMismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject o = fixtures::minimalProject();
        o[QLatin1String(c.key)] = c.value;
        EXPECT_EQ(failureCase([&] { RecordingProject::fromJson(o); }), c.failure);
    }
    // The other side of the limit: 4294967295 is the largest unsigned 32-bit value and must be
    // read exactly, without wrapping or rounding.
    QJsonObject o = fixtures::minimalProject();
    o["displayID"] = 4294967295.0;
    EXPECT_EQ(RecordingProject::fromJson(o).displayID, 4294967295u);
}

TEST(RecordingProject, ErrorsNameThePathOfTheBadValue) {
    QJsonObject zoom = fixtures::zoomSegment();
    zoom["startTime"] = "soon";
    QJsonObject o = fixtures::minimalProject();
    // The good element comes first so that the bad one sits at index 1; a path that named the list
    // alone or a fixed index 0 would fail.
    o["zoomSegments"] = QJsonArray{fixtures::zoomSegment(), zoom};
    try {
        RecordingProject::fromJson(o);
        // Reached only if nothing was thrown; without it, a document accepted by mistake would let
        // the test pass.
        ADD_FAILURE() << "decoded a bad document";
    } catch (const JsonDecodeError& e) {
        EXPECT_TRUE(e.userMessage().contains("zoomSegments[1].startTime"))
            << e.userMessage().toStdString();
    }
}

TEST(RecordingProject, UnknownKeysAreIgnoredAndNotWrittenBack) {
    QJsonObject o = fixtures::minimalProject();
    // A key the model does not know must not stop the reading, but it is lost on the next write.
    o["schemaVersion"] = 7;
    EXPECT_FALSE(RecordingProject::fromJson(o).toJson().contains("schemaVersion"));
}

TEST(RecordingProject, DurationIsReadAtTimescale600) {
    QJsonObject o = fixtures::minimalProject();
    // 12.3456 s × 600 is 7407.36, which becomes 7407 whole ticks. Writing gives 7407 / 600 =
    // 12.345, so the written duration differs slightly from the one read.
    o["duration"] = 12.3456;
    const RecordingProject p = RecordingProject::fromJson(o);
    EXPECT_EQ(p.duration, (MediaTime{7407, 600}));
    EXPECT_EQ(p.toJson()["duration"].toDouble(), 7407.0 / 600);
}

TEST(RecordingProject, EqualityIsByIdentifierOnly) {
    const RecordingProject a = RecordingProject::fromJson(fixtures::minimalProject());
    // Nearly every optional field and the title differ here while the identifier is the same, and
    // the two still compare equal. Use hasSameContent to find out whether anything else changed.
    RecordingProject b = RecordingProject::fromJson(fullProject());
    b.title = "Other";
    EXPECT_EQ(a, b);
    b.id = QUuid::createUuid();
    EXPECT_FALSE(a == b);
}

// JSON has no form for NaN or infinity, so encoding must throw rather than write something else in
// their place.
TEST(RecordingProject, NonFiniteNumbersRefuseToEncodeAndNameTheirPath) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* path;
        std::function<void(RecordingProject&)> spoil;
    };
    // Paths follow the JSON form, not the C++ members: with a rectangle written as [[x, y],
    // [width, height]], the width is [1][0] and the y origin is [0][1]. The cases reach into
    // optionals, lists and nested objects to show that the path is built up at each level.
    const Case cases[] = {
        {"sourceRect[1][0]", [](RecordingProject& p) { p.sourceRect.size.width = nan; }},
        {"cropRect[0][1]", [](RecordingProject& p) { p.cropRect->origin.y = -INFINITY; }},
        {"overlayElements[0].intensity",
         [](RecordingProject& p) { (*p.overlayElements)[0].intensity = NAN; }},
        {"zoomSegments[0].keyframes[0].time",
         [](RecordingProject& p) { (*p.zoomSegments[0].keyframes)[0].time = nan; }},
        {"sharePageSettings.accentColor.g",
         [](RecordingProject& p) { p.sharePageSettings->accentColor.g = nan; }},
        {"style.padding", [](RecordingProject& p) { p.style.padding = nan; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The full document is needed because the changes dereference optionals and first list
        // elements, which must exist. Reading it anew keeps one case's bad number out of the next.
        RecordingProject p = RecordingProject::fromJson(fullProject());
        c.spoil(p);
        try {
            p.toJson();
            ADD_FAILURE() << "encoded a non-finite number";
        } catch (const JsonEncodeError& e) {
            EXPECT_EQ(e.caseName(), "invalidValue");
            EXPECT_EQ(e.path(), c.path);
        }
    }
}

TEST(RecordingProject, FilesAreWrittenWholeAndReadBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("5F6B2E2A-8C1D-4F0B-9C3E-2A1B0C9D8E7F.json");
    const RecordingProject p = RecordingProject::fromJson(fullProject());
    p.writeFile(path);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // One line of output shows the compact form, which the size test below also assumes when it
    // measures a document.
    EXPECT_FALSE(text.contains('\n')) << "compact output";
    EXPECT_EQ(RecordingProject::readFile(path).toJson(), p.toJson());

    // A write that fails while encoding leaves the previous file untouched.
    RecordingProject spoiled = p;
    spoiled.title = "Changed";
    // The changed title is a marker: had any of this document reached the file, the title read
    // back would be "Changed". The infinite height makes the encoding throw.
    spoiled.sourceRect.size.height = std::numeric_limits<double>::infinity();
    EXPECT_EQ(failureCase([&] { spoiled.writeFile(path); }), "invalidValue");
    EXPECT_EQ(RecordingProject::readFile(path).title, "New Recording");
    // Hidden files are listed too, since a temporary file with a leading dot would otherwise
    // escape the check.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"5F6B2E2A-8C1D-4F0B-9C3E-2A1B0C9D8E7F.json"})
        << "no temporary file is left behind";
}

// The document's file is held to the limit its reader reads: a document one byte over it is
// refused before anything is written, so every document written can be read again.
TEST(RecordingProject, WritingStopsAtTheLimitReadingAccepts) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("5F6B2E2A-8C1D-4F0B-9C3E-2A1B0C9D8E7F.json");
    RecordingProject p = RecordingProject::fromJson(fullProject());
    // The notes are emptied but stay present, so the measured size already includes their key and
    // quotes. Leaving them absent would make the filled document larger than calculated.
    p.speakerNotes = QString();
    // Must use the same compact form as writeFile, or the size reached here would not be the size
    // on disk.
    const auto size = [](const RecordingProject& d) {
        return QJsonDocument(d.toJson()).toJson(QJsonDocument::Compact).size();
    };
    // Fills the remaining room exactly. The letter needs no escaping and takes one byte in UTF-8,
    // so a document of 1000 bytes with empty notes gets kMaxFileBytes - 1000 letters.
    p.speakerNotes = QString(RecordingProject::kMaxFileBytes - size(p), QLatin1Char('n'));
    ASSERT_EQ(size(p), RecordingProject::kMaxFileBytes);
    p.writeFile(path);
    EXPECT_EQ(QFileInfo(path).size(), RecordingProject::kMaxFileBytes);
    EXPECT_EQ(RecordingProject::readFile(path).speakerNotes, p.speakerNotes);

    RecordingProject over = p;
    // One more letter makes the document one byte too large, the smallest excess there is.
    over.speakerNotes->append(QLatin1Char('n'));
    try {
        over.writeFile(path);
        ADD_FAILURE() << "a document over the limit was written";
    } catch (const Error& e) {
        EXPECT_EQ(e.caseName(), "documentTooLarge");
        EXPECT_EQ(e.userMessage(),
                  "The project would be larger than 5 MB, the most a project document can hold.");
    }
    // The refused write must leave the earlier file readable with its old notes, and no second
    // file beside it.
    EXPECT_EQ(RecordingProject::readFile(path).speakerNotes, p.speakerNotes);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Content is every field but the save stamp: a document differing in any one key of its JSON
// form but "modifiedAt" has other content.
TEST(RecordingProject, SameContentIsEveryFieldButTheSaveStamp) {
    const QJsonObject full = fullProject();
    const RecordingProject p = RecordingProject::fromJson(full);
    EXPECT_TRUE(p.hasSameContent(p));
    // Another value for each required key; an optional key is left out instead.
    const QJsonObject other = fixtures::object(R"({"id": "0F6B2E2A-8C1D-4F0B-9C3E-2A1B0C9D8E7F",
        "createdAt": "2024-05-02T08:00:00Z", "modifiedAt": "2030-01-01T00:00:00Z",
        "title": "Other", "videoFileURL": "file:///home/ada/rec/other.mov",
        "cursorDataFileURL": "file:///home/ada/rec/other.json", "duration": 61,
        "sourceRect": [[0, 0], [1280, 720]], "displayID": 70, "zoomSegments": [],
        "editActions": [], "style": {"padding": 12}, "hideDesktopIcons": true,
        "showKeyboardShortcuts": false, "webcamEnabled": true})");
    // Going through the document's own keys makes the test notice a new field: once it is in the
    // full document, it needs either a place among the optional keys or another value above.
    for (const QString& key : full.keys()) {
        SCOPED_TRACE(key.toStdString());
        QJsonObject changed = full;
        if (kOptionalKeys.contains(key)) {
            // Absence counts as a difference even from a default-looking value: "subtitlesEnabled"
            // is false in the full document, and removing it must still give other content.
            changed.remove(key);
        } else {
            ASSERT_TRUE(other.contains(key)) << "no other value for a new required key";
            // Guards the test itself: if the replacement equalled the original, nothing would have
            // changed and the comparison below would prove nothing.
            ASSERT_NE(other[key], full[key]);
            changed[key] = other[key];
        }
        // The expected result is true for "modifiedAt" and false for the other keys, so this one
        // line covers both halves of the rule.
        EXPECT_EQ(p.hasSameContent(RecordingProject::fromJson(changed)), key == "modifiedAt");
    }
    // Within the list of edit actions, each field of an action.
    const QJsonObject action = full["editActions"].toArray().first().toObject();
    const QJsonObject otherAction =
        fixtures::object(R"({"id": "5C60F693-BEF5-E011-A485-80EE7300C695",
        "type": "cut", "startTime": 4, "endTime": 6, "value": 3, "description": "Other",
        "createdAt": "2024-05-01T09:00:00Z"})");
    // An action is compared field by field, not by its identifier, and its own "createdAt" counts
    // as content, unlike the project's "modifiedAt".
    for (const QString& key : action.keys()) {
        SCOPED_TRACE("editActions: " + key.toStdString());
        ASSERT_NE(otherAction[key], action[key]);
        QJsonObject changedAction = action;
        changedAction[key] = otherAction[key];
        QJsonObject changed = full;
        changed["editActions"] = QJsonArray{changedAction};
        EXPECT_FALSE(p.hasSameContent(RecordingProject::fromJson(changed)));
    }
}

TEST(RecordingProject, DatesAtTheEndsOfTheYearRangeSurviveASave) {
    QTemporaryDir dir;
    const QString path = dir.filePath("p.json");
    QJsonObject o = fixtures::minimalProject();
    // In UTC these two moments fall outside years 1 to 9999: the first is 00:59:59 on 1 January
    // 10000, the second 23:00 on the day before year 1 begins. A plain conversion to UTC on saving
    // would produce a year that four digits cannot carry, so the dates must come back on the days
    // given here.
    o["createdAt"] = "9999-12-31T23:59:59-01:00";
    o["modifiedAt"] = "0001-01-01T00:00:00+01:00";
    RecordingProject::fromJson(o).writeFile(path);
    const RecordingProject back = RecordingProject::readFile(path);
    EXPECT_EQ(back.createdAt.date(), QDate(9999, 12, 31));
    EXPECT_EQ(back.modifiedAt.date(), QDate(1, 1, 1));
    // A second save must not move the date any further; what was read back has to be stable.
    back.writeFile(path);
    EXPECT_EQ(RecordingProject::readFile(path).createdAt, back.createdAt);
}

TEST(RecordingProject, FileFailuresAreReported) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const RecordingProject p = RecordingProject::fromJson(fixtures::minimalProject());

    // The parent of the target is a plain file, so nothing can be created there.
    const QString blocker = dir.filePath("blocker");
    {
        // The inner scope closes the file before anything tries to use it as a folder.
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    try {
        p.writeFile(blocker + "/project.json");
        ADD_FAILURE() << "write into a file reported success";
    } catch (const Error& e) {
        EXPECT_EQ(e.caseName(), "writeFailed");
        // The message names the file without its folder. Only the beginning is compared, as the
        // reason after the colon may vary between systems.
        EXPECT_TRUE(e.userMessage().startsWith("The file “project.json” couldn’t be saved: "))
            << e.userMessage().toStdString();
    }

    EXPECT_EQ(failureCase([&] { RecordingProject::readFile(dir.filePath("missing.json")); }),
              "readFailed");
    const QString large = dir.filePath("large.json");
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over the limit. Blanks alone are not a JSON document, so getting "fileTooLarge"
        // rather than "dataCorrupted" shows that the size is judged before the content.
        f.write(QByteArray(RecordingProject::kMaxFileBytes + 1, ' '));
    }
    EXPECT_EQ(failureCase([&] { RecordingProject::readFile(large); }), "fileTooLarge");

    struct Case {
        const char* content;
        const char* failure;
    };
    // Empty or cut-off text is not JSON at all; "[]" is valid JSON but no object; "{}" is an
    // object and fails on its first missing key.
    const Case cases[] = {
        {"", "dataCorrupted"},
        {"{\"id\": ", "dataCorrupted"},
        {"[]", "typeMismatch"},
        {"{}", "keyNotFound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const QString path = dir.filePath("bad.json");
        QFile f(path);
        // The same file serves all cases, so it is truncated each time, and it is closed before
        // reading because buffered bytes might not have reached the disk yet.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        EXPECT_EQ(failureCase([&] { RecordingProject::readFile(path); }), c.failure);
    }
}
