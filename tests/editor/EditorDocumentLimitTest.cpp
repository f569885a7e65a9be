// The document's size limit in the editor: a change after which the saved document would be
// larger than its reader accepts is refused whole, whatever made it (a setting, typing, an
// operation, a tool's commit, a drag); a change that fits is saved and read back. (What a change
// of a large document costs beside one encoding of it is measured by bench_editor_change.)
#include "EditorFixtures.h"

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

using namespace editor_fixtures;

// The document as saveProject writes it.
QByteArray savedBytes(const RecordingProject& project) {
    RecordingProject copy = project;
    copy.sanitizeForUse();
    return QJsonDocument(copy.toJson()).toJson(QJsonDocument::Compact);
}

// The document's content: everything but the save stamp.
QJsonObject content(const RecordingProject& project) {
    QJsonObject o = project.toJson();
    o.remove(QStringLiteral("modifiedAt"));
    return o;
}

struct LimitFixture : ::testing::Test {
    std::unique_ptr<ProjectFolder> folder = ProjectFolder::make();
    std::unique_ptr<EditorVM> editor = openSynchronously(folder->project, folder->services());
    QStringList problems;

    void SetUp() override {
        QObject::connect(editor.get(), &EditorVM::problemReported,
                         [this](const QString& message) { problems << message; });
    }
    // Speaker notes that leave `room` bytes under the limit in the saved document.
    void fillLeaving(qint64 room) {
        editor->changeProject([](RecordingProject& p) { p.speakerNotes = QStringLiteral("n"); });
        const qint64 size = savedBytes(editor->project()).size();
        editor->changeProject([&](RecordingProject& p) {
            p.speakerNotes =
                QString(1 + RecordingProject::kMaxFileBytes - room - size, QLatin1Char('n'));
        });
        ASSERT_EQ(savedBytes(editor->project()).size(), RecordingProject::kMaxFileBytes - room);
    }
    void appendToNotes(int characters, bool newStep = true) {
        editor->changeProject(
            [&](RecordingProject& p) { p.speakerNotes->append(QString(characters, 'n')); },
            newStep);
    }
    OverlayElement textOverlay() const { return editor->overlays().first(); }
};

TEST_F(LimitFixture, AChangeOverTheLimitIsRefusedWholeAndOneThatFitsIsSaved) {
    editor->addOverlay(OverlayType::text, 1);
    editor->addChapter(2);
    fillLeaving(1);
    // A future to keep: the redo stack holds a step.
    editor->changeProject([](RecordingProject& p) { p.title = QStringLiteral("F"); });
    editor->undo();
    ASSERT_EQ(editor->redoStack().size(), 1);
    editor->saveProject();
    const QString document = folder->documentPath();
    const QByteArray onDisk = [&] {
        QFile file(document);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_FALSE(onDisk.isEmpty());

    const auto longer = [](QString text) { return text + QStringLiteral("xx"); };
    const struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"a setting", [&] { appendToNotes(2); }},
        {"a typed key joining the step before", [&] { appendToNotes(2, false); }},
        {"an operation's step", [&] { editor->addChapter(3); }},
        {"an update without a step",
         [&] {
             ChapterMarker chapter = editor->project().chapterMarkers->first();
             chapter.title = longer(chapter.title);
             editor->updateChapter(chapter);
         }},
        {"a tool's commit",
         [&] {
             editor->asOneStep([&] {
                 OverlayElement overlay = textOverlay();
                 overlay.text = longer(overlay.text);
                 editor->updateOverlay(overlay);
             });
         }},
        {"a drag",
         [&] {
             editor->beginInteractiveEdit();
             OverlayElement overlay = textOverlay();
             overlay.text = longer(overlay.text);
             editor->updateOverlay(overlay);
             editor->endInteractiveEdit();
         }},
    };
    const QJsonObject before = content(editor->project());
    const qsizetype steps = editor->undoStack().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        problems.clear();
        c.change();
        EXPECT_TRUE(content(editor->project()) == before);
        EXPECT_EQ(editor->undoStack().size(), steps);
        EXPECT_EQ(editor->redoStack().size(), 1);
        EXPECT_EQ(problems, QStringList{"The change was not made: the project would be larger "
                                        "than 5 MB, the most a project document can hold."});
        QFile file(document);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == onDisk);
    }

    // The last byte of room is taken, saved and read again.
    problems.clear();
    appendToNotes(1);
    EXPECT_TRUE(problems.isEmpty());
    EXPECT_EQ(editor->undoStack().size(), steps + 1);
    editor->saveProject();
    EXPECT_EQ(QFileInfo(document).size(), RecordingProject::kMaxFileBytes);
    EXPECT_EQ(RecordingProject::readFile(document).speakerNotes, editor->project().speakerNotes);
}

TEST_F(LimitFixture, ARefusedLookLeavesTheCursorAsItWas) {
    ASSERT_NE(editor->project().style.cursorStyle, CursorMovementStyle::slow);
    const QList<CursorFrame> smoothed = editor->smoothedCursor();
    ASSERT_FALSE(smoothed.isEmpty());
    fillLeaving(0);
    problems.clear();
    editor->applyLookPreset(EditorLookPreset::studio);  // moves the cursor slowly
    ASSERT_EQ(problems, QStringList{EditorVM::tooLargeChangeMessage()});
    EXPECT_NE(editor->project().style.cursorStyle, CursorMovementStyle::slow);
    EXPECT_EQ(editor->smoothedCursor(), smoothed);
}

}  // namespace
}  // namespace quillorbit
