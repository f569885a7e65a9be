/*
 * Checks that a project's settings survive the trip through a JSON file, first on the plain
 * functions and then through the inspector's buttons. A snapshot is taken from a project, encoded
 * and read back; an import takes bytes and a project, and returns a changed project with a count
 * of dropped files. Reading a file and applying its text are separate steps, so size and file kind
 * are tested on the first and content on the second. Failures arrive as a thrown Error in the
 * direct tests and as status text in the panel tests. Each panel test sets the fake file panel's
 * answer before it clicks.
 */
#include "ui/inspector/EditorInspectorView.h"
#include "ui/inspector/finish/ProjectSettingsImport.h"
#include "ui/inspector/finish/ProjectSettingsSnapshot.h"

#include "FakeFilePanel.h"
#include "MemoryDefaults.h"
#include "ToolFixtures.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quillorbit {
namespace {

using editor_fixtures::waitFor;
using tool_fixtures::ToolEditor;

// Fixed to UTC so that the exported seconds do not depend on the time zone of the machine.
QDateTime utc(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

// Each call makes a new random id, so two calls with the same arguments do not give the same card.
TitleCardSegment card(double start, double end, const QString& title) {
    TitleCardSegment c;
    c.id = QUuid::createUuid();
    c.startTime = start;
    c.endTime = end;
    c.title = title;
    return c;
}

// The creation time is passed in, so a test can work out the exact number the export should hold.
EffectSegment effect(double start, double end, const QDateTime& created) {
    EffectSegment e;
    e.id = QUuid::createUuid();
    e.startTime = start;
    e.endTime = end;
    e.name = QStringLiteral("Quiet");
    e.music = EffectOverride::off;
    e.createdAt = created;
    return e;
}

// A project of 10 seconds holding every optional value but chapters.
RecordingProject richProject() {
    RecordingProject p = editor_fixtures::ProjectFolder::make()->project;
    p.style.padding = 42;
    p.sharePageSettings = SharePageSettings{QStringLiteral("Demo"),
                                            QStringLiteral("About"),
                                            QStringLiteral("Ann"),
                                            QStringLiteral("Go"),
                                            QStringLiteral("https://example.org"),
                                            CodableColor{0.1, 0.2, 0.3, 1}};
    p.titleCardSegments = QList<TitleCardSegment>{card(0, 2, QStringLiteral("Intro"))};
    // An empty list is a present value, unlike the two nullopt members below, and the export has
    // to keep the two apart.
    p.overlayElements = QList<OverlayElement>{};
    p.effectSegments = QList<EffectSegment>{effect(1, 3, utc(2001, 1, 2, 0, 0, 10))};
    p.cameraLayoutSegments = std::nullopt;
    p.chapterMarkers = std::nullopt;
    return p;
}

// A failed ASSERT leaves only this helper, not the calling test, and needs the function to return
// void. The file is flushed and closed when f goes out of scope, so the bytes are there once the
// call returns.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file of `size` bytes that takes no room on disk.
void sparseFile(const QString& path, qint64 size) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Growing a file by resizing writes no data, which keeps even the 3 GiB case below cheap where
    // the file system supports sparse files.
    ASSERT_TRUE(f.resize(size));
}

TEST(ProjectSettingsSnapshotTest, ExportListsPresentMembersSortedWithNumericDates) {
    const RecordingProject project = richProject();
    const QByteArray text = ProjectSettingsSnapshot::of(project).encoded();
    const QJsonObject object = QJsonDocument::fromJson(text).object();

    // Only the present members, alphabetically in the text as well; an empty list stays.
    const QStringList expected{"effectSegments", "overlayElements", "sharePageSettings", "style",
                               "titleCardSegments"};
    // QJsonObject gives its keys sorted whatever the text held, so this proves only which members
    // exist. The loop below proves their order in the text.
    EXPECT_EQ(object.keys(), expected);
    qsizetype last = -1;
    for (const QString& key : expected) {
        // A line break, exactly four spaces and a quote match top-level members only, since nested
        // ones are indented further. A missing key gives -1, which is not greater than the
        // starting -1, so it fails as well.
        const qsizetype at = text.indexOf("\n    \"" + key.toUtf8() + "\":");
        ASSERT_GT(at, last) << key.toStdString();
        last = at;
    }
    EXPECT_TRUE(object.value("overlayElements").toArray().isEmpty());
    EXPECT_TRUE(text.contains("\n    \"style\": {\n        \""));  // indented

    // The date is seconds since 1 January 2001 UTC, and reads back to the same instant.
    const QJsonValue created =
        object.value("effectSegments").toArray().at(0).toObject().value("createdAt");
    ASSERT_TRUE(created.isDouble());
    // 2 January 2001, 00:00:10 is one day and ten seconds after the reference date: 86,400 + 10 =
    // 86,410.
    EXPECT_DOUBLE_EQ(created.toDouble(), 86410.0);
    EXPECT_EQ(ProjectSettingsSnapshot::fromJson(object), ProjectSettingsSnapshot::of(project));
}

struct DecodeCase {
    const char* name;
    QByteArray text;
    // Empty: the import succeeds; otherwise the failure's message contains this text.
    QString failure;
    // Called only when failure is empty, so failing rows may leave it unset; calling an empty
    // std::function would throw.
    std::function<void(const RecordingProject& before, const RecordingProject& after)> check;
};

TEST(ProjectSettingsImportTest, DecodeCases) {
    // Adds the chapters that richProject() leaves out, so that the rows which clear or keep them
    // have something to lose.
    const RecordingProject before = [] {
        RecordingProject p = richProject();
        p.chapterMarkers = QList<ChapterMarker>{{QUuid::createUuid(), 4, QStringLiteral("Mid")}};
        return p;
    }();
    // An object with a style key replaces the whole set and clears what it does not list, while a
    // bare style object touches the style alone. This helper checks the second form.
    const auto onlyStyleChanged = [](const RecordingProject& b, const RecordingProject& a) {
        EXPECT_EQ(a.sharePageSettings, b.sharePageSettings);
        EXPECT_EQ(a.titleCardSegments, b.titleCardSegments);
        EXPECT_EQ(a.chapterMarkers, b.chapterMarkers);
        EXPECT_EQ(a.effectSegments, b.effectSegments);
    };
    const DecodeCase cases[] = {
        {"style member alone empties the six values",
         R"({"style": {"padding": 12}})",
         {},
         [](const RecordingProject&, const RecordingProject& a) {
             EXPECT_EQ(a.style.padding, 12);
             // An optional counts as true when it holds a value, even an empty list, so the empty
             // overlay list in the earlier project must be gone too.
             EXPECT_FALSE(a.sharePageSettings || a.titleCardSegments || a.cameraLayoutSegments ||
                          a.overlayElements || a.chapterMarkers || a.effectSegments);
         }},
        {"null member is missing",
         R"({"style": {}, "chapterMarkers": null, "sharePageSettings": null})",
         {},
         [](const RecordingProject&, const RecordingProject& a) {
             // An empty style object reads as a default-made preset, not as the project's own
             // style.
             EXPECT_EQ(a.style, StylePreset());
             EXPECT_FALSE(a.chapterMarkers.has_value());
             EXPECT_FALSE(a.sharePageSettings.has_value());
         }},
        {"cards are fitted to this project and sorted",
         R"({"style": {}, "titleCardSegments": [
              {"id": "5B0E9F57-1C1A-4D33-8F0C-6E3F4C1D2A10", "startTime": 30, "endTime": 40,
               "kind": "outro", "style": "clean", "title": " Bye ", "subtitle": "",
               "accentColor": {"r": 1, "g": 1, "b": 1, "a": 1}, "backgroundOpacity": 0.5},
              {"id": "5B0E9F57-1C1A-4D33-8F0C-6E3F4C1D2A11", "startTime": 1, "endTime": 2,
               "kind": "intro", "style": "clean", "title": "Hi", "subtitle": "",
               "accentColor": {"r": 1, "g": 1, "b": 1, "a": 1}, "backgroundOpacity": 0.5}]})",
         {},
         [](const RecordingProject&, const RecordingProject& a) {
             ASSERT_TRUE(a.titleCardSegments.has_value());
             ASSERT_EQ(a.titleCardSegments->size(), 2);
             // This card comes second in the text but starts at 1 s, so finding it first shows the
             // sort.
             EXPECT_EQ(a.titleCardSegments->at(0).title, "Hi");
             const TitleCardSegment& last = a.titleCardSegments->at(1);
             // The text asks for 30 to 40 s in a project of 10 s. The exact place is left open:
             // the card must end by 10 s and still have some length.
             EXPECT_LE(last.endTime, 10.0);
             EXPECT_LT(last.startTime, last.endTime);
         }},
        {"bare style changes only the style, sanitised",
         R"({"padding": 900, "cornerRadius": 4})",
         {},
         [&](const RecordingProject& b, const RecordingProject& a) {
             // 900 is cut to the upper bound of 180, while the corner radius of 4 passes through
             // unchanged.
             EXPECT_EQ(a.style.padding, 180);
             EXPECT_EQ(a.style.cornerRadius, 4);
             onlyStyleChanged(b, a);
         }},
        {"a style member that does not decode fails",
         R"({"style": {"padding": "wide"}})",
         "style.padding",
         {}},
        {"a null style member fails", R"({"style": null})", "style", {}},
        {"one bad list item fails the whole file",
         R"({"style": {}, "effectSegments": [{"id": "5B0E9F57-1C1A-4D33-8F0C-6E3F4C1D2A10",
              "startTime": 0, "endTime": 1, "name": "x", "music": "inherit",
              "clickSound": "inherit", "keyboardSound": "inherit", "keyboardBadges": "inherit",
              "cursor": "inherit", "subtitles": "inherit", "overlays": "inherit",
              "webcam": "inherit", "watermark": "inherit",
              "createdAt": "2026-01-02T03:04:05Z"}]})",
         "effectSegments[0].createdAt",
         {}},
        {"empty object holds no style key", "{}", "neither project settings nor a style", {}},
        {"unknown keys only", R"({"theme": "dark"})", "neither project settings nor a style", {}},
        {"array", "[1, 2]", "expected an object", {}},
        {"text that is not JSON", "hello", "The data couldn’t be read", {}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.failure.isEmpty()) {
            const ProjectSettingsImport::Outcome outcome =
                ProjectSettingsImport::apply(c.text, before);
            // None of the succeeding texts names a media file, so there is nothing to drop.
            EXPECT_EQ(outcome.droppedFiles, 0);
            c.check(before, outcome.project);
        } else {
            try {
                ProjectSettingsImport::apply(c.text, before);
                // Reached only when apply() returns normally. An exception of another type passes
                // the handler below and fails the test by itself.
                ADD_FAILURE() << "imported";
            } catch (const Error& e) {
                EXPECT_TRUE(e.userMessage().contains(c.failure)) << e.userMessage().toStdString();
            }
        }
    }
}

// Of the four media links only back.png survives. The music is a web address, gone.wav is never
// created and the keyboard sound points at a folder, which makes three dropped files.
TEST(ProjectSettingsImportTest, KeepsOnlyExistingLocalFiles) {
    QTemporaryDir dir;
    const QString picture = dir.filePath("back.png");
    QImage(4, 4, QImage::Format_RGB32).save(picture);
    const QString folder = dir.filePath("sounds");
    QDir().mkpath(folder);
    const QString url = QUrl::fromLocalFile(picture).toString();
    // Holds the members without their braces, so the loop can use them both inside a style member
    // and as a bare style. The single arg() call fills all three markers in one pass, so a percent
    // sign in a path is not taken for a marker.
    const QByteArray style =
        QStringLiteral(R"("backgroundImageURL": "%1", "backgroundMusicURL": "https://e.org/a.mp3",
                          "clickSoundFileURL": "%2", "keyboardSoundFileURL": "%3")")
            .arg(url, QUrl::fromLocalFile(dir.filePath("gone.wav")).toString(),
                 QUrl::fromLocalFile(folder).toString())
            .toUtf8();
    const RecordingProject before = richProject();
    for (const QByteArray& text : {"{\"style\": {" + style + "}}", "{" + style + "}"}) {
        const auto outcome = ProjectSettingsImport::apply(text, before);
        EXPECT_EQ(outcome.droppedFiles, 3);
        EXPECT_EQ(outcome.project.style.backgroundImageURL, QUrl(url));
        // A dropped link becomes an absent value, not an empty URL.
        EXPECT_FALSE(outcome.project.style.backgroundMusicURL.has_value());
        EXPECT_FALSE(outcome.project.style.clickSoundFileURL.has_value());
        EXPECT_FALSE(outcome.project.style.keyboardSoundFileURL.has_value());
    }
    EXPECT_EQ(ProjectSettingsImport::importedStatus(0), "Settings imported.");
    EXPECT_EQ(ProjectSettingsImport::importedStatus(1),
              "Settings imported without 1 file that is missing or not local.");
    EXPECT_EQ(ProjectSettingsImport::importedStatus(3),
              "Settings imported without 3 files that are missing or not local.");
}

TEST(ProjectSettingsImportTest, SizeLimitFollowsLinksAndTakesRegularFilesOnly) {
    QTemporaryDir dir;
    const QString atLimit = dir.filePath("at.json");
    const QString overLimit = dir.filePath("over.json");
    // 2 × 1024 × 1024 = 2,097,152 bytes is the largest size accepted; the next file is one byte
    // over.
    sparseFile(atLimit, 2'097'152);
    sparseFile(overLimit, 2'097'153);
    EXPECT_EQ(ProjectSettingsImport::readData(atLimit).size(), 2'097'152);

    const QString huge = dir.filePath("huge.json");
    // The shift is done in 64 bits because 3 GiB does not fit in a 32-bit int.
    sparseFile(huge, qint64{3} << 30);
    const QString linkToHuge = dir.filePath("link-huge.json");
    // A link is itself tiny, so refusing this one shows that the size of its target is what
    // counts.
    ASSERT_TRUE(QFile::link(huge, linkToHuge));
    const QString small = dir.filePath("small.json");
    writeBytes(small, "{}");
    const QString linkToSmall = dir.filePath("link-small.json");
    ASSERT_TRUE(QFile::link(small, linkToSmall));
    EXPECT_EQ(ProjectSettingsImport::readData(linkToSmall), "{}");

    const QString fifo = dir.filePath("pipe.json");
    // Nothing opens this pipe for writing, so an ordinary blocking open for reading would hang the
    // test. readData() has to refuse it without waiting.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const struct {
        QString path;
        const char* caseName;
    } refused[] = {
        {overLimit, "fileTooLarge"},
        {linkToHuge, "fileTooLarge"},
        {fifo, "notRegularFile"},
        {dir.path(), "notRegularFile"},
        {dir.filePath("none.json"), "readFailed"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.path.toStdString());
        try {
            ProjectSettingsImport::readData(r.path);
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            EXPECT_EQ(e.caseName(), r.caseName);
            if (e.caseName() == "fileTooLarge") {
                // The text names the limit and not the size of the file, so the 3 GiB target gives
                // the same words as the file one byte over.
                EXPECT_EQ(e.userMessage(), "Settings file is too large. Choose a file under 2 MB.");
            }
        }
    }

    // The number is in whole units of 1,048,576 bytes and never below 1: 0 bytes still reads "1",
    // and five bytes above three units still reads "3".
    const std::pair<quint64, const char*> megabytes[] = {
        {2'097'152, "2"}, {1'048'575, "1"}, {0, "1"}, {3 * 1'048'576 + 5, "3"}};
    for (const auto& [bytes, n] : megabytes) {
        EXPECT_EQ(ProjectSettingsImport::tooLargeMessage(bytes),
                  QStringLiteral("Settings file is too large. Choose a file under %1 MB.")
                      .arg(QLatin1String(n)));
    }
}

// Members are destroyed in reverse order, so the view goes before the defaults, the file panel and
// the editor it was built from. Keep it declared after them.
struct Panel {
    ToolEditor t;
    FakeFilePanel files;
    testing::MemoryDefaults defaults;
    // Held by pointer so that a test can destroy the view while an import is still running.
    std::unique_ptr<EditorInspectorView> view =
        std::make_unique<EditorInspectorView>(*t.editor, files, nullptr, &defaults);
    QTemporaryDir dir;
};

TEST(EditorInspectorViewTest, ExportWritesTheSettingsFileAndACancelledPanelWritesNothing) {
    Panel p;
    const QString target = p.dir.filePath("out.json");

    p.files.answer = std::nullopt;
    p.view->exportButton()->click();
    // The fake records the request even when its answer is a cancel, so the kind and the suggested
    // name can be checked here.
    EXPECT_EQ(p.files.savedKind, FileKind::json());
    EXPECT_EQ(p.files.suggestedName, "quillorbit-settings.json");
    EXPECT_TRUE(QDir(p.dir.path()).isEmpty());
    // A cancel is not an error, so no message appears.
    EXPECT_FALSE(p.view->statusMessage().has_value());

    p.files.answer = target;
    p.view->exportButton()->click();
    EXPECT_EQ(p.view->statusMessage(), QString("Settings exported."));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Both sides are compared as snapshots, so only what an export carries has to match.
    EXPECT_EQ(ProjectSettingsSnapshot::fromJson(QJsonDocument::fromJson(file.readAll()).object()),
              ProjectSettingsSnapshot::of(p.t.editor->project()));
    // A temporary file left beside the target under a visible name would show up in this list.
    EXPECT_EQ(QDir(p.dir.path()).entryList(QDir::Files), QStringList{"out.json"});

    // The folder "missing" does not exist, and the export is expected to report that instead of
    // creating it.
    p.files.answer = p.dir.filePath("missing/out.json");
    p.view->exportButton()->click();
    EXPECT_TRUE(p.view->statusMessage()->startsWith("Export failed: "));
}

TEST(EditorInspectorViewTest, ImportReadsInTheBackgroundAndTakesOneUndoStep) {
    Panel p;
    const QString good = p.dir.filePath("good.json");
    writeBytes(good, R"({"style": {"padding": 7, "shadowEnabled": false}})");

    // A cancelled panel changes nothing.
    p.files.answer = std::nullopt;
    p.view->importButton()->click();
    EXPECT_EQ(p.files.openedKinds, QList<FileKind>{FileKind::json()});
    EXPECT_FALSE(p.view->isImportingSettings());
    EXPECT_FALSE(p.view->statusMessage().has_value());

    const StylePreset old = p.t.editor->project().style;
    // A baseline, so the test does not depend on how many steps the history already holds.
    const qsizetype steps = p.t.undoSteps();
    p.files.answer = good;
    p.view->importButton()->click();
    // The checks up to the wait must follow the click directly. Running the event loop in between
    // could let the import finish first.
    EXPECT_TRUE(p.view->isImportingSettings());
    // The disabled button keeps a second import from being started during the first.
    EXPECT_FALSE(p.view->importButton()->isEnabled());
    EXPECT_EQ(p.view->statusMessage(), QString("Importing settings..."));
    EXPECT_EQ(p.t.editor->project().style, old);  // not applied before the read ends

    ASSERT_TRUE(waitFor([&] { return !p.view->isImportingSettings(); }));
    EXPECT_EQ(p.view->statusMessage(), QString("Settings imported."));
    EXPECT_TRUE(p.view->importButton()->isEnabled());
    EXPECT_EQ(p.t.editor->project().style.padding, 7);
    EXPECT_FALSE(p.t.editor->project().style.shadowEnabled);
    // Two style values changed, yet the import counts as a single step, so the one undo below
    // restores the whole style.
    EXPECT_EQ(p.t.undoSteps(), steps + 1);
    p.t.editor->undo();
    EXPECT_EQ(p.t.editor->project().style, old);

    // A refused file leaves the project and the history alone.
    const QString big = p.dir.filePath("big.json");
    sparseFile(big, 2'097'153);
    p.files.answer = big;
    p.view->importButton()->click();
    ASSERT_TRUE(waitFor([&] { return !p.view->isImportingSettings(); }));
    EXPECT_EQ(p.view->statusMessage(),
              QString("Import failed: Settings file is too large. Choose a file under 2 MB."));
    EXPECT_EQ(p.t.editor->project().style, old);
    // The undo above left one redo entry, and a refused import must not take it away from the
    // user.
    EXPECT_EQ(p.t.editor->redoStack().size(), 1);
}

TEST(EditorInspectorViewTest, ImportResultIsDroppedWhenThePanelIsGone) {
    Panel p;
    const QString good = p.dir.filePath("good.json");
    writeBytes(good, R"({"style": {"padding": 7}})");
    const StylePreset old = p.t.editor->project().style;
    const qsizetype steps = p.t.undoSteps();
    p.files.answer = good;
    p.view->importButton()->click();
    // Ends the view straight after the click, before the test has given the event loop a turn to
    // deliver a result.
    p.view.reset();
    // With the view gone there is no importing flag to wait on, so a late result is given a fixed
    // time to turn up.
    editor_fixtures::spin(300);
    EXPECT_EQ(p.t.editor->project().style, old);
    EXPECT_EQ(p.t.undoSteps(), steps);
}

}  // namespace
}  // namespace quillorbit
