// Every command of the palette, the actions menu and the toolbar, run in the editor window: a
// command that changes the project takes exactly one undo step, which the toolbar's Undo takes
// back to the byte (the document's encoded JSON and the caption and key files), and Redo
// brings back to the byte; a command that changes nothing of the project takes none.
#include "EditorWindowHarness.h"
#include "FakeSpeech.h"

#include "editor/EditorVM.h"
#include "editor/PreviewFrameComposer.h"
#include "editor/PreviewFrameLookups.h"
#include "export/ExportFrameAssembler.h"
#include "export/ExportTracks.h"
#include "processing/render/VideoRenderer.h"
#include "ui/commands/CommandPalette.h"
#include "ui/commands/CommandRowButton.h"
#include "ui/commands/CommandTable.h"
#include "ui/commands/EditorActionRegistry.h"
#include "ui/commands/ShortcutSettingsSheet.h"
#include "ui/editorwindow/EditorActionsMenu.h"
#include "ui/editorwindow/EditorToolbar.h"
#include "ui/editorwindow/ExportSheet.h"
#include "ui/editorwindow/FullPreviewSheet.h"
#include "ui/editorwindow/PreviewArea.h"
#include "ui/editorwindow/VideoPreviewView.h"
#include "ui/tools/CaptionEditorView.h"

#include <QAbstractButton>
#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

// The state a command may change: the document as saved, and the side files it owns.
struct State {
    QByteArray document;
    QByteArray files;
    bool operator==(const State&) const = default;
};

// One command: how to run it in the window, what to set up first (taking its own steps), the
// file the panels answer with, and whether it changes the project.
struct Row {
    Row(QString name, std::function<void()> run = {}, bool changes = true,
        std::function<void()> prepare = {}, std::optional<QString> panelAnswer = std::nullopt)
        : name(std::move(name)),
          run(std::move(run)),
          changes(changes),
          prepare(std::move(prepare)),
          panelAnswer(std::move(panelAnswer)) {}

    QString name;
    std::function<void()> run;
    bool changes;
    std::function<void()> prepare;
    std::optional<QString> panelAnswer;
};

class CommandUndoTable : public ::testing::Test {
  protected:
    // With `realPreview`, the preview composes real frames.
    explicit CommandUndoTable(bool realPreview = false) : h(options(recognizer, realPreview)) {}

    static WindowHarness::Options options(std::shared_ptr<FakeRecognizer> recognizer,
                                          bool realPreview) {
        WindowHarness::Options o;
        o.realPreview = realPreview;
        o.configure = [](RecordingProject& p) {
            JsonFile::write(p.videoFileURL.toLocalFile(), "movie");
            p.webcamFileURL = QUrl::fromLocalFile(p.videoFileURL.toLocalFile() + ".cam.mov");
            writeCaptions(p.captionsFileURL->toLocalFile(),
                          {caption(0.5, 1.5, QStringLiteral("Um, hello there.")),
                           caption(2, 3, QStringLiteral("Uh."))});
            StylePreset& s = p.style;
            s.micNoiseReductionEnabled = false;
            s.micNoiseGateThreshold = -50;
            s.clickSoundEnabled = false;
            s.keyboardSoundEnabled = false;
            s.showKeyboardShortcuts = false;
            p.showKeyboardShortcuts = false;
            s.shortcutBadgeShowSingleKeys = true;
            s.hideStaticCursor = false;
            s.watermarkEnabled = false;
        };
        o.services = [recognizer](EditorServices& s) {
            s.transcriptionEngine = transcriptionEngineOver(recognizer);
        };
        return o;
    }

    std::shared_ptr<FakeRecognizer> recognizer = std::make_shared<FakeRecognizer>();
    WindowHarness h;
    QTemporaryDir out;

    State state(bool withStamp = true) {
        QJsonObject document = h.editor().project().toJson();
        if (!withStamp) {
            document.remove(QStringLiteral("modifiedAt"));
        }
        QByteArray files;
        for (const char* name :
             {"captions.json", "captions.srt", "captions.vtt", "key_events.json"}) {
            QFile file(h.folder->path(name));
            files +=
                name +
                (file.open(QIODevice::ReadOnly) ? ":" + file.readAll() : QByteArray(" missing")) +
                "\n";
        }
        return {QJsonDocument(document).toJson(), files};
    }

    void closeSheets() {
        for (QDialog* sheet : std::initializer_list<QDialog*>{
                 h.window->exportSheet(), h.window->captionEditor(), h.window->commandPalette(),
                 h.window->shortcutSettings(), h.window->fullPreview()}) {
            if (sheet) {
                sheet->close();
            }
        }
        settle();
    }

    QToolButton* toolbarButton(const char* help) {
        return h.window->toolbar()->iconButton(QString::fromUtf8(help));
    }

    void clickUndo() {
        ASSERT_TRUE(toolbarButton("Undo")->isEnabled());
        toolbarButton("Undo")->click();
    }

    // Runs every row from the state the previous one left and checks its steps.
    void check(const QList<Row>& rows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name.toStdString());
            if (row.prepare) {
                row.prepare();
            }
            h.panel->answer = row.panelAnswer;
            const qsizetype steps = h.editor().undoStack().size();
            const State before = state();
            const State unstamped = state(false);
            row.run();
            closeSheets();
            if (!row.changes) {
                EXPECT_EQ(h.editor().undoStack().size(), steps);
                EXPECT_EQ(state(false), unstamped);  // saving may stamp the document
                continue;
            }
            ASSERT_EQ(h.editor().undoStack().size(), steps + 1);
            const State after = state();
            EXPECT_NE(after, before);
            clickUndo();
            EXPECT_EQ(h.editor().undoStack().size(), steps);
            EXPECT_EQ(state().document, before.document);
            EXPECT_EQ(state().files, before.files);
            toolbarButton("Redo")->click();
            EXPECT_EQ(state(), after);
            clickUndo();
            EXPECT_EQ(state(), before);
        }
    }

    // Runs a palette row through the palette the window shows.
    std::function<void()> palette(const QString& title) {
        return [this, title] {
            h.window->showCommandPalette();
            CommandPalette* sheet = h.window->commandPalette();
            ASSERT_TRUE(sheet);
            const QList<CommandRowButton*> rows = sheet->shownRows();
            const auto it = std::find_if(rows.cbegin(), rows.cend(),
                                         [&](CommandRowButton* r) { return r->title() == title; });
            ASSERT_NE(it, rows.cend()) << title.toStdString();
            (*it)->click();
            settle();
        };
    }

    std::function<void()> menu(const QString& title) {
        return [this, title] {
            QAction* action = h.window->toolbar()->actionsMenu()->action(title);
            ASSERT_TRUE(action) << title.toStdString();
            ASSERT_TRUE(action->isEnabled()) << title.toStdString();
            action->trigger();
            settle();
        };
    }

    // Starts a transcription with `start`, then lets the recogniser hear one word.
    std::function<void()> transcribed(std::function<void()> start) {
        return [this, start] {
            recognizer->handler = nullptr;
            start();
            ASSERT_TRUE(waitFor([&] { return static_cast<bool>(recognizer->handler); }));
            recognizer->hearHello();
            ASSERT_TRUE(waitFor([&] { return !h.editor().isGeneratingCaptions(); }));
        };
    }

    QString media(const char* name) { return h.folder->path(QString::fromUtf8(name)); }
    QString outside(const char* name) { return out.filePath(QString::fromUtf8(name)); }

    void showSingleKeysOff() {
        h.editor().changeProject(
            [](RecordingProject& p) { p.style.shortcutBadgeShowSingleKeys = false; });
    }
    void hideStaticCursorOn() {
        h.editor().changeProject([](RecordingProject& p) { p.style.hideStaticCursor = true; });
    }
};

TEST_F(CommandUndoTable, EveryPaletteCommand) {
    QList<Row> rows;
    for (const char* look : {"Studio", "Product", "Creator", "Course", "Minimal", "Social", "Crisp",
                             "Graphite", "Ocean"}) {
        rows.append(Row(QStringLiteral("Apply %1 Look").arg(look)));
    }
    for (const char* tool :
         {"Timeline Tool", "Cut Tool", "Segment Effects Tool", "Speed Tool", "Manual Zoom Tool"}) {
        rows.append(Row(tool, {}, false));
    }
    rows += QList<Row>{
        {"Add Zoom Here"},
        {"Speed Up Typing"},
        {"Regenerate Auto Zooms"},
        {"Apply Smart Finish"},
        {"Add Quiet Segment"},
        {"Generate Captions", transcribed(palette("Generate Captions"))},
        {"Edit Transcript", {}, false},
        {"Clean Filler Words"},
        {"Cut Filler Pauses"},
        {"Generate Chapters"},
        {"Layout: Overlay"},
        {"Layout: Camera"},
        {"Layout: Screen"},
        {"Layout: Split"},
        {"Add Blur Mask"},
        {"Add Highlight"},
        {"Add Spotlight"},
        {"Add Text Callout"},
        {"Add Intro/Outro Cards"},
        {"Add Section Card"},
        {"Enable Watermark"},
        {"Add Music", {}, true, {}, media("song.mp3")},
        {"Enable Mic Cleanup"},
        {"Reduce Mic Noise"},
        {"Enable Click Sounds"},
        {"Enable Key Sounds"},
        {"Show Keyboard Badges"},
        {"Hide Plain Keys"},
        {"Show Plain Keys", {}, true, [this] { showSingleKeysOff(); }},
        {"Hide Static Cursor"},
        {"Keep Cursor Visible", {}, true, [this] { hideStaticCursorOn(); }},
        {"Save Current Frame", {}, false, {}, outside("frame.png")},
        {"Extract Raw Assets", {}, false, {}, out.path()},
        {"Export", {}, false},
        {"Save Project", {}, false},
    };
    for (Row& row : rows) {
        if (!row.run) {
            row.run = palette(row.name);
        }
    }
    ASSERT_EQ(rows.size(), 49);
    check(rows);
}

TEST_F(CommandUndoTable, EveryActionsMenuRowAndToolbarControl) {
    h.editor().setSelectedRangeStart(2);
    h.editor().setSelectedRangeEnd(4);
    EditorToolbar* toolbar = h.window->toolbar();
    const auto click = [](QAbstractButton* button) {
        return [button] {
            ASSERT_TRUE(button && button->isEnabled());
            button->click();
            settle();
        };
    };
    QList<Row> rows = {
        {"Smart Finish"},
        {"Add Zoom"},
        {"Cut Selection"},
        {"Hide Cursor in Selection"},
        {"Quiet Segment"},
        {"Speed Up Typing"},
        {"Generate Captions", transcribed(menu("Generate Captions"))},
        {"Edit Transcript", {}, false},
        {"Add Music", {}, true, {}, media("song.mp3")},
        {"Remove Music",
         {},
         true,
         [this] { h.editor().setBackgroundMusic(QUrl::fromLocalFile(media("song.mp3"))); }},
        {"Blur"},
        {"Highlight"},
        {"Spotlight"},
        {"Text Callout"},
        {"Copy Current Frame", {}, false},
        {"Save Current Frame", {}, false, {}, outside("menu-frame.png")},
        {"Extract Raw Assets", {}, false, {}, out.path()},
        {"Save Project", {}, false},
        {"Export", {}, false},
    };
    for (Row& row : rows) {
        if (!row.run) {
            row.run = menu(row.name);
        }
    }
    rows += QList<Row>{
        {"toolbar: Command menu", click(toolbarButton("Command menu")), false},
        {"toolbar: Keyboard shortcuts", click(toolbarButton("Keyboard shortcuts")), false},
        {"toolbar: Open full preview", click(toolbarButton("Open full preview")), false},
        {"toolbar: Delete selected timeline item",
         click(toolbarButton("Delete selected timeline item")), true,
         [this] { h.editor().addOverlay(OverlayType::blur, 1); }},
        {"toolbar: Smart Finish", click(toolbar->smartFinishButton())},
        {"toolbar: Export", click(toolbar->exportButton()), false},
    };
    for (QAbstractButton* tool : toolbar->toolPicker()->findChildren<QAbstractButton*>()) {
        rows.append(Row("toolbar: tool " + tool->text(), click(tool), false));
    }
    ASSERT_EQ(rows.size(), 19 + 6 + 5);
    check(rows);
}

// Every command that changes the picture, and its undo: the preview then shows, and Copy
// Current Frame copies, the frame the export composes at the playhead from the document and its
// side files as they are then. The preview composes real frames here, and the frame at the
// playhead is composed (and kept by the preview) before each command.
class CommandPictureTable : public CommandUndoTable {
  protected:
    // On the preview's frame grid; a caption, key badges, a press's animation and an
    // automatic zoom show there.
    static constexpr double kTime = 2.5;

    CommandPictureTable() : CommandUndoTable(true) {}

    void SetUp() override {
        h.editor().seek(kTime);
        h.editor().setSelectedRangeStart(2);
        h.editor().setSelectedRangeEnd(4);
    }

    // The frame at `t` as an export of the document as it is now composes it, in the preview's
    // simplified style.
    QImage exportedFrame(double t) {
        const EditorVM& e = h.editor();
        ExportProfile profile;
        profile.width = PreviewFrameComposer::kWidth;
        profile.height = PreviewFrameComposer::kHeight;
        profile.fps = static_cast<qint64>(previewFrameRate(e.previewRenderMode()));
        const ExportFrameAssembler assembler(
            ExportTracks::prepare(e.project(), profile, e.duration(), nullptr));
        const ExportFrameAssembler::Frame frame = assembler.assemble(t, t, QImage(), std::nullopt);
        QImage image(profile.width, profile.height, QImage::Format_ARGB32_Premultiplied);
        VideoRenderer().renderFrame(
            frame.inputs,
            PreviewFrameLookups::previewStyleConfig(frame.style, e.previewRenderMode()), image);
        return image;
    }

    // The preview shows, and Copy Current Frame copies, the exported frame at the playhead `t`.
    void expectExportedFrame(const char* when, double t = kTime) {
        SCOPED_TRACE(when);
        const QImage expected = exportedFrame(t);
        VideoPreviewView* view = h.window->previewArea()->preview();
        ASSERT_TRUE(view);
        EXPECT_TRUE(waitFor([&] {
            return view->imageIsExact() && view->imageTime() == t && view->image() == expected;
        })) << "the preview shows another picture";
        h.pasteboard->content = {};
        ASSERT_TRUE(h.window->actions().trigger(QStringLiteral("frame.copy")));
        EXPECT_TRUE(h.pasteboard->content.image == expected) << "Copy Current Frame";
    }

    void checkPictures(const QList<Row>& rows) {
        expectExportedFrame("at the start");
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name.toStdString());
            const qsizetype start = h.editor().undoStack().size();
            if (row.prepare) {
                row.prepare();
                expectExportedFrame("before the command");
            }
            h.panel->answer = row.panelAnswer;
            row.run();
            closeSheets();
            expectExportedFrame("after the command");
            // A move or a trim takes no step of its own: its undo is the range's.
            const qsizetype steps = h.editor().undoStack().size();
            clickUndo();
            EXPECT_EQ(h.editor().undoStack().size(), steps - 1);
            expectExportedFrame("after its undo");
            // The next row starts from the same document.
            if (h.editor().undoStack().size() > start) {
                while (h.editor().undoStack().size() > start) {
                    clickUndo();
                }
                expectExportedFrame("with its preparation undone");
            }
        }
    }

    std::function<void()> key(const char* action) {
        return [this, action] {
            ASSERT_TRUE(h.window->actions().trigger(QString::fromUtf8(action))) << action;
            settle();
        };
    }
    // A range without cursor from `start` to `end`, selected.
    std::function<void()> hiddenCursor(double start, double end) {
        return [this, start, end] { h.editor().hideCursorRegion(start, end); };
    }
};

TEST_F(CommandPictureTable, ThePreviewAndTheCopiedFrameAreTheExportsAfterEveryCommandAndUndo) {
    QList<Row> rows;
    for (const char* look : {"Studio", "Product", "Creator", "Course", "Minimal", "Social", "Crisp",
                             "Graphite", "Ocean"}) {
        rows.append(Row(QStringLiteral("Apply %1 Look").arg(look)));
    }
    rows += QList<Row>{
        {"Add Zoom Here"},
        {"Speed Up Typing"},
        {"Regenerate Auto Zooms"},
        {"Apply Smart Finish"},
        {"Add Quiet Segment"},
        {"Generate Captions", transcribed(palette("Generate Captions"))},
        {"Clean Filler Words"},
        {"Cut Filler Pauses"},
        {"Layout: Overlay"},
        {"Layout: Camera"},
        {"Layout: Screen"},
        {"Layout: Split"},
        {"Add Blur Mask"},
        {"Add Highlight"},
        {"Add Spotlight"},
        {"Add Text Callout"},
        {"Add Intro/Outro Cards"},
        {"Add Section Card"},
        {"Enable Watermark"},
        {"Show Keyboard Badges"},
        {"Hide Plain Keys",
         {},
         true,
         [this] {
             h.editor().changeProject([](RecordingProject& p) { p.showKeyboardShortcuts = true; });
         }},
        {"Hide Static Cursor"},
        {"Keep Cursor Visible", {}, true, [this] { hideStaticCursorOn(); }},
    };
    for (Row& row : rows) {
        if (!row.run) {
            row.run = palette(row.name);
        }
    }
    rows += QList<Row>{
        {"Cut Selection", menu("Cut Selection")},
        {"Hide Cursor in Selection", menu("Hide Cursor in Selection")},
        {"Delete a range without cursor", key("selection.delete"), true, hiddenCursor(2, 3)},
        {"Move a range without cursor", key("selection.moveRight"), true, hiddenCursor(2.5, 3)},
        {"Shorten a range without cursor", key("selection.shortenEnd"), true,
         hiddenCursor(2, 2.55)},
        {"Delete an overlay", key("selection.delete"), true,
         [this] { h.editor().addOverlay(OverlayType::highlight, kTime - 0.5); }},
    };
    checkPictures(rows);
}

// Between two times of the preview's frame grid (24 a second here), the pictures are read at the
// nearest grid time but everything else is looked up at the playhead itself, as the export does
// at its own frame times: near the ends of a range without cursor and of a section card, both
// off the grid, the preview shows and Copy Current Frame copies the frame at the playhead, not
// the one at the grid time.
// The same fixture as a suite of its own, run in a process of its own beside the table's.
class CommandPictureBetweenGridTimes : public CommandPictureTable {};

TEST_F(CommandPictureBetweenGridTimes,
       BetweenGridTimesThePreviewAndTheCopiedFrameAreTheExportsAtThePlayhead) {
    h.editor().hideCursorRegion(3.01, 5.01);
    h.editor().addTitleCard(TitleCardKind::section, 7.01);  // to 9.01
    // Each just past an end, with the nearest grid time (3, 5, 7 and 9 s) on the other side.
    for (const double t : {3.015, 5.015, 7.015, 9.015}) {
        SCOPED_TRACE(t);
        const double grid = PreviewFrameLookups::gridTime(t, h.editor().previewRenderMode());
        ASSERT_NE(grid, t);
        ASSERT_NE(exportedFrame(grid), exportedFrame(t)) << "the grid time's frame is another";
        h.editor().seek(t);
        expectExportedFrame("at the playhead", t);
    }
}

// The two tables above walk every action of the registry that the palette or the menu offers;
// the rest are the window's keys (walked by the key tests).
TEST_F(CommandUndoTable, EveryRegisteredActionIsInTheTablesOrOnAKey) {
    EditorActionRegistry& actions = h.window->actions();
    QSet<QString> offered;
    for (const CommandSection& section : CommandTable::sections(actions)) {
        for (const CommandItem& item : section.items) {
            EXPECT_TRUE(actions.find(item.actionId)) << item.actionId.toStdString();
            offered.insert(item.actionId);
        }
    }
    for (const QString& id : h.window->toolbar()->actionsMenu()->actionIds()) {
        offered.insert(id);
    }
    QStringList keysOnly;
    for (const QString& id : actions.ids()) {
        if (!offered.contains(id)) {
            EXPECT_FALSE(actions.find(id)->shortcuts.isEmpty()) << id.toStdString();
            keysOnly << id;
        }
    }
    EXPECT_EQ(keysOnly,
              (QStringList{"view.fullPreview", "selection.delete", "selection.clear",
                           "selection.moveLeft", "selection.moveRight", "selection.moveUp",
                           "selection.moveDown", "selection.shortenEnd", "selection.lengthenEnd"}));
}

// Failures that no command returns reach the window's status line.
TEST(CommandFailures, ReachTheStatusLine) {
    WindowHarness h(WindowHarness::Options::unwritableDocument());
    h.window->showCommandPalette();
    for (CommandRowButton* row : h.window->commandPalette()->shownRows()) {
        if (row->title() == "Save Project") {
            row->click();
        }
    }
    ASSERT_TRUE(h.status());
    EXPECT_TRUE(h.status()->startsWith("Save failed: ")) << h.status()->toStdString();

    h.editor().removeKeyEvent(h.editor().recordedKeyEvents().first().id);
    EXPECT_TRUE(h.status()->startsWith("Key presses could not be saved: "))
        << h.status()->toStdString();
}

}  // namespace
