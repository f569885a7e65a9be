/*
 * Tests the timeline items that cover a stretch of time: camera layouts, effect segments, title
 * cards and overlays, and then the commands that act on the selected item. The tables pass
 * out-of-range and non-finite values through the update calls and compare what the editor stored.
 * Adding an item selects it and takes an undo step, while updating a camera layout or effect
 * segment takes none, so the tests follow both the selection and the step count. The fixture can
 * open a fresh editor several times within a test, each with its own project length.
 */
#include "EditorFixtures.h"
#include "support/NonFinite.h"

#include "editor/SelectedItemCommands.h"
#include "editor/SelectionCommandRules.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillorbit {
namespace {

using namespace editor_fixtures;

void expectRect(const Rect& actual, const Rect& expected) {
    EXPECT_DOUBLE_EQ(actual.x(), expected.x());
    EXPECT_DOUBLE_EQ(actual.y(), expected.y());
    EXPECT_DOUBLE_EQ(actual.width(), expected.width());
    EXPECT_DOUBLE_EQ(actual.height(), expected.height());
}

struct RangedFixture : ::testing::Test {
    std::unique_ptr<ProjectFolder> folder = ProjectFolder::make();
    std::unique_ptr<EditorVM> editor;

    // Replaces the editor, so undo steps start at zero again. The changes go into a copy of the
    // folder's project and do not carry over to the next opening. Setting the webcam file does not
    // enable the webcam.
    void open(double seconds, bool webcam = false) {
        RecordingProject p = folder->project;
        p.duration = MediaTime::fromSeconds(seconds);
        if (webcam) {
            p.webcamFileURL = QUrl::fromLocalFile(folder->path("webcam.mov"));
        }
        editor = openSynchronously(p);
    }
    qsizetype undoSteps() const { return editor->undoStack().size(); }
};

TEST_F(RangedFixture, CameraLayouts) {
    open(10);
    editor->addCameraLayout(CameraLayoutMode::sideBySide);
    EXPECT_TRUE(editor->cameraLayouts().isEmpty());  // no webcam recording
    EXPECT_EQ(undoSteps(), 0);

    open(10, true);
    // A given time wins over the playhead. The start is clamped first and then 5 s are added, cut
    // at the project's end: −3 becomes 0 to 5, 8 gives 8 to 10, and at 10 the layout has no
    // length.
    const struct {
        double playhead;
        std::optional<double> time;
        double start, end;
    } adds[] = {{8, std::nullopt, 8, 10}, {10, std::nullopt, 10, 10}, {0, 2, 2, 7}, {0, -3, 0, 5}};
    for (const auto& a : adds) {
        editor->setPlayheadTime(a.playhead);
        const qsizetype before = undoSteps();
        editor->addCameraLayout(CameraLayoutMode::cameraOnly, a.time);
        EXPECT_EQ(undoSteps(), before + 1);
        // The new layout is found through the selection, because the list is sorted by start and
        // the latest one can be anywhere in it.
        const auto id = editor->selectedTimelineItem()->id;
        const auto layouts = editor->cameraLayouts();
        const auto it =
            std::find_if(layouts.begin(), layouts.end(), [&](const auto& l) { return l.id == id; });
        ASSERT_NE(it, layouts.end());
        EXPECT_EQ(it->startTime, a.start);
        EXPECT_EQ(it->endTime, a.end);
    }
    EXPECT_TRUE(editor->project().webcamEnabled);
    const auto sorted = editor->cameraLayouts();
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.startTime < b.startTime;
    }));

    // Updates keep at least 0.4 s: for 9.9 to 9.95 the start moves back to 10 − 0.4 = 9.6, and −1
    // to 0.1 becomes 0 to 0.4. Times that are not numbers also give 0 to 0.4.
    const struct {
        double s, e, start, end;
    } updates[] = {{9.9, 9.95, 9.6, 10}, {-1, 0.1, 0, 0.4}, {kNaN, kNaN, 0, 0.4}, {3, 12, 3, 10}};
    CameraLayoutSegment layout = editor->cameraLayouts().first();
    for (const auto& u : updates) {
        layout.startTime = u.s;
        layout.endTime = u.e;
        const qsizetype before = undoSteps();
        editor->updateCameraLayout(layout);
        EXPECT_EQ(undoSteps(), before);
        const auto now = editor->cameraLayouts();
        const auto stored =
            *std::find_if(now.begin(), now.end(), [&](const auto& l) { return l.id == layout.id; });
        EXPECT_DOUBLE_EQ(stored.startTime, u.start) << u.s;
        EXPECT_DOUBLE_EQ(stored.endTime, u.end) << u.e;
    }

    const auto layouts = editor->cameraLayouts();
    for (const auto& l : layouts) {
        editor->removeCameraLayout(l.id);
    }
    ASSERT_TRUE(editor->project().cameraLayoutSegments.has_value());  // empty, not absent
    EXPECT_TRUE(editor->project().cameraLayoutSegments->isEmpty());
    EXPECT_EQ(editor->selectedTimelineItem(), std::nullopt);
}

TEST_F(RangedFixture, EffectSegments) {
    open(0);
    EXPECT_EQ(editor->addEffectSegment(1, 2, EffectSegmentPreset::quiet), std::nullopt);
    EXPECT_EQ(undoSteps(), 0);
    open(0.3);
    // The project is shorter than the 0.4 s minimum, so the segment covers all of it, though the
    // range asked for lies beyond the end.
    const auto tiny = editor->addEffectSegment(1, 2, EffectSegmentPreset::inherit);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->startTime, 0);
    EXPECT_DOUBLE_EQ(tiny->endTime, 0.3);
    EXPECT_EQ(tiny->name, "Custom Segment");

    open(10);
    const auto quiet = editor->addEffectSegment(9.9, 12, EffectSegmentPreset::quiet);
    ASSERT_TRUE(quiet);
    EXPECT_DOUBLE_EQ(quiet->startTime, 9.6);
    EXPECT_EQ(quiet->endTime, 10);
    EXPECT_EQ(quiet->name, "Quiet Section");
    EXPECT_EQ(quiet->music, EffectOverride::off);
    EXPECT_EQ(quiet->clickSound, EffectOverride::off);
    EXPECT_EQ(quiet->keyboardSound, EffectOverride::off);
    EXPECT_EQ(quiet->cursor, EffectOverride::inherit);
    EXPECT_EQ(editor->effectSegments(), QList<EffectSegment>{*quiet});
    EXPECT_EQ(editor->selectedTimelineItem()->id, quiet->id);

    // Volumes are held to 0 to 1: 1.7 is stored as 1, −0.2 and not-a-number as 0, and an absent
    // volume stays absent. A blank name is replaced, but the spaces around " Voice " are kept.
    const struct {
        QString name;
        std::optional<float> mic, source;
        QString storedName;
        std::optional<float> storedMic, storedSource;
    } updates[] = {
        {"   ", 1.7f, -0.2f, "Effect Segment", 1.0f, 0.0f},
        {" Voice ", std::nullopt, std::numeric_limits<float>::quiet_NaN(), " Voice ", std::nullopt,
         0.0f},
    };
    for (const auto& u : updates) {
        EffectSegment s = *quiet;
        s.name = u.name;
        s.micAudioVolume = u.mic;
        s.sourceAudioVolume = u.source;
        editor->updateEffectSegment(s);
        const EffectSegment stored = editor->effectSegments().first();
        EXPECT_EQ(stored.name, u.storedName);
        EXPECT_EQ(stored.micAudioVolume, u.storedMic);
        EXPECT_EQ(stored.sourceAudioVolume, u.storedSource);
        EXPECT_EQ(stored.createdAt, quiet->createdAt);
    }
    EXPECT_EQ(undoSteps(), 1);

    // Removing the last segment drops the whole list, whereas the camera layouts above keep an
    // empty one.
    editor->removeEffectSegment(quiet->id);
    EXPECT_FALSE(editor->project().effectSegments.has_value());  // emptied: absent
    EXPECT_EQ(undoSteps(), 2);
    editor->removeEffectSegment(quiet->id);  // no list: nothing
    EXPECT_EQ(undoSteps(), 2);
}

// Counts how often the editor brings the recording's sound in line with the effects in force.
class CountingTrackPlayer : public TimelineAudioPreviewPlayer {
  public:
    explicit CountingTrackPlayer(int& syncs) : syncs_(syncs) {}
    void configure(const std::optional<QUrl>&) override {}
    void play(double, float, float) override {}
    void sync(double, float, float, bool) override { ++syncs_; }
    void seek(double) override {}
    void pause() override {}

  private:
    int& syncs_;
};

TEST_F(RangedFixture, EffectSegmentsKeepThePreviewSoundInLine) {
    int syncs = 0;
    EditorServices services;
    services.sourceAudioPreviewPlayer = std::make_unique<CountingTrackPlayer>(syncs);
    editor = openSynchronously(folder->project, std::move(services));
    const auto segment = editor->addEffectSegment(1, 3, EffectSegmentPreset::voiceOnly);
    ASSERT_TRUE(segment);
    EXPECT_EQ(syncs, 1);

    // During a drag the players follow only when it ends.
    editor->beginInteractiveEdit();
    EffectSegment moved = *segment;
    moved.startTime = 2;
    editor->updateEffectSegment(moved);
    EXPECT_EQ(syncs, 1);
    editor->endInteractiveEdit();
    moved.startTime = 1.5;
    editor->updateEffectSegment(moved);
    // Ending the drag and the update after it together add one sync.
    EXPECT_EQ(syncs, 2);
    editor->removeEffectSegment(segment->id);
    EXPECT_EQ(syncs, 3);
}

TEST_F(RangedFixture, TitleCards) {
    open(1.5);
    editor->addTitleCard(TitleCardKind::intro);
    EXPECT_EQ(editor->titleCards().first().endTime, 1.5);
    EXPECT_EQ(editor->titleCards().first().title, "Fixture");

    open(10);
    editor->setPlayheadTime(4);
    // An outro is placed against the end, from 10 − 2.2 = 7.8 s. The section card at 9.5 s is cut
    // at 10, and the one without a time starts at the playhead and runs from 4 to 6 s.
    editor->addTitleCard(TitleCardKind::outro, 1);  // the time is ignored
    editor->addTitleCard(TitleCardKind::section, 9.5);
    editor->addTitleCard(TitleCardKind::section);
    const auto cards = editor->titleCards();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0].startTime, 4);  // sorted by start
    EXPECT_EQ(cards[0].endTime, 6);
    EXPECT_EQ(editor->titleCards()[0].kind, TitleCardKind::section);
    EXPECT_DOUBLE_EQ(cards[1].startTime, 7.8);
    EXPECT_EQ(cards[1].endTime, 10);
    EXPECT_EQ(cards[1].title, "Thanks for watching");
    EXPECT_EQ(cards[1].style, TitleCardStyle::cinematic);
    EXPECT_FLOAT_EQ(cards[1].backgroundOpacity, 0.82f);
    EXPECT_EQ(cards[1].accentColor, (CodableColor{0.23, 0.51, 0.96, 1}));
    EXPECT_EQ(cards[2].startTime, 9.5);
    EXPECT_EQ(cards[2].endTime, 10);
    EXPECT_EQ(cards[2].title, "New section");
    EXPECT_EQ(cards[2].subtitle, "Key point");
    EXPECT_EQ(cards[2].style, TitleCardStyle::lowerThird);
    EXPECT_EQ(undoSteps(), 3);

    // Opacity is held between 0.1 and 0.95, and not-a-number gives the lower limit. Titles are
    // trimmed, unlike effect segment names.
    const struct {
        float opacity, stored;
    } opacities[] = {{1, 0.95f}, {0, 0.1f}, {std::numeric_limits<float>::quiet_NaN(), 0.1f}};
    for (const auto& o : opacities) {
        TitleCardSegment c = cards[0];
        c.backgroundOpacity = o.opacity;
        c.title = "  Spaced \n";
        editor->updateTitleCard(c);
        EXPECT_FLOAT_EQ(editor->titleCards()[0].backgroundOpacity, o.stored);
        EXPECT_EQ(editor->titleCards()[0].title, "Spaced");
    }
}

TEST_F(RangedFixture, Overlays) {
    open(10);
    editor->addOverlay(OverlayType::spotlight, 5);
    editor->addOverlay(OverlayType::text, 9.8);
    editor->addOverlay(OverlayType::blur, -1);
    // An overlay added near the end may run past it: at 9.8 s it keeps 0.5 s and ends at 10.3 in a
    // 10 s project. A negative time becomes 0, which gives 0 to 3 s for the blur.
    const auto overlays = editor->overlays();
    ASSERT_EQ(overlays.size(), 3);  // in the order added
    EXPECT_FLOAT_EQ(overlays[0].intensity, 0.55f);
    EXPECT_EQ(overlays[1].startTime, 9.8);
    EXPECT_DOUBLE_EQ(overlays[1].endTime, 10.3);
    EXPECT_EQ(overlays[1].text, "Callout");
    EXPECT_FLOAT_EQ(overlays[1].intensity, 0.75f);
    EXPECT_EQ(overlays[1].rect, Rect(0.28, 0.74, 0.44, 0.12));
    EXPECT_EQ(overlays[2].startTime, 0);
    EXPECT_EQ(overlays[2].endTime, 3);
    EXPECT_EQ(editor->selectedTimelineItem()->id, overlays[2].id);

    // Rectangles are fractions of a whole of 1. A width of 0.3 at x = 0.9 is moved left to 1 − 0.3
    // = 0.7, a height of 0.02 is raised to 0.05, and a width of −0.5 counts as 0.5. Not-a-number
    // gives 0 for x and 0.05 for the height. Intensity is held to 0 to 1.
    const struct {
        Rect rect;
        float intensity;
        Rect stored;
        float storedIntensity;
    } updates[] = {
        {Rect(0.9, 0.5, 0.3, 0.02), 1.4f, Rect(0.7, 0.5, 0.3, 0.05), 1},
        {Rect(kNaN, -2, -0.5, kNaN), -1, Rect(0, 0, 0.5, 0.05), 0},
    };
    for (const auto& u : updates) {
        OverlayElement o = overlays[0];
        o.rect = u.rect;
        o.intensity = u.intensity;
        // Start 12 is clamped to the project's end and the end may not lie before the start, so 12
        // to 1 becomes 10 to 10. No minimum length is applied here.
        o.startTime = 12;
        o.endTime = 1;
        editor->updateOverlay(o);
        const OverlayElement stored = editor->overlays()[0];  // keeps its place
        expectRect(stored.rect, u.stored);
        EXPECT_FLOAT_EQ(stored.intensity, u.storedIntensity);
        EXPECT_EQ(stored.startTime, 10);
        EXPECT_EQ(stored.endTime, 10);
    }

    // A remove with an unknown id on a present list still costs a step and a redraw.
    const qsizetype steps = undoSteps();
    const qint64 revision = editor->renderRevision();
    editor->removeOverlay(QUuid::createUuid());
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(editor->renderRevision(), revision + 1);
    EXPECT_EQ(editor->overlays().size(), 3);
}

TEST(SelectionCommandRulesTest, ShiftedTimeRange) {
    // A shift keeps the length and stops at the borders: 4 to 9 moved by 3 would reach 12, so in 8
    // s the start is held at 8 − 5 = 3. Lengths are at least 0.2 s but not more than the duration,
    // so a project of 0.1 s gives 0 to 0.1.
    const struct {
        double s, e, d, duration, start, end;
    } cases[] = {
        {4, 9, 3, 8, 3, 8},         // a 5 s card at 4 s in 8 s, by +3
        {2, 2.1, 1, 10, 3, 3.2},    // shorter than 0.2 s: 0.2 s long
        {2, 2.1, 1, 0, 0, 0},       // no duration
        {1, 3, -5, 10, 0, 2},       //
        {0, 20, 1, 10, 0, 10},      // longer than the project
        {kNaN, 1, 1, 10, 0, 0.2},   // not finite
        {1, 2, kInf, 0.1, 0, 0.1},  //
    };
    for (const auto& c : cases) {
        const TimeRange r = SelectionCommandRules::shiftedTimeRange(c.s, c.e, c.d, c.duration);
        EXPECT_DOUBLE_EQ(r.start, c.start) << c.s << " " << c.e << " " << c.d;
        EXPECT_DOUBLE_EQ(r.end, c.end) << c.s << " " << c.e << " " << c.d;
    }
}

TEST_F(RangedFixture, CommandsOnTheSelectedItem) {
    // A new command object is made for each call; it acts on what the editor has selected, and
    // with nothing selected remove() returns false and there is no label.
    open(10);
    EXPECT_FALSE(SelectedItemCommands(*editor).remove());
    EXPECT_EQ(SelectedItemCommands(*editor).label(), std::nullopt);

    editor->addTitleCard(TitleCardKind::section, 4);
    EXPECT_EQ(SelectedItemCommands(*editor).label(), "section card");
    EXPECT_TRUE(SelectedItemCommands(*editor).nudge(10));
    EXPECT_EQ(editor->titleCards()[0].startTime, 8);
    EXPECT_EQ(editor->titleCards()[0].endTime, 10);
    // The end would be 10 − 1.9 = 8.1, but 8 + 0.4 = 8.4 is the least.
    EXPECT_TRUE(SelectedItemCommands(*editor).extendEnd(-1.9));  // the card keeps 0.4 s
    EXPECT_EQ(editor->titleCards()[0].endTime, 8.4);
    EXPECT_FALSE(SelectedItemCommands(*editor).nudge(kInf));
    EXPECT_FALSE(SelectedItemCommands(*editor).nudgeOverlay(0.1, 0.1));  // not an overlay

    editor->addOverlay(OverlayType::highlight, 1);
    EXPECT_EQ(SelectedItemCommands(*editor).label(), "highlight overlay");
    // x stops at 0.6, where the 0.40 wide rectangle meets the right edge at 1; y moves by the full
    // −0.02.
    EXPECT_TRUE(SelectedItemCommands(*editor).nudgeOverlay(0.5, -0.02));
    expectRect(editor->overlays()[0].rect, Rect(0.6, 0.26, 0.40, 0.28));
    EXPECT_FALSE(SelectedItemCommands(*editor).nudgeOverlay(kNaN, 0));
    const qsizetype steps = undoSteps();
    EXPECT_TRUE(SelectedItemCommands(*editor).nudge(0.1));
    EXPECT_EQ(undoSteps(), steps);  // commands take no step of their own
    EXPECT_DOUBLE_EQ(editor->overlays()[0].startTime, 1.1);

    // Removed by undo: the selection is cleared and nothing happens.
    editor->undo();
    EXPECT_TRUE(editor->overlays().isEmpty());
    EXPECT_FALSE(SelectedItemCommands(*editor).remove());
    EXPECT_EQ(editor->selectedTimelineItem(), std::nullopt);

    const auto effect = editor->addEffectSegment(1, 3, EffectSegmentPreset::focus);
    EffectSegment blank = *effect;
    blank.name = "  ";
    editor->updateEffectSegment(blank);  // stored as "Effect Segment"
    EXPECT_EQ(SelectedItemCommands(*editor).label(), "Effect Segment");
    editor->cutRegion(1, 2);
    EXPECT_EQ(SelectedItemCommands(*editor).label(), "cut");
    editor->setSpeed(3, 4, 2);
    EXPECT_EQ(SelectedItemCommands(*editor).label(), "speed segment");
    EXPECT_TRUE(SelectedItemCommands(*editor).nudge(0.05));
    EXPECT_DOUBLE_EQ(editor->project().editActions.last().startTime, 3.05);
    EXPECT_TRUE(SelectedItemCommands(*editor).remove());
    EXPECT_EQ(editor->editActions().size(), 1);

    const QUuid zoom = editor->zoomSegments().first().id;
    editor->selectZoomSegment(zoom);
    EXPECT_TRUE(SelectedItemCommands(*editor).remove());
    // Selects the zoom just removed: the label comes from the kind of item alone, so an id with no
    // zoom behind it still gets one.
    editor->selectZoomSegment(zoom);
    EXPECT_EQ(SelectedItemCommands(*editor).label(), "zoom");  // no lookup

    EXPECT_EQ(SelectionCommandRules::keyEventLabel("⌘K"), "⌘K key");
    EXPECT_EQ(SelectionCommandRules::effectSegmentLabel(" Name "), " Name ");
    // A blank name gives the lower-case wording here, while a blank name stored by the editor
    // becomes "Effect Segment".
    EXPECT_EQ(SelectionCommandRules::effectSegmentLabel(" "), "effect segment");
}

}  // namespace
}  // namespace quillorbit
