/*
 * Exercises the editor's timeline operations on an open project: zooms, cuts, hidden cursor
 * ranges, speed ranges and the speeding up of typing. A typical test calls one operation and then
 * checks the resulting list together with what goes with it: the copy in the project, the
 * selection, the undo stack and the render revision. The limits that recur come from a 10 s
 * recording with a 1920 × 1080 source, which opens with two automatic zooms. Adding, removing and
 * regenerating take an undo step, while retiming and re-rating do not. Variants such as a missing
 * cursor track need a second editor, because the data is loaded on opening.
 */
#include "EditorFixtures.h"

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

using namespace editor_fixtures;

struct EditingFixture : ::testing::Test {
    std::unique_ptr<ProjectFolder> folder = ProjectFolder::make();
    std::unique_ptr<EditorVM> editor = openSynchronously(folder->project);

    // Finds an action by id, because positions shift as ranges are added and replaced. It throws
    // when the action is gone, so a lost action fails the test at once.
    const EditAction& action(const QUuid& id) const {
        for (const EditAction& a : editor->editActions()) {
            if (a.id == id) {
                return a;
            }
        }
        throw Error("noSuchAction");
    }
    // Throws when nothing is selected, as value() does on an empty optional.
    QUuid selectedID() const { return editor->selectedTimelineItem().value().id; }
};

TEST_F(EditingFixture, AddingAZoomCentresOnTheCursorAndSelectsIt) {
    const qint64 revision = editor->renderRevision();
    editor->addZoomSegment(4);  // the pointer is at (400, 300) in a 1920 × 1080 screen
    ASSERT_EQ(editor->zoomSegments().size(), 3);
    const ZoomSegment& added = editor->zoomSegments()[1];  // sorted between the two others
    EXPECT_EQ(added.source, ZoomSource::manual);
    // A zoom added at 4 s runs for 1.8 s, from 0.55 s before that time to 1.25 s after it.
    EXPECT_DOUBLE_EQ(added.startTime, 3.45);
    EXPECT_DOUBLE_EQ(added.endTime, 5.25);
    // Centred on the mapped sample (render space has y up: 1080 − 300), then moved inside
    // the source on the left.
    EXPECT_EQ(added.zoomRect.x(), 0);
    EXPECT_NEAR(added.zoomRect.midY(), 780, 1e-9);
    EXPECT_EQ(editor->zoomSegments()[0].source, ZoomSource::automatic);  // others untouched
    EXPECT_EQ(editor->selectedZoomSegmentID(), std::optional(added.id));
    EXPECT_EQ(editor->project().zoomSegments, editor->zoomSegments());
    EXPECT_EQ(editor->undoStack().size(), 1);
    EXPECT_EQ(editor->renderRevision(), revision + 1);
    // Shows that the frame transforms were rebuilt with the new zoom and not just the list: 4.5 s
    // lies inside it, so the scale there must exceed the scale at the start.
    EXPECT_GT(FrameTransform::at(editor->frameTransforms(), 4.5).scale,
              editor->frameTransforms().first().scale * 1.01);

    // Without a cursor sample near the time: the middle of the source.
    RecordingProject bare = folder->project;
    // A cursor file that does not exist still lets the project open, but with no samples and so no
    // automatic zooms; the added zoom is the only one in the list. The middle of 1920 × 1080 is
    // (960, 540).
    bare.cursorDataFileURL = QUrl::fromLocalFile(folder->path("none.json"));
    const auto plain = openSynchronously(bare);
    plain->addZoomSegment(4);
    ASSERT_EQ(plain->zoomSegments().size(), 1);
    EXPECT_DOUBLE_EQ(plain->zoomSegments()[0].zoomRect.midX(), 960);
    EXPECT_DOUBLE_EQ(plain->zoomSegments()[0].zoomRect.midY(), 540);
}

TEST_F(EditingFixture, ZoomsShorterThanTwoTenthsAreRefused) {
    // The length is checked after the range is cut to the recording. 0.3 s around 10 would be 9.85
    // to 10.15; the end is held at 10, and the 0.15 s left are too short.
    editor->addManualZoomSegment(5, 0.1, Rect(0, 0, 640, 360));
    editor->addManualZoomSegment(10, 0.3, Rect(0, 0, 640, 360));  // 9.85 to 10: 0.15 s
    EXPECT_EQ(editor->zoomSegments().size(), 2);
    EXPECT_TRUE(editor->undoStack().isEmpty());

    // Exactly 0.2 s is accepted. The 10 × 10 rectangle is enlarged to 50 × 50, the smallest size
    // allowed here.
    editor->addManualZoomSegment(5, 0.2, Rect(0, 0, 10, 10));
    ASSERT_EQ(editor->zoomSegments().size(), 3);
    const ZoomSegment& added = editor->zoomSegments()[1];
    EXPECT_EQ(added.zoomRect, Rect(0, 0, 50, 50));
    EXPECT_EQ(added.zoomInDuration, 0.25);
    EXPECT_EQ(added.zoomOutDuration, 0.2);

    // A recording of 0.1 s has no room for a zoom of the least length, so the request is dropped
    // without an undo step.
    RecordingProject tiny = folder->project;
    tiny.duration = MediaTime::fromSeconds(0.1);
    const auto shortProject = openSynchronously(tiny);
    shortProject->addZoomSegment(0.05);
    EXPECT_TRUE(shortProject->undoStack().isEmpty());
}

TEST_F(EditingFixture, ChangingOneRectangleMakesEveryZoomTheUsers) {
    // The second zoom must have keyframes to begin with, or the check that they are dropped would
    // prove nothing.
    ASSERT_TRUE(editor->zoomSegments()[1].keyframes.has_value());
    const QList<ZoomSegment> before = editor->zoomSegments();
    // The rectangle is fitted into the source: x rises from -10 to 0 and the width falls from 4000
    // to 1920, while y and height already fit. The other zoom becomes manual and loses its
    // keyframes too, but keeps its rectangle.
    editor->updateZoomSegment(before[0].id, Rect(-10, 20, 4000, 300));
    for (const ZoomSegment& z : editor->zoomSegments()) {
        EXPECT_EQ(z.source, ZoomSource::manual);
        EXPECT_FALSE(z.keyframes.has_value());
    }
    EXPECT_EQ(editor->zoomSegments()[0].zoomRect, Rect(0, 20, 1920, 300));
    EXPECT_EQ(editor->zoomSegments()[1].zoomRect, before[1].zoomRect);
    EXPECT_EQ(editor->undoStack().size(), 1);
    editor->undo();
    // Undo brings back the whole list, including the automatic source and the keyframes that the
    // edit removed.
    EXPECT_EQ(editor->zoomSegments(), before);

    // An unknown id takes no undo step. The stack is empty at this point because the edit above
    // was undone.
    editor->updateZoomSegment(QUuid::createUuid(), Rect(0, 0, 100, 100));
    EXPECT_TRUE(editor->undoStack().isEmpty());
}

TEST_F(EditingFixture, RemovingTheSelectedZoomClearsTheSelection) {
    const QUuid id = editor->zoomSegments()[0].id;
    editor->selectZoomSegment(id);
    editor->removeZoomSegment(id);
    EXPECT_EQ(editor->zoomSegments().size(), 1);
    // Removing one zoom turns the one that remains into a manual zoom, as changing a rectangle
    // does.
    EXPECT_EQ(editor->zoomSegments()[0].source, ZoomSource::manual);
    EXPECT_EQ(editor->selectedZoomSegmentID(), std::nullopt);
    EXPECT_EQ(editor->selectedTimelineItem(), std::nullopt);
    EXPECT_EQ(editor->project().zoomSegments, editor->zoomSegments());
}

TEST_F(EditingFixture, RetimingAZoomKeepsTheListSorted) {
    const QList<ZoomSegment> before = editor->zoomSegments();
    editor->updateZoomSegmentTiming(before[0].id, 9.9, 12);
    ASSERT_EQ(editor->zoomSegments().size(), 2);
    EXPECT_EQ(editor->zoomSegments()[1].id, before[0].id);
    // The end is held at 10, and the start moves back from 9.9 to 9.8 so that the zoom keeps its
    // least length of 0.2 s. Now the later of the two, it moves from first to second place.
    EXPECT_DOUBLE_EQ(editor->zoomSegments()[1].startTime, 9.8);
    EXPECT_EQ(editor->zoomSegments()[1].endTime, 10);
    EXPECT_FALSE(editor->isApplyingTimelineChanges());  // outside a drag: at once
    EXPECT_TRUE(editor->undoStack().isEmpty());
    // Retiming takes no undo step, yet it still counts as a change to the project and renews the
    // stamp.
    EXPECT_NE(editor->project().modifiedAt, folder->project.modifiedAt);
}

TEST_F(EditingFixture, RegeneratingAutomaticZooms) {
    const QList<ZoomSegment> automatic = editor->zoomSegments();
    editor->addManualZoomSegment(8, 1, Rect(0, 0, 640, 360));
    const QList<ZoomSegment> withManual = editor->zoomSegments();
    const qint64 revision = editor->renderRevision();

    // The return value says whether the zooms were regenerated. One manual zoom is enough to
    // refuse when replacement is not allowed.
    EXPECT_FALSE(editor->regenerateAutomaticZooms(false));  // a manual zoom is there: kept
    EXPECT_EQ(editor->zoomSegments(), withManual);
    EXPECT_EQ(editor->undoStack().size(), 1);
    EXPECT_EQ(editor->renderRevision(), revision + 1);  // still rebuilt

    // With replacement allowed, the manual zoom goes as well, the two automatic ones return and
    // the first of them is selected.
    EXPECT_TRUE(editor->regenerateAutomaticZooms(true));
    EXPECT_EQ(editor->undoStack().size(), 2);
    ASSERT_EQ(editor->zoomSegments().size(), 2);
    EXPECT_EQ(editor->zoomSegments()[0].source, ZoomSource::automatic);
    EXPECT_EQ(editor->selectedZoomSegmentID(), std::optional(editor->zoomSegments()[0].id));

    // Wholly automatic lists (or empty ones) are regenerated without replacement too.
    editor->removeZoomSegment(editor->zoomSegments()[0].id);
    // Both have to go: removing the first made the other manual, and that would block regeneration
    // without replacement. The steps add up to five: one manual zoom, one replacement, two
    // removals and this last regeneration.
    editor->removeZoomSegment(editor->zoomSegments()[0].id);
    editor->regenerateAutomaticZooms(false);
    EXPECT_EQ(editor->zoomSegments().size(), automatic.size());
    EXPECT_EQ(editor->undoStack().size(), 5);

    // Without a cursor track nothing changes, even when replacing.
    RecordingProject bare = folder->project;
    bare.cursorDataFileURL = QUrl::fromLocalFile(folder->path("none.json"));
    const auto plain = openSynchronously(bare);
    plain->addZoomSegment(4);
    EXPECT_FALSE(plain->regenerateAutomaticZooms(true));
    EXPECT_EQ(plain->zoomSegments().size(), 1);
    EXPECT_EQ(plain->undoStack().size(), 1);
}

TEST_F(EditingFixture, CutsAndHiddenCursorRanges) {
    // A range of no length is refused before an undo step is taken.
    editor->cutRegion(5, 5);
    EXPECT_TRUE(editor->editActions().isEmpty());
    EXPECT_TRUE(editor->undoStack().isEmpty());

    editor->cutRegion(5.4, 12.9);
    ASSERT_EQ(editor->editActions().size(), 1);
    // A copy, so its id and label stay usable after the list changes below.
    const EditAction cut = editor->editActions()[0];
    EXPECT_EQ(cut.type, EditAction::EditType::cut);
    // The label drops fractions of a second and shows the end as it was asked for, 12.9 as 0:12,
    // although the recording ends at 10 s.
    EXPECT_EQ(cut.description, "Cut 0:05 to 0:12");
    EXPECT_EQ(cut.value, std::nullopt);
    EXPECT_EQ(selectedID(), cut.id);
    EXPECT_EQ(editor->selectedTimelineItem()->kind, TimelineSelection::Kind::editAction);

    const qint64 revision = editor->renderRevision();
    editor->hideCursorRegion(1, 2);
    EXPECT_EQ(editor->editActions()[1].description, "Hide cursor 0:01 to 0:02");
    EXPECT_EQ(editor->renderRevision(), revision + 1);
    EXPECT_EQ(editor->undoStack().size(), 2);

    const QUuid cutID = cut.id;
    // The cut is selected explicitly so that its removal has a selection to clear. The hidden
    // range must survive.
    editor->selectEditAction(cutID);
    editor->removeCutAction(cutID);
    EXPECT_EQ(editor->editActions().size(), 1);
    EXPECT_EQ(editor->selectedTimelineItem(), std::nullopt);
    EXPECT_EQ(editor->project().editActions.size(), 1);
}

TEST_F(EditingFixture, SpeedRanges) {
    editor->setSpeed(5, 8, 2);
    const QUuid overlapping = editor->editActions()[0].id;
    // 6 to 9 overlaps 5 to 8, so the older range is removed whole, not trimmed to 5 to 6.
    editor->setSpeed(6, 9, 2);
    const QUuid touching = editor->editActions()[0].id;
    editor->cutRegion(3, 4);
    // (6 to 9 overlapped 5 to 8 and replaced it.)
    ASSERT_EQ(editor->editActions().size(), 2);
    EXPECT_EQ(editor->editActions()[0].id, touching);
    EXPECT_NE(touching, overlapping);

    // This range only touches the one starting at 6, which therefore stays. It also covers the cut
    // from 3 to 4, which stays because only speed ranges replace each other. The rate of 10 is
    // limited to 4.
    editor->setSpeed(2, 6, 10);
    ASSERT_EQ(editor->editActions().size(), 3);
    const EditAction& fast = editor->editActions()[2];  // appended, not sorted
    EXPECT_EQ(fast.value, std::optional(4.0));
    EXPECT_EQ(fast.description, "Speed 4.00x");
    EXPECT_EQ(editor->editActions()[0].id, touching);
    EXPECT_EQ(editor->speedMultiplier(4), 4);

    // The lower limit works the same way: 0.1 is raised to 0.5.
    editor->setSpeed(0, 1, 0.1);
    EXPECT_EQ(editor->editActions().last().description, "Speed 0.50x");

    // Re-rating and retiming take no snapshot and leave the selection.
    const qsizetype steps = editor->undoStack().size();
    const auto selection = editor->selectedTimelineItem();
    editor->updateSpeedActionMultiplier(touching, 1.5);
    EXPECT_EQ(action(touching).description, "Speed 1.50x");
    // Retiming rewrites the label to show the times in place of the rate, while the rate itself
    // stays 1.5.
    editor->updateEditActionTiming(touching, 2, 6);
    EXPECT_EQ(action(touching).description, "Speed 0:02 to 0:06");
    EXPECT_EQ(action(touching).value, std::optional(1.5));
    // The same rule as for zooms: the end is held at 10 and the start moves back to leave 0.2 s.
    editor->updateEditActionTiming(touching, 9.9, 12);
    EXPECT_DOUBLE_EQ(action(touching).startTime, 9.8);
    EXPECT_EQ(action(touching).endTime, 10);

    const QUuid cut = editor->editActions()[1].id;
    const QString cutLabel = action(cut).description;
    // A cut has no rate, so re-rating it changes neither its value nor its label.
    editor->updateSpeedActionMultiplier(cut, 3);
    EXPECT_EQ(action(cut).value, std::nullopt);
    EXPECT_EQ(action(cut).description, cutLabel);
    EXPECT_EQ(editor->undoStack().size(), steps);
    EXPECT_EQ(editor->selectedTimelineItem(), selection);
    EXPECT_EQ(editor->project().editActions.size(), editor->editActions().size());
}

TEST_F(EditingFixture, TypingSpeedUp) {
    // The fixture typed at 1.0, 1.2 and 1.4 s; a speed range over it is replaced.
    editor->setSpeed(1.5, 3, 2);
    editor->cutRegion(0.2, 0.4);
    const auto selection = editor->selectedTimelineItem();
    // Returns the number of typing bursts found. The new range starts 0.25 s before the first
    // press and ends 0.55 s after the last: 1.0 - 0.25 = 0.75 and 1.4 + 0.55 = 1.95. It overlaps
    // the speed range from 1.5 to 3 and so replaces it, but leaves the cut alone.
    EXPECT_EQ(editor->speedUpTypingSegments(3), 1);
    ASSERT_EQ(editor->editActions().size(), 2);
    const EditAction& cut = editor->editActions()[0];  // sorted by start
    const EditAction& typing = editor->editActions()[1];
    EXPECT_EQ(cut.type, EditAction::EditType::cut);
    EXPECT_DOUBLE_EQ(typing.startTime, 0.75);
    EXPECT_DOUBLE_EQ(typing.endTime, 1.95);
    EXPECT_EQ(typing.description, "Typing 3.0x");
    EXPECT_EQ(typing.value, std::optional(3.0));
    EXPECT_EQ(editor->undoStack().size(), 3);
    EXPECT_EQ(editor->selectedTimelineItem(), selection);
    editor->undo();
    EXPECT_EQ(editor->editActions().size(), 2);
    // Undo also restores the earlier order, with the speed range before the cut as they were
    // added, and not sorted by start.
    EXPECT_EQ(editor->editActions()[0].type, EditAction::EditType::speedChange);

    // No burst: nothing changes and no snapshot is taken.
    RecordingProject sparse = folder->project;
    // Presses 1.1 s apart are too sparse to form a burst. The file is written before the new
    // editor opens, since that is when it is read.
    KeyPressEvent::writeFile(sparse.keyEventsFileURL->toLocalFile(),
                             {key(1.0), key(2.1), key(3.2)});
    const auto quiet = openSynchronously(sparse);
    EXPECT_EQ(quiet->speedUpTypingSegments(3), 0);
    EXPECT_TRUE(quiet->undoStack().isEmpty());
}

}  // namespace
}  // namespace quillorbit
