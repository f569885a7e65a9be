// The command palette: the filter table, the quiet range, the watermark text, and every
// command running and closing the sheet over a real editor model.
#include "ui/commands/CommandPalette.h"
#include "ui/commands/CommandRowButton.h"
#include "ui/commands/CommandTable.h"
#include "ui/commands/EditorActionRegistry.h"
#include "ui/editorwindow/EditorActionSet.h"
#include "ui/editorwindow/EditorOperations.h"

#include "../editor/EditorFixtures.h"
#include "FakeFilePanel.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

using namespace quillorbit;
using namespace quillorbit::testing;
using namespace quillorbit::editor_fixtures;

namespace {

// Cancels every panel, noting which one was asked for.
struct NotingPanel : FakeFilePanel {
    // Bound to Opened::callbacks, so panel requests and window requests share one list in the
    // order they came. The list must outlive the panel.
    QStringList& notes;
    explicit NotingPanel(QStringList& notes) : notes(notes) {}
    // The note is the same whatever title or file kinds are asked for, and the empty answer is
    // what a cancelled panel gives.
    std::optional<QString> openFile(QWidget*, const QString&, const QList<FileKind>&) override {
        notes << "music";
        return std::nullopt;
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const FileKind&,
                                    const QString&) override {
        notes << "frame";
        return std::nullopt;
    }
    std::optional<QString> chooseFolder(QWidget*, const QString&) override {
        notes << "assets";
        return std::nullopt;
    }
};

// The editor's actions over a real editor model; the window's requests and the panels asked
// for are noted in `callbacks`.
struct Opened {
    // Declared before the editor and so destroyed after it: the editor works on this folder's
    // project.
    std::unique_ptr<ProjectFolder> folder = ProjectFolder::make();
    std::unique_ptr<EditorVM> editor;
    QStringList callbacks;
    // Filled in by a test before it runs a command, so that a check made afterwards can tell how
    // many zooms were added.
    qsizetype zoomsBefore = 0;
    NotingPanel panel{callbacks};
    std::unique_ptr<EditorOperations> operations;
    EditorActionRegistry actions;
    Opened() {
        editor = openSynchronously(folder->project, folder->services());
        operations = std::make_unique<EditorOperations>(*editor, panel, nullptr);
        // Makes a callback that appends `name`. It captures `this`, so an Opened has to stay where
        // it was built for as long as its actions can run.
        auto note = [this](const char* name) { return [this, name] { callbacks << name; }; };
        EditorActionSet::install(actions, *operations,
                                 {note("captions"), note("export"), note("preview"), {}});
    }
};

// Section title → item titles.
QList<std::pair<QString, QStringList>> shape(const QList<CommandSection>& sections) {
    // Reduced to plain titles, so that EXPECT_EQ compares which sections and items are left and
    // also their order.
    QList<std::pair<QString, QStringList>> out;
    for (const CommandSection& s : sections) {
        QStringList titles;
        for (const CommandItem& i : s.items) {
            titles << i.title;
        }
        out.append({s.title, titles});
    }
    return out;
}

}  // namespace

TEST(CommandPaletteTest, FilterKeepsMatchesBySectionTitleSubtitleOrKeyword) {
    Opened o;
    const auto all = CommandTable::sections(o.actions);
    qsizetype count = 0;
    for (const auto& s : all) {
        count += s.items.size();
    }
    EXPECT_EQ(count, 49);
    EXPECT_EQ(all.size(), 7);
    // A query of nothing but white space counts as no query and keeps all seven sections.
    EXPECT_EQ(CommandTable::filtered(all, QStringLiteral(" \n\t ")).size(), 7);

    using Shape = QList<std::pair<QString, QStringList>>;
    // Sections without a match are dropped and the rest keep the table's order. "  ZOOM " is
    // matched without its outer spaces and without regard to case. It finds "Apply Product Look",
    // and "look" finds "Apply Smart Finish", although neither title holds the query: those matches
    // come from an item's other texts.
    const QList<std::pair<QString, Shape>> cases = {
        {QStringLiteral("  ZOOM "),
         {{"Looks", {"Apply Product Look"}},
          {"Edit", {"Manual Zoom Tool", "Add Zoom Here", "Regenerate Auto Zooms"}}}},
        {QStringLiteral("audio"),
         {{"Edit", {"Segment Effects Tool"}},
          {"Captions", {"Generate Captions"}},
          {"Visuals", {"Add Music"}},
          {"Audio",
           {"Enable Mic Cleanup", "Reduce Mic Noise", "Enable Click Sounds",
            "Enable Key Sounds"}}}},
        {QStringLiteral("look"),
         {{"Looks",
           {"Apply Studio Look", "Apply Product Look", "Apply Creator Look", "Apply Course Look",
            "Apply Minimal Look", "Apply Social Look", "Apply Crisp Look", "Apply Graphite Look",
            "Apply Ocean Look"}},
          {"Edit", {"Apply Smart Finish"}}}},
        {QStringLiteral("no such thing"), {}},
    };
    for (const auto& [query, expected] : cases) {
        SCOPED_TRACE(query.toStdString());
        EXPECT_EQ(shape(CommandTable::filtered(all, query)), expected);
    }
}

TEST(CommandPaletteTest, QuietRangeAndWatermarkText) {
    // Without a selection the range runs five seconds from the first argument, cut at the
    // duration: from 10 it would reach 15 and stops at 12, while from 1 it ends at 6 as expected
    // below.
    EXPECT_EQ(CommandTable::quietRange(10, std::nullopt, std::nullopt, 12),
              (std::pair<double, double>{10, 12}));
    EXPECT_EQ(CommandTable::quietRange(1, std::nullopt, std::nullopt, 12),
              (std::pair<double, double>{1, 6}));
    // A selection wins over the first argument, and its ends may come in either order: 8 and 3
    // give 3 to 8.
    EXPECT_EQ(CommandTable::quietRange(1, 8.0, 3.0, 12), (std::pair<double, double>{3, 8}));
    // A duration that is not a number counts as 0, so the end lies before the start and the result
    // is not a usable range.
    EXPECT_EQ(CommandTable::quietRange(1, std::nullopt, std::nullopt, qQNaN()),
              (std::pair<double, double>{1, 0}));

    // The project's own text comes first, then the trimmed creator name, then the fixed fallback.
    // Text made of spaces counts as empty in both places.
    EXPECT_EQ(CommandTable::watermarkText(QString(), QStringLiteral("  Ada \n")),
              QStringLiteral("Ada"));
    EXPECT_EQ(CommandTable::watermarkText(QStringLiteral(" "), QStringLiteral("  ")),
              QStringLiteral("QuillOrbit"));
    EXPECT_EQ(CommandTable::watermarkText(QStringLiteral("Mine"), QStringLiteral("Ada")),
              QStringLiteral("Mine"));
}

TEST(CommandPaletteTest, SearchFieldFiltersRowsAndShowsTheEmptyState) {
    Opened o;
    CommandPalette palette(o.actions);
    palette.show();
    EXPECT_EQ(palette.size(), QSize(560, 560));
    EXPECT_EQ(palette.shownRows().size(), 49);
    renderToPng(palette, QStringLiteral("command-palette"));
    palette.searchField()->setText(QStringLiteral("plain keys"));
    EXPECT_EQ(palette.shownSectionTitles(), QStringList{"Cursor and Keys"});
    EXPECT_EQ(palette.shownRows().size(), 2);
    renderToPng(palette, QStringLiteral("command-palette-filtered"));
    palette.searchField()->setText(QStringLiteral("qqq"));
    EXPECT_TRUE(palette.shownRows().isEmpty());
    EXPECT_TRUE(palette.isShowingEmptyState());
    renderToPng(palette, QStringLiteral("command-palette-empty"));
}

TEST(CommandPaletteTest, EveryCommandRunsAndClosesThePalette) {
    Opened o;
    // Written out instead of read from the table, so that a command added or removed fails here
    // until the expected notes below have been looked at too.
    const int total = 49;
    for (int i = 0; i < total; ++i) {
        // A click closes the sheet, so each command gets a new palette. The editor is shared, so a
        // command runs on whatever the ones before it left behind.
        CommandPalette palette(o.actions);
        palette.show();
        // Has to hold before at(i), which needs an index within the list.
        ASSERT_EQ(palette.shownRows().size(), total);
        CommandRowButton* row = palette.shownRows().at(i);
        SCOPED_TRACE(row->title().toStdString());
        row->click();
        EXPECT_FALSE(palette.isVisible());
        EXPECT_EQ(palette.result(), QDialog::Accepted);
    }
    // The notes follow the table's order, one for each command that asks for something outside the
    // editor. A cancelled panel still counts as a run: its palette was accepted above. "preview"
    // is missing because no palette command asks for it.
    EXPECT_EQ(o.callbacks, (QStringList{"captions", "music", "frame", "assets", "export"}));
}

// Typing highlights the first match, Up and Down move the highlight (stopping at either end),
// Return runs the highlighted command and closes; Return without a match runs nothing.
TEST(CommandPaletteTest, ReturnRunsTheHighlightedCommand) {
    using Check = std::function<void(Opened&)>;
    // Compares the whole list, so a second request would fail the check as well.
    const auto called = [](const char* name) {
        return Check([name](Opened& o) { EXPECT_EQ(o.callbacks, QStringList{name}); });
    };
    // Enough as proof of a change because each case opens its own editor, whose undo stack starts
    // empty, as the case without a match confirms.
    const Check undoable = [](Opened& o) { EXPECT_FALSE(o.editor->undoStack().isEmpty()); };
    // "zoom" leaves four rows: Apply Product Look, Manual Zoom Tool, Add Zoom Here, Regenerate
    // Auto Zooms. Down twice reaches the third, a further Up returns to the second, and five Downs
    // stop at the fourth. Up from the first stays there.
    const struct {
        const char* typed;
        QList<Qt::Key> moves;
        QString highlighted;  // empty: no row
        Check ran;
    } cases[] = {
        {"add music", {}, QStringLiteral("Add Music"), called("music")},
        {"transcript", {}, QStringLiteral("Edit Transcript"), called("captions")},
        {"zoom", {}, QStringLiteral("Apply Product Look"), undoable},
        {"zoom", {Qt::Key_Up}, QStringLiteral("Apply Product Look"), undoable},
        {"zoom",
         {Qt::Key_Down, Qt::Key_Down},
         QStringLiteral("Add Zoom Here"),
         [](Opened& o) { EXPECT_EQ(o.editor->zoomSegments().size(), o.zoomsBefore + 1); }},
        {"zoom",
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up},
         QStringLiteral("Manual Zoom Tool"),
         [](Opened& o) { EXPECT_EQ(o.editor->selectedTool(), EditorTool::zoom); }},
        {"zoom",
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down},
         QStringLiteral("Regenerate Auto Zooms"),
         {}},
        {"qqq", {Qt::Key_Down}, QString(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Opened o;
        // Read before Return is pressed, since the check for "Add Zoom Here" expects exactly one
        // more.
        o.zoomsBefore = o.editor->zoomSegments().size();
        CommandPalette palette(o.actions);
        palette.show();
        QLineEdit* search = palette.searchField();
        EXPECT_TRUE(palette.shownRows().first()->isHighlighted());  // before any typing
        QTest::keyClicks(search, QLatin1String(c.typed));
        // The arrow keys go to the search field too: it keeps the typing while the highlight moves
        // among the rows.
        for (Qt::Key key : c.moves) {
            QTest::keyClick(search, key);
        }
        CommandRowButton* row = palette.highlightedRow();
        // No highlighted row is turned into an empty title, which is what the case without a match
        // expects.
        ASSERT_EQ(row ? row->title() : QString(), c.highlighted);
        // Counted over all shown rows, because highlightedRow() alone would not reveal a second
        // row left highlighted after filtering or moving.
        int highlightedRows = 0;
        for (CommandRowButton* r : palette.shownRows()) {
            highlightedRows += r->isHighlighted() ? 1 : 0;
        }
        EXPECT_EQ(highlightedRows, row ? 1 : 0);
        // One case has exactly two moves, so the picture is written once.
        if (c.moves.size() == 2) {
            renderToPng(palette, QStringLiteral("command-palette-highlight"));
        }

        QTest::keyClick(search, Qt::Key_Return);
        // Without a match Return must leave the palette open, with nothing requested and nothing
        // to undo.
        if (!row) {
            EXPECT_TRUE(palette.isVisible());
            EXPECT_TRUE(o.callbacks.isEmpty());
            EXPECT_TRUE(o.editor->undoStack().isEmpty());
            continue;
        }
        EXPECT_FALSE(palette.isVisible());
        EXPECT_EQ(palette.result(), QDialog::Accepted);
        // Calling an empty std::function throws; a case without a check is finished once the
        // palette has closed.
        if (c.ran) {
            c.ran(o);
        }
    }
}

TEST(CommandPaletteTest, EscapeClosesWithoutRunningAnything) {
    Opened o;
    CommandPalette palette(o.actions);
    palette.show();
    // Leaves "Add Music" highlighted, so Escape is pressed while there is a command that Return
    // would have run.
    QTest::keyClicks(palette.searchField(), QStringLiteral("add music"));
    QTest::keyClick(palette.searchField(), Qt::Key_Escape);
    EXPECT_FALSE(palette.isVisible());
    EXPECT_EQ(palette.result(), QDialog::Rejected);
    EXPECT_TRUE(o.callbacks.isEmpty());
}

TEST(CommandPaletteTest, CommandsChangeTheEditorModel) {
    Opened o;
    EditorVM& e = *o.editor;
    // Filters by the title, then looks for the exact one, since the filter may also keep rows that
    // match by other texts. Returning after the click leaves the failure below for a title that
    // was not found. The palette works here without being shown.
    const auto run = [&](const QString& title) {
        CommandPalette palette(o.actions);
        palette.searchField()->setText(title);
        for (CommandRowButton* row : palette.shownRows()) {
            if (row->title() == title) {
                row->click();
                return;
            }
        }
        ADD_FAILURE() << "no command " << title.toStdString();
    };

    // With no range selected, the segment starts at the playhead and, this near the end, stops at
    // the recording's duration.
    e.setPlayheadTime(8);
    run(QStringLiteral("Add Quiet Segment"));
    // Stops the test on an empty list, on which first() must not be called.
    ASSERT_EQ(e.effectSegments().size(), 1);
    EXPECT_DOUBLE_EQ(e.effectSegments().first().startTime, 8);
    EXPECT_DOUBLE_EQ(e.effectSegments().first().endTime, kDuration);
    EXPECT_EQ(e.selectedTool(), EditorTool::effects);

    RecordingProject p = e.project();
    // An empty watermark text makes the command fall back to the creator name, whose spaces have
    // to be trimmed away.
    p.style.watermarkText.clear();
    // Given a value first, because the settings may be absent and the next line reaches into them.
    p.sharePageSettings = SharePageSettings{};
    p.sharePageSettings->creatorName = QStringLiteral("  Ada ");
    p.style.micNoiseReductionEnabled = true;
    // Differs from the -38 expected below, so that check passes only if the command raises the
    // threshold.
    p.style.micNoiseGateThreshold = -50;
    e.changeProject([&](RecordingProject& d) { d = p; });
    run(QStringLiteral("Enable Watermark"));
    EXPECT_TRUE(e.project().style.watermarkEnabled);
    EXPECT_EQ(e.project().style.watermarkText, QStringLiteral("Ada"));
    run(QStringLiteral("Reduce Mic Noise"));
    EXPECT_FLOAT_EQ(e.project().style.micNoiseGateThreshold, -38.0f);

    // Captions cannot be generated without a recording: the command does nothing.
    ASSERT_FALSE(e.canGenerateCaptions());
    // Kept for comparison: the command must not even leave a message.
    const auto status = e.captionStatusMessage();
    run(QStringLiteral("Generate Captions"));
    EXPECT_FALSE(e.isGeneratingCaptions());
    EXPECT_EQ(e.captionStatusMessage(), status);
}
