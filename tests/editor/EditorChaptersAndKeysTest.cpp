/*
 * Checks chapter markers first as pure rules (generation from captions, generation at intervals,
 * time text), then through an open editor, and finally the removal of recorded key presses. The
 * editor tests share a fixture that makes a project folder and opens an editor on it; edits go
 * through the editor, and results are read from its project, its undo and redo stacks and the
 * files on disk. Key presses are loaded when an editor opens, so a test that writes its own key
 * file has to open a new editor afterwards. The last test breaks the disk before a removal and
 * compares everything with copies taken beforehand.
 */
#include "EditorFixtures.h"

#include "editor/ChapterRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace quillorbit {
namespace {

using namespace editor_fixtures;

QList<double> timesOf(const QList<ChapterMarker>& chapters) {
    QList<double> times;
    for (const auto& c : chapters) {
        times.append(c.time);
    }
    return times;
}

// Captions are given out of order and are taken by time. One starts a chapter only when it is far
// enough from the last chapter kept: 27 is 25 s after 2 and counts, 51 is 24 s after 27 and does
// not, 52.5 is 25.5 s after 27 and does.
TEST(ChapterRulesTest, FromCaptions) {
    const QString long55(55, QLatin1Char('x'));
    const QString exact54(54, QLatin1Char('y'));
    const auto chapters = ChapterRules::generated(
        {caption(27, 28, exact54), caption(2, 3, "Intro\npart"), caption(10, 11, "skipped"),
         caption(51, 52, "only 24 s later"), caption(52.5, 53, long55), caption(90, 91, "   "),
         caption(200, 201, "beyond the end")},
        120);
    EXPECT_EQ(timesOf(chapters), (QList<double>{2, 27, 52.5, 90, 120}));  // clamped into 0...D
    // A line break inside a caption becomes a space, since the exported file gives each chapter
    // one line.
    EXPECT_EQ(chapters[0].title, "Intro part");
    EXPECT_EQ(chapters[1].title, exact54);
    // 54 characters is the longest title kept whole. At 55 the text is cut to 51 and three dots
    // are added, which makes 54 again.
    EXPECT_EQ(chapters[2].title, QString(51, QLatin1Char('x')) + "...");
    // A blank caption still makes a chapter, named by its position in the result (fourth here),
    // not by its place among the captions.
    EXPECT_EQ(chapters[3].title, "Chapter 4");
    EXPECT_EQ(ChapterRules::generated({caption(1, 2, " ")}, 10)[0].title, "Chapter 1");
}

// The steps of 25, 20 and 45 s fit a quarter of the duration held between 20 and 45 s. No chapter
// is put at the very end: 60 s gives 0, 20 and 40. A zero duration gives an empty list, so the
// title check below has to be skipped for it.
TEST(ChapterRulesTest, ByIntervalWithoutCaptions) {
    const struct {
        double duration;
        QList<double> times;
    } cases[] = {
        {100, {0, 25, 50, 75}},
        {60, {0, 20, 40}},
        {300, {0, 45, 90, 135, 180, 225, 270}},
        {0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        const auto chapters = ChapterRules::generated({}, c.duration);
        EXPECT_EQ(timesOf(chapters), c.times);
        if (!chapters.isEmpty()) {
            EXPECT_EQ(chapters.last().title, ChapterRules::defaultTitle(chapters.size()));
        }
    }
}

// Seconds are cut off, not rounded, so 3599.99 stays 59:59 and does not tip over into the hour
// form, which begins at 3600. Example: 7384 = 2 × 3600 + 3 × 60 + 4. Negative and NaN times read
// as zero.
TEST(ChapterRulesTest, TimesOfTheChaptersFile) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},
        {65.9, "1:05"},
        {3599.99, "59:59"},
        {3600, "1:00:00"},
        {7384, "2:03:04"},
        {-4, "0:00"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00"},
        {1e300, "2562047788015215:30:07"},  // saturates at the largest whole number
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChapterRules::formatChapterTime(c.seconds), c.text) << c.seconds;
    }
}

// The folder is declared before the editor because members are initialised in that order and the
// editor is opened from the folder's project.
struct ChaptersFixture : ::testing::Test {
    std::unique_ptr<ProjectFolder> folder = ProjectFolder::make(FolderLayout::recordings);
    std::unique_ptr<EditorVM> editor = openSynchronously(folder->project, folder->services());
};

TEST_F(ChaptersFixture, EditingAndTheFile) {
    editor->addChapter(130);
    editor->addChapter(-5);
    editor->addChapter(std::numeric_limits<double>::quiet_NaN());
    const auto& added = *editor->project().chapterMarkers;
    // The recording is 10 s long: 130 is pulled back to 10, -5 is raised to 0, and NaN also lands
    // on 10. Titles are numbered in the order of adding, so the chapter at 0, added second, is
    // "Chapter 2" although it sorts first.
    EXPECT_EQ(timesOf(added), (QList<double>{0, 10, 10}));
    EXPECT_EQ(added[0].title, "Chapter 2");
    EXPECT_EQ(added[1].title, "Chapter 1");
    EXPECT_EQ(editor->undoStack().size(), 3);  // one step per chapter added

    // A copy is edited, so the project changes only through updateChapter. The blank title is
    // stored as an empty one.
    ChapterMarker edited = added[1];
    edited.time = 3;
    edited.title = "   ";
    editor->updateChapter(edited);
    EXPECT_EQ(editor->project().chapterMarkers->at(1).title, "");
    editor->removeChapter(added[2].id);
    // An id that no chapter has is ignored: only the removal before it shortens the list.
    editor->removeChapter(QUuid::createUuid());
    ASSERT_EQ(editor->project().chapterMarkers->size(), 2);

    const QString path = folder->dir.filePath("chapters.txt");
    editor->exportChapters(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Lines are joined by a line break with none after the last. An empty title still leaves the
    // space that follows the time.
    EXPECT_EQ(file.readAll(), "0:00 Chapter 2\n0:03 ");
    // The rules sort by time themselves, so the caller's order does not matter. 3725.9 s is 1 h, 2
    // min and 5 s with the fraction dropped.
    EXPECT_EQ(ChapterRules::fileContent(
                  {{QUuid::createUuid(), 3725.9, "Late"}, {QUuid::createUuid(), 59, "Early"}}),
              "0:59 Early\n1:02:05 Late");

    // Generation replaces them all and counts.
    const qint64 revision = editor->renderRevision();
    // The two captions are only 1.5 s apart, too close for a second chapter, so the count is 1 and
    // the two chapters edited above are gone.
    EXPECT_EQ(editor->generateChaptersFromTranscript(), 1);  // captions at 0.5 and 2 s
    EXPECT_EQ(editor->renderRevision(), revision + 1);
    EXPECT_EQ(editor->project().chapterMarkers->at(0).title, "Hello");

    RecordingProject bare = editor->project();
    // The list is present but empty, which exports as an empty file and must replace the earlier
    // contents.
    bare.chapterMarkers = QList<ChapterMarker>();
    editor->changeProject([&](RecordingProject& d) { d = bare; });
    editor->exportChapters(path);
    // Closing and opening again makes the read start at the beginning of the newly exported file.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "");
    // Export does not create missing folders; it throws.
    EXPECT_THROW(editor->exportChapters(folder->dir.filePath("no/such/chapters.txt")), Error);
}

TEST_F(ChaptersFixture, KeyRemovalRewritesOrDeletesTheFile) {
    QList<KeyPressEvent> keys;
    for (int i = 0; i < 5; ++i) {
        KeyPressEvent shortcut = key(5 + i * 0.5, QStringLiteral("s"));
        shortcut.displayString = QStringLiteral("⌘S");
        keys.append(shortcut);
    }
    KeyPressEvent other = key(8, QStringLiteral("x"));
    // Removal by badge matches the displayed string, not the key, so this press has to go together
    // with the five others.
    other.displayString = QStringLiteral("⌘S");  // another key, the same badge
    keys.append(other);
    keys.append(key(1, QStringLiteral("a")));
    const QString file = folder->path("key_events.json");
    KeyPressEvent::writeFile(file, keys);
    editor = openSynchronously(folder->project, folder->services());
    ASSERT_EQ(editor->recordedKeyEvents().size(), 7);

    // The press at 1 s was written last but is the first in the list after loading. That is why
    // removing it leaves the six presses that share the badge.
    const QUuid first = editor->recordedKeyEvents().first().id;
    editor->removeKeyEvent(QUuid::createUuid());
    EXPECT_EQ(KeyPressEvent::readFile(file).size(), 7);
    const QDateTime stamp = editor->project().modifiedAt;
    editor->removeKeyEvent(first);
    EXPECT_EQ(KeyPressEvent::readFile(file), editor->recordedKeyEvents());
    EXPECT_EQ(editor->recordedKeyEvents().size(), 6);
    EXPECT_GT(editor->project().modifiedAt, stamp);
    // The document is saved with the file it names.
    const auto saved = [&] { return RecordingProject::readFile(folder->documentPath()); };
    EXPECT_EQ(saved().keyEventsFileURL, std::optional(QUrl::fromLocalFile(file)));

    EXPECT_EQ(editor->removeKeyEvents("nothing"), 0);
    // Taking the last presses deletes the key file and clears its URL, instead of leaving an empty
    // file behind.
    EXPECT_EQ(editor->removeKeyEvents("⌘S"), 6);
    EXPECT_TRUE(editor->recordedKeyEvents().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(editor->project().keyEventsFileURL.has_value());
    EXPECT_FALSE(saved().keyEventsFileURL.has_value());  // no longer naming the deleted file
    ASSERT_EQ(editor->undoStack().size(), 2);            // one step per removal that found a press

    // Undo puts the presses and their file back as they were.
    editor->undo();
    EXPECT_EQ(editor->recordedKeyEvents().size(), 6);
    EXPECT_EQ(KeyPressEvent::readFile(file), editor->recordedKeyEvents());
    EXPECT_TRUE(editor->project().keyEventsFileURL.has_value());
    editor->redo();
    EXPECT_FALSE(QFileInfo::exists(file));

    // A project without a key-events file: the list shortens, nothing is written.
    RecordingProject p = folder->project;
    // The file has to exist again for the new editor to load seven presses. Only then is the URL
    // cleared, which leaves an editor with presses in memory and no file of its own to rewrite.
    KeyPressEvent::writeFile(file, keys);
    editor = openSynchronously(p, folder->services());
    p = editor->project();
    p.keyEventsFileURL.reset();
    editor->changeProject([&](RecordingProject& d) { d = p; });
    const qint64 revision = editor->renderRevision();
    editor->removeKeyEvents("⌘S");
    EXPECT_EQ(editor->recordedKeyEvents().size(), 1);
    EXPECT_EQ(editor->renderRevision(), revision + 1);
    // The file on disk still holds all seven, because the project no longer names it.
    EXPECT_EQ(KeyPressEvent::readFile(file).size(), 7);
}

// A removal whose key-events file or document cannot be written changes nothing: the presses,
// the file, the document and the history stay as they were, and the failure is reported.
TEST_F(ChaptersFixture, AFailedKeyWriteChangesNothingAndIsReported) {
    // The first case takes away the folder that holds the key file. The second puts a directory
    // where the document belongs, so the key file can be written but the document cannot, and the
    // key file must end up with its former bytes. The two cases also cover both ways of removing:
    // by id and by badge.
    const struct {
        const char* name;
        std::function<void(const ProjectFolder&)> breakWriting;
        bool removeAllMatching;
    } cases[] = {
        {"media folder gone",
         [](const ProjectFolder& f) { QDir(f.path(QString())).removeRecursively(); }, false},
        {"document unwritable",
         [](const ProjectFolder& f) { ASSERT_TRUE(QDir().mkdir(f.documentPath())); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new folder and editor, since the one before left its folder broken.
        folder = ProjectFolder::make(FolderLayout::recordings);
        editor = openSynchronously(folder->project, folder->services());
        editor->cutRegion(1, 2);
        editor->undo();  // a redo stack the failed removal must keep
        const QString file = folder->path("key_events.json");
        const auto bytesOf = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        c.breakWriting(*folder);
        // Read after the breakage, so the comparison covers the removal alone. With the folder
        // gone, both reads give empty bytes.
        const QByteArray fileBefore = bytesOf(file);
        const RecordingProject before = editor->project();
        const QList<KeyPressEvent> keys = editor->recordedKeyEvents();
        ASSERT_EQ(keys.size(), 3);
        QString reported;
        QObject::connect(editor.get(), &EditorVM::problemReported,
                         [&](const QString& message) { reported = message; });

        ::testing::internal::CaptureStdout();
        if (c.removeAllMatching) {
            // A failed removal returns 0, the same as a badge that matches nothing; the reported
            // problem tells the two apart.
            EXPECT_EQ(editor->removeKeyEvents(keys.first().displayString), 0);
        } else {
            editor->removeKeyEvent(keys.first().id);
        }
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Failed to save key events\n");
        EXPECT_TRUE(reported.startsWith("Key presses could not be saved: "))
            << reported.toStdString();
        EXPECT_EQ(editor->recordedKeyEvents(), keys);
        EXPECT_TRUE(editor->project().hasSameContent(before));
        EXPECT_EQ(editor->project().modifiedAt, before.modifiedAt);
        EXPECT_TRUE(editor->undoStack().isEmpty());
        EXPECT_EQ(editor->redoStack().size(), 1);
        EXPECT_EQ(bytesOf(file), fileBefore);
    }
}

}  // namespace
}  // namespace quillorbit
