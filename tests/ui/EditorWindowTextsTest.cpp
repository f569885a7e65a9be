// The editor window's selection range and its status texts.
#include "support/NonFinite.h"
#include "ui/editorwindow/EditorWindowTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quillorbit;

namespace {
using Range = EditorWindowTexts::Range;
}  // namespace

// Each row passes two optional endpoints and a duration to normalizedRange, which sorts the
// endpoints, clamps them to 0..duration and gives nothing when either is missing or the result is
// too short. So -2 and 500 in a 90 s recording become 0..90, and a NaN endpoint becomes 0. With an
// infinite or negative duration both ends clamp to 0, leaving no length and so no range.
TEST(EditorWindowTextsTest, NormalizedRangeTable) {
    // The limit is inclusive, so the boundary row starts at 0, where the length is exactly the
    // double 0.05. A pair such as 5 and 5.05 would subtract to slightly less and land on the other
    // side.
    const struct Case {
        std::optional<double> a, b;
        double duration;
        std::optional<Range> expected;
    } cases[] = {
        {3, 12, 90, Range{3, 12}},
        {12, 3, 90, Range{3, 12}},  // drawn backwards
        {-2, 500, 90, Range{0, 90}},
        {5, 5.04, 90, std::nullopt},    // shorter than 0.05 s
        {0.05, 0, 90, Range{0, 0.05}},  // exactly 0.05 s
        {5, std::nullopt, 90, std::nullopt},
        {std::nullopt, 5, 90, std::nullopt},
        {kNaN, 4, 90, Range{0, 4}},
        {1, 4, kInf, std::nullopt},  // a duration that is not finite counts as 0
        {1, 4, -3, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = EditorWindowTexts::normalizedRange(c.a, c.b, c.duration);
        // ASSERT ends the test here on a mismatch, because the lines below dereference both
        // optionals. The message prints a missing endpoint as -1.
        ASSERT_EQ(got.has_value(), c.expected.has_value())
            << c.a.value_or(-1) << " " << c.b.value_or(-1) << " " << c.duration;
        if (got) {
            EXPECT_NEAR(got->first, c.expected->first, 1e-12);
            EXPECT_NEAR(got->second, c.expected->second, 1e-12);
        }
    }
    // Fractions of a second are cut off, not rounded: 12.9 reads 0:12.
    EXPECT_EQ(EditorWindowTexts::rangeText({3, 12.9}), "0:03 - 0:12");
}

TEST(EditorWindowTextsTest, FinishSummaryAndTypingTexts) {
    ProductionFinishSummary brandOnly;
    brandOnly.titleCardCount = 1;
    brandOnly.watermarkEnabled = true;
    brandOnly.chapterCount = 4;  // never mentioned
    // Filled by position, so reordering the fields of ProductionFinishSummary changes what these
    // values mean. The 2 is the card count; the 3 must not show up in the text.
    ProductionFinishSummary all{2, 3, true, true, true, true};
    ProductionFinishSummary twoCaptionsBrand;
    twoCaptionsBrand.titleCardCount = 2;
    twoCaptionsBrand.captionsEnabled = true;
    twoCaptionsBrand.watermarkEnabled = true;
    EXPECT_EQ(EditorWindowTexts::finishSummaryText(brandOnly),
              "Smart Finish applied: 1 cards, brand.");
    EXPECT_EQ(EditorWindowTexts::finishSummaryText(twoCaptionsBrand),
              "Smart Finish applied: 2 cards, captions, brand.");
    EXPECT_EQ(EditorWindowTexts::finishSummaryText(all),
              "Smart Finish applied: 2 cards, captions, keys, camera, brand.");
    // The card count is written even at zero and its noun stays plural, while the other parts
    // appear only when enabled.
    EXPECT_EQ(EditorWindowTexts::finishSummaryText({}), "Smart Finish applied: 0 cards.");

    EXPECT_EQ(EditorWindowTexts::speedUpText(1), "Applied speed-up to 1 typing segment.");
    EXPECT_EQ(EditorWindowTexts::speedUpText(3), "Applied speed-up to 3 typing segments.");
    // Zero gets its own sentence instead of a count.
    EXPECT_EQ(EditorWindowTexts::speedUpText(0), "No typing clusters were found.");

    EXPECT_EQ(EditorWindowTexts::rawAssetsText("Assets", 0), "Raw assets extracted to Assets.");
    // The skipped part appears only for a count above zero, with "file" or "files" to match.
    EXPECT_EQ(EditorWindowTexts::rawAssetsText("Assets", 1),
              "Raw assets extracted to Assets; skipped 1 file outside the recording.");
    // A folder name holding a place marker stays as it is.
    EXPECT_EQ(EditorWindowTexts::rawAssetsText("%2 %3", 2),
              "Raw assets extracted to %2 %3; skipped 2 files outside the recording.");
}

// The frame save and the raw-asset copy, worded by the place that started them.
TEST(EditorWindowTextsTest, FileCommandOutcomesInTheWordsOfEachPlace) {
    constexpr ActionSurface window = ActionSurface::window;
    constexpr ActionSurface inspector = ActionSurface::inspector;
    const struct {
        // The texts are built while the table is initialised, so every call has run before the
        // first comparison.
        QString text;
        const char* expected;
    } cases[] = {
        {EditorWindowTexts::frameSavedText("a.png", window), "Saved current frame: a.png."},
        {EditorWindowTexts::frameSavedText("a.png", inspector), "Frame saved."},
        {EditorWindowTexts::frameSaveFailedText("Disk full.", window),
         "Could not save frame: Disk full."},
        {EditorWindowTexts::frameSaveFailedText("Disk full.", inspector),
         "Frame save failed: Disk full."},
        {EditorWindowTexts::rawAssetsText("Assets", 0, window), "Raw assets extracted to Assets."},
        {EditorWindowTexts::rawAssetsText("Assets", 0, inspector), "Raw assets exported."},
        {EditorWindowTexts::rawAssetsText("Assets", 1, inspector),
         "Raw assets exported; skipped 1 file outside the recording."},
        {EditorWindowTexts::rawAssetsText("Assets", 3, inspector),
         "Raw assets exported; skipped 3 files outside the recording."},
        {EditorWindowTexts::rawAssetsFailedText("No room.", window),
         "Could not extract raw assets: No room."},
        {EditorWindowTexts::rawAssetsFailedText("No room.", inspector),
         "Raw export failed: No room."},
    };
    for (const auto& c : cases) {
        // The inspector wording drops the file or folder name but keeps the failure reason and the
        // skipped count.
        EXPECT_EQ(c.text, QString::fromUtf8(c.expected));
    }
}

TEST(EditorWindowTextsTest, StatusLineShowsTheMessageElseTheTimeReadout) {
    // Both times are cut to whole seconds and split into minutes: 7.9 gives 0:07, and 92 is 60 +
    // 32, so 1:32.
    EXPECT_EQ(EditorWindowTexts::statusLine(std::nullopt, 7.9, 92), "0:07 / 1:32");
    // A NaN or negative duration reads as 0:00.
    EXPECT_EQ(EditorWindowTexts::statusLine(std::nullopt, 0, kNaN), "0:00 / 0:00");
    EXPECT_EQ(EditorWindowTexts::statusLine(std::nullopt, 0, -5), "0:00 / 0:00");
    // The times here are valid and would read 0:07 / 1:32, which shows that a message replaces the
    // readout entirely.
    EXPECT_EQ(EditorWindowTexts::statusLine(QStringLiteral("Project saved."), 7, 92),
              "Project saved.");
}
