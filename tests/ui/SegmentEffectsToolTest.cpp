/*
 * Checks the effect segment tool in two layers: the plain rules that turn a selection or playhead
 * into a time range and values into text, then the widget working on an editor. In the widget
 * tests an action on a control ends up in the editor, the stored segment is read back from there,
 * and the undo count shows that each commit is one step. The long test is a single session whose
 * checks build on the state left by earlier ones, so its parts cannot be reordered.
 */
#include "ui/tools/DeferredFloatSliderRow.h"
#include "ui/tools/EffectsToolRules.h"
#include "ui/tools/SegmentEffectsTool.h"

#include "ToolFixtures.h"
#include "UiTestSupport.h"
#include "support/QtPrinters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <limits>

namespace quillorbit {
namespace {

using namespace tool_fixtures;
using EffectRange = EffectsToolRules::Range;

TEST(EffectsToolRulesTest, RequestTableAndTexts) {
    // NaN makes ordinary comparisons false, so a plain length check could miss it. The last row
    // expects it to count as no range.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::optional<double> a;
        std::optional<double> b;
        double playhead;
        EffectRange expected;
    };
    // Without a usable range, the segment runs five seconds from the playhead and is then cut to
    // the clip of 14 s. The end is worked out before the cut: a playhead of -2 gives -2 to 3,
    // which becomes 0 to 3.
    for (const Case& c : {
             Case{std::nullopt, std::nullopt, 12, {12, 14}},  // five seconds, cut to the end
             Case{std::nullopt, std::nullopt, 14, {14, 14}},  // at the very end
             Case{std::nullopt, std::nullopt, -2, {0, 3}},
             Case{8.0, 2.0, 0, {2, 8}},   // dragged right to left
             Case{5.0, 5.03, 1, {1, 6}},  // 0.03 s counts as none
             Case{5.0, 5.2, 1, {5, 5.2}},
             Case{-3.0, 20.0, 1, {0, 14}},        // cut to the clip
             Case{4.0, std::nullopt, 1, {1, 6}},  // one end only
             Case{nan, 4.0, 1, {1, 6}},
         }) {
        EXPECT_EQ(EffectsToolRules::addRequest(c.a, c.b, c.playhead, 14), c.expected) << c.playhead;
    }
    EXPECT_EQ(EffectsToolRules::presetTitle(EffectSegmentPreset::voiceOnly),
              QStringLiteral("Voice Only"));
    EXPECT_EQ(EffectsToolRules::presetTitle(EffectSegmentPreset::inherit),
              QStringLiteral("Custom Segment"));
    EXPECT_EQ(EffectsToolRules::presetDescription(EffectSegmentPreset::screenOnly),
              QStringLiteral("Keep screen audio, mute mic and camera."));
    EXPECT_EQ(EffectsToolRules::overrideRows().size(), 9u);
    EXPECT_EQ(EffectsToolRules::volumeText(0.6), QStringLiteral("60%"));
    // The float is widened to double on both sides, because double(0.6f) is not equal to 0.6. A
    // volume set on the segment wins over the project's.
    EXPECT_EQ(EffectsToolRules::shownVolume(std::nullopt, 0.6f), double(0.6f));
    EXPECT_EQ(EffectsToolRules::shownVolume(0.2f, 0.6f), double(0.2f));
}

// The tool is built on the editor inside t, so t is declared first and destroyed last.
struct EffectsFixture : ::testing::Test {
    ToolEditor t{[](RecordingProject& p) {
        p.duration = MediaTime::fromSeconds(14);
        p.style.sourceAudioVolume = 0.6f;
    }};
    SegmentEffectsTool tool{*t.editor, EffectSegmentPreset::quiet};

    // Gives a copy, so call it again after each edit. On an empty list value(0) gives a
    // default-made segment, so a check fails instead of crashing.
    EffectSegment stored() const { return t.editor->effectSegments().value(0); }
};

TEST_F(EffectsFixture, AddSegmentFromThePlayheadAndEditItOneStepPerCommit) {
    tool.resize(720, 360);
    tool.show();
    EXPECT_FALSE(tool.hintLabel()->isHidden());
    EXPECT_TRUE(tool.controls()->isHidden());
    snapshot(tool, QStringLiteral("segment-effects-tool-empty"));
    // setCurrentIndex() does not send activated(), which Qt keeps for choices made by the user, so
    // the test sends it by hand.
    tool.presetPicker()->setCurrentIndex(2);
    emit tool.presetPicker()->activated(2);
    EXPECT_EQ(tool.descriptionLabel()->text(),
              QStringLiteral("Keep mic, mute music and screen audio."));
    tool.presetPicker()->setCurrentIndex(0);
    emit tool.presetPicker()->activated(0);

    t.editor->setPlayheadTime(12);
    tool.addButton()->click();
    EXPECT_EQ(t.undoSteps(), 1);
    ASSERT_EQ(t.editor->effectSegments().size(), 1);
    EXPECT_EQ(stored().startTime, 12);
    // Five seconds from 12 would end at 17, so the end is cut to the clip's 14.
    EXPECT_EQ(stored().endTime, 14);
    EXPECT_EQ(stored().name, QStringLiteral("Quiet Section"));
    EXPECT_TRUE(tool.hintLabel()->isHidden());
    EXPECT_FALSE(tool.controls()->isHidden());

    // An inheriting volume: toggle off, slider disabled showing the project's 60%.
    EXPECT_FALSE(tool.volumeToggle(0)->isChecked());
    EXPECT_FALSE(tool.volumeRow(0)->isEnabled());
    EXPECT_EQ(tool.volumeRow(0)->valueText(), QStringLiteral("60%"));
    snapshot(tool, QStringLiteral("segment-effects-tool"));
    tool.volumeToggle(0)->click();
    // Switching the override on stores the inherited 0.6 as the segment's own value, so the volume
    // stays the same until the slider moves.
    EXPECT_EQ(stored().sourceAudioVolume, std::optional(0.6f));
    EXPECT_EQ(t.undoSteps(), 2);
    EXPECT_TRUE(tool.volumeRow(0)->isEnabled());
    // The slider counts in thousandths, so position 250 is stored as 0.25.
    drag(tool.volumeRow(0)->slider(), {250});
    EXPECT_EQ(stored().sourceAudioVolume, std::optional(0.25f));
    EXPECT_EQ(t.undoSteps(), 3);

    // A picker choice is written on a later turn, changing only its own field.
    QComboBox* cursor = tool.overridePicker(QStringLiteral("Cursor"));
    const EffectSegment before = stored();
    cursor->setCurrentIndex(2);
    emit cursor->activated(2);
    EXPECT_EQ(stored().cursor, EffectOverride::inherit);
    ASSERT_TRUE(testing::spinUntil([&] { return stored().cursor == EffectOverride::off; }));
    EffectSegment expected = before;
    expected.cursor = EffectOverride::off;
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(t.undoSteps(), 4);

    // The name is a draft until the edit finishes; an emptied name is stored as the default.
    tool.nameField()->setText(QStringLiteral("Intro hush"));
    EXPECT_EQ(stored().name, QStringLiteral("Quiet Section"));
    emit tool.nameField()->editingFinished();
    EXPECT_EQ(stored().name, QStringLiteral("Intro hush"));
    EXPECT_EQ(t.undoSteps(), 5);
    tool.nameField()->clear();
    emit tool.nameField()->editingFinished();
    EXPECT_EQ(stored().name, QStringLiteral("Effect Segment"));
    EXPECT_EQ(tool.nameField()->text(), QStringLiteral("Effect Segment"));

    // An end typed below the start: start + 0.4, or the clip's end; letters change nothing.
    tool.startField()->setText(QLocale().toString(3.0));
    emit tool.startField()->editingFinished();
    tool.endField()->setText(QLocale().toString(1.0));
    emit tool.endField()->editingFinished();
    EXPECT_DOUBLE_EQ(stored().startTime, 3);
    EXPECT_DOUBLE_EQ(stored().endTime, 3.4);
    const qsizetype steps = t.undoSteps();
    tool.endField()->setText(QStringLiteral("soon"));
    emit tool.endField()->editingFinished();
    EXPECT_EQ(t.undoSteps(), steps);
    EXPECT_EQ(tool.endField()->text(), QLocale().toString(3.4));

    // The letters left no step behind, so this takes back the 3.4 edit and the end returns to 14.
    t.editor->undo();
    EXPECT_DOUBLE_EQ(stored().endTime, 14);
    tool.removeSelected();
    EXPECT_TRUE(t.editor->effectSegments().isEmpty());
    EXPECT_FALSE(tool.hintLabel()->isHidden());
}

TEST_F(EffectsFixture, RangeSelectionIsUsedAndOtherItemsShowTheHint) {
    t.editor->setSelectedRangeStart(8);
    t.editor->setSelectedRangeEnd(2);
    tool.addButton()->click();
    EXPECT_EQ(stored().startTime, 2);
    EXPECT_EQ(stored().endTime, 8);
    EXPECT_EQ(t.editor->selectedRangeStart(), std::optional(8.0));  // left as it was
    // The new card takes over the selection, so the tool falls back to its hint although the
    // effect segment still exists.
    t.editor->addTitleCard(TitleCardKind::intro);
    EXPECT_FALSE(tool.hintLabel()->isHidden());
    EXPECT_TRUE(tool.controls()->isHidden());
}

}  // namespace
}  // namespace quillorbit
