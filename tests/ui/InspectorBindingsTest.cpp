/*
 * Exercises the inspector's value texts, its reads and writes of project settings, its slider
 * rows, the routing of a timeline selection to a card, the card lists, and the sound file row. The
 * binding tests open a fresh ToolEditor, lay an InspectorBindings over its editor, write through a
 * setter or a row, and read the result back from the editor's project. Undo steps are compared
 * with a count taken just before the change, so what the fixture did earlier does not matter. The
 * text, routing and card tests need no editor and compare plain return values.
 */
#include "ui/inspector/InspectorBindings.h"
#include "ui/inspector/InspectorSections.h"
#include "ui/inspector/rows/InspectorValueRow.h"
#include "ui/inspector/rows/InspectorValueText.h"

#include "ToolFixtures.h"
#include "support/QtPrinters.h"

#include <QSlider>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

using tool_fixtures::ToolEditor;

// The three formatters treat units differently. ofDouble gives one decimal for "s" and two
// otherwise, while ofFloat gives two even for "s", so 0.5 seconds reads "0.5s" from one and
// "0.50s" from the other. ofGeometry gives one decimal for "x" and drops the fraction for the
// other units tried here.
TEST(InspectorValueTextTest, TextTable) {
    EXPECT_EQ(InspectorValueText::ofDouble(0.5, "s"), "0.5s");
    EXPECT_EQ(InspectorValueText::ofDouble(0.5, ""), "0.50");
    EXPECT_EQ(InspectorValueText::ofDouble(2.25, "°"), "2.25°");
    EXPECT_EQ(InspectorValueText::ofDouble(1.26, "ss"), "1.26ss");  // only exactly "s" is seconds
    EXPECT_EQ(InspectorValueText::ofFloat(0.5f, ""), "0.50");
    EXPECT_EQ(InspectorValueText::ofFloat(0.5f, "s"), "0.50s");
    EXPECT_EQ(InspectorValueText::ofGeometry(2, "x"), "2.0x");
    EXPECT_EQ(InspectorValueText::ofGeometry(12.9, "px"), "12px");
    // The fraction is cut toward zero, not rounded or floored: -0.5 becomes 0, where flooring
    // would give -1, and no minus sign is left in front of the zero.
    EXPECT_EQ(InspectorValueText::ofGeometry(-0.5, ""), "0");
    EXPECT_EQ(InspectorValueText::ofGeometry(-3.7, "pt"), "-3pt");
}

TEST(InspectorBindingsTest, GradientFallbacksAndFiller) {
    ToolEditor t;
    InspectorBindings b(*t.editor);
    ASSERT_TRUE(t.editor->project().style.backgroundGradientColors.isEmpty());
    // With no stored colours each index has its own fallback for display. These differ from the
    // filler written below (0.15, 0.17, 0.20), so "Start" changes its shown colour once "End" is
    // chosen.
    EXPECT_EQ(b.gradientColor(0), QColor::fromRgbF(0.12f, 0.13f, 0.15f));
    EXPECT_EQ(b.gradientColor(1), QColor::fromRgbF(0.25f, 0.29f, 0.35f));

    // Choosing "End" first fills "Start" with the filler colour.
    const qsizetype steps = t.undoSteps();
    b.setGradientColor(1, QColor::fromRgbF(1, 0, 0));
    const QList<CodableColor>& colors = t.editor->project().style.backgroundGradientColors;
    ASSERT_EQ(colors.size(), 2);
    EXPECT_EQ(colors[0], (CodableColor{0.15, 0.17, 0.20, 1}));
    EXPECT_EQ(colors[1], (CodableColor{1, 0, 0, 1}));
    EXPECT_EQ(b.gradientColor(0), QColor::fromRgbF(0.15f, 0.17f, 0.20f));
    // Filler and chosen colour arrive in one step, so the single undo below empties the list again
    // instead of leaving the filler behind.
    EXPECT_EQ(t.undoSteps(), steps + 1);
    t.editor->undo();
    EXPECT_TRUE(t.editor->project().style.backgroundGradientColors.isEmpty());
}

TEST(InspectorBindingsTest, ProjectFlags) {
    ToolEditor t;
    RecordingProject p = t.editor->project();
    p.subtitlesEnabled.reset();
    p.showKeyboardShortcuts = false;
    // The two shortcut flags are made to disagree, so the read further down shows which of them
    // the binding uses.
    p.style.showKeyboardShortcuts = true;
    t.editor->changeProject([&](RecordingProject& d) { d = p; });
    InspectorBindings b(*t.editor);
    EXPECT_FALSE(b.subtitlesEnabled());
    // The getter already reports false for the unset value, yet the write must still be stored. A
    // setter that skipped equal values would leave the optional empty.
    b.setSubtitlesEnabled(false);
    EXPECT_EQ(t.editor->project().subtitlesEnabled, std::optional(false));  // explicit now

    EXPECT_FALSE(b.keyboardShortcuts());  // the project's flag, not the style's
    b.setKeyboardShortcuts(true);
    // The setter writes both copies of the flag, although the getter reads just the project's.
    EXPECT_TRUE(t.editor->project().showKeyboardShortcuts);
    EXPECT_TRUE(t.editor->project().style.showKeyboardShortcuts);
    b.setKeyboardShortcuts(false);
    EXPECT_FALSE(t.editor->project().style.showKeyboardShortcuts);

    // Each commit is its own undo step: one undo takes back only the last change.
    b.setWebcamEnabled(true);
    t.editor->undo();
    EXPECT_FALSE(t.editor->project().webcamEnabled);
    // Had the webcam write been merged with the shortcut write before it, this undo would have
    // brought the flag back to true.
    EXPECT_FALSE(t.editor->project().showKeyboardShortcuts);
    EXPECT_EQ(t.editor->project().subtitlesEnabled, std::optional(false));
}

TEST(InspectorBindingsTest, OneWritePerDrag) {
    ToolEditor t;
    InspectorBindings b(*t.editor);
    int modified = 0;
    // Counts render revisions, which must stay still during the drag and move once on release.
    QObject::connect(t.editor.get(), &EditorVM::renderRevisionChanged, [&] { ++modified; });
    const qsizetype steps = t.undoSteps();
    const double before = t.editor->project().style.padding;
    auto* row = InspectorValueRow::styleGeometry(b, "Padding", &StylePreset::padding, 0, 180, "px",
                                                 nullptr);
    // The row is made without a parent, so the test has to own it.
    std::unique_ptr<QWidget> owner(row);
    EXPECT_EQ(row->valueText(), InspectorValueText::ofGeometry(before, "px"));

    QSlider* s = row->slider();
    // Marks the handle as held, as a mouse press would. Two values follow, so a row that wrote on
    // each change would be caught by the counter. Half of the travel over 0 to 180 is 90.
    s->setSliderDown(true);
    s->setValue(s->maximum() / 4);
    s->setValue(s->maximum() / 2);
    // During the drag the text follows while the project stays as it was.
    EXPECT_EQ(row->valueText(), "90px");
    EXPECT_EQ(t.editor->project().style.padding, before);
    EXPECT_EQ(modified, 0);
    // Letting go of the handle is what commits the pending value to the project.
    s->setSliderDown(false);
    EXPECT_DOUBLE_EQ(t.editor->project().style.padding, 90);
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(t.undoSteps(), steps + 1);
    t.editor->undo();
    EXPECT_EQ(t.editor->project().style.padding, before);
}

TEST(InspectorBindingsTest, FloatRowLayoutAndText) {
    ToolEditor t;
    InspectorBindings b(*t.editor);
    std::unique_ptr<DeferredFloatSliderRow> row(
        InspectorValueRow::styleFloat(b, "Shadow", &StylePreset::shadowOpacity, 0, 1, "", nullptr));
    EXPECT_EQ(row->valueText(), "0.30");
    // The range passed here repeats the row's own 0 to 1, so 0.5 is the middle of the slider.
    tool_fixtures::dragTo(row.get(), 0, 1, 0.5);
    EXPECT_FLOAT_EQ(t.editor->project().style.shadowOpacity, 0.5f);
    EXPECT_EQ(row->valueText(), "0.50");
}

TEST(InspectorSectionsTest, RoutingTable) {
    const QUuid cut = QUuid::createUuid(), speed = QUuid::createUuid(), hide = QUuid::createUuid(),
                other = QUuid::createUuid();
    EditAction c, s, h;
    c.id = cut;
    c.type = EditAction::EditType::cut;
    s.id = speed;
    s.type = EditAction::EditType::speedChange;
    h.id = hide;
    h.type = EditAction::EditType::hideCursor;
    const QList<EditAction> actions{c, s, h};

    // Without a selection there is no route, and the caller gets an empty optional.
    EXPECT_EQ(InspectorSections::route(std::nullopt, actions), std::nullopt);

    using K = TimelineSelection::Kind;
    using M = InspectorMode;
    using T = EditorTool;
    struct Case {
        K kind;
        QUuid id;
        InspectorRoute expected;
    };
    // Edit actions are looked up by id and routed by their type: the cut opens the cut tool, the
    // speed change leads to the Smart mode's "Cleanup", and the cursor hiding stays with the
    // timeline tool. The overlay case borrows the cut's id on purpose; a route that searched the
    // actions for it would come out as the cut tool.
    const Case cases[] = {
        {K::zoom, other, {T::zoom, M::advanced, "Cursor"}},
        {K::editAction, other, {T::timeline, M::advanced, "Preview"}},  // unknown action
        {K::editAction, cut, {T::cut, M::advanced, "Preview"}},
        {K::editAction, speed, {T::speed, M::smart, "Cleanup"}},
        {K::editAction, hide, {T::timeline, M::advanced, "Cursor"}},
        {K::overlay, cut, {T::timeline, M::advanced, "Visual Marks"}},  // ids of others unread
        {K::titleCard, other, {T::timeline, M::advanced, "Title Cards & Brand"}},
        {K::cameraLayout, other, {T::timeline, M::smart, "Layouts"}},
        {K::effectSegment, other, {T::effects, M::advanced, "Audio"}},
        {K::keyEvent, other, {T::timeline, M::advanced, "Overlays"}},
    };
    for (const Case& k : cases) {
        const auto route = InspectorSections::route(TimelineSelection{k.kind, k.id}, actions);
        ASSERT_TRUE(route.has_value()) << static_cast<int>(k.kind);
        EXPECT_EQ(*route, k.expected)
            << static_cast<int>(k.kind) << " " << k.expected.cardTitle.toStdString();
    }
}

TEST(InspectorSectionsTest, CardListsAndLooks) {
    const QStringList advanced = InspectorSections::cardTitles(InspectorMode::advanced, false);
    EXPECT_EQ(advanced, InspectorSections::cardTitles(InspectorMode::advanced, true));
    EXPECT_EQ(advanced, (QStringList{"Preview", "Look", "Depth", "Cursor", "Overlays",
                                     "Visual Marks", "Chapters & Notes", "Title Cards & Brand",
                                     "Audio", "Utilities", "Share Page", "Output"}));
    EXPECT_EQ(InspectorSections::cardTitles(InspectorMode::smart, false),
              (QStringList{"Quick Looks", "Background", "Feature Status", "Essentials",
                           "Story & Brand", "Focus", "Cleanup", "Share Page", "Output"}));
    // The flag adds "Layouts" and "Camera Polish" between "Story & Brand" and "Focus" in Smart
    // mode and changes nothing in Advanced. List equality also fixes the order of the cards.
    EXPECT_EQ(
        InspectorSections::cardTitles(InspectorMode::smart, true),
        (QStringList{"Quick Looks", "Background", "Feature Status", "Essentials", "Story & Brand",
                     "Layouts", "Camera Polish", "Focus", "Cleanup", "Share Page", "Output"}));

    EXPECT_EQ(InspectorSections::icon("Cursor"), "scope");
    EXPECT_EQ(InspectorSections::tint("Cleanup"), NamedColor::teal);
    EXPECT_EQ(InspectorSections::tint("Essentials"), NamedColor::accent);
    // Titles without a look of their own share the default icon and tint. The lower-case "cursor"
    // shows that the lookup is case-sensitive, since "Cursor" has its own icon.
    for (const char* plain : {"Preview", "Quick Looks", "cursor", "Anything"}) {
        EXPECT_EQ(InspectorSections::icon(plain), "circle.grid.2x2") << plain;
        EXPECT_EQ(InspectorSections::tint(plain), NamedColor::secondary) << plain;
    }
}

}  // namespace
}  // namespace quillorbit

#include "ui/inspector/rows/InspectorSoundFileRow.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace quillorbit {
namespace {

TEST(InspectorSoundFileRowTest, FileShownOnlyWhenSet) {
    int chosen = 0, cleared = 0;
    InspectorSoundFileRow row(
        "Click file", [&] { ++chosen; }, [&] { ++cleared; });
    EXPECT_EQ(row.chooseButton()->text(), "Click file");
    // The row is never shown, so isVisible() would be false throughout; isHidden() tells whether
    // the child itself was hidden.
    EXPECT_TRUE(row.fileLabel()->isHidden());
    EXPECT_TRUE(row.removeButton()->isHidden());
    row.setFile(QUrl::fromLocalFile("/tmp/sounds/click.wav"));
    EXPECT_FALSE(row.fileLabel()->isHidden());
    EXPECT_EQ(row.fileLabel()->text(), "click.wav");
    EXPECT_EQ(row.removeButton()->toolTip(), "Remove custom sound");
    row.chooseButton()->click();
    row.removeButton()->click();
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(cleared, 1);
    // An empty optional takes the row back to its state without a file.
    row.setFile(std::nullopt);
    EXPECT_TRUE(row.removeButton()->isHidden());
}

}  // namespace
}  // namespace quillorbit
