/*
 * Fills one editor with timeline items, lays eight row widgets over it in a column, and renders
 * them to images that are partly compared with each other. The order matters: the key events are
 * on disk before the editor is reopened, and the rows are built once the items exist. The rows
 * share that editor, so a selection made through it shows up in the row under test. Assertions
 * cover only whether pictures differ and one pixel's colour, so exact looks are left to whoever
 * opens the files.
 */
#include "TimelineTestSupport.h"
#include "UiTestSupport.h"

#include "ui/timeline/EditRegionsTrackView.h"
#include "ui/timeline/ItemTrackView.h"
#include "ui/timeline/ShortcutTimelineTrackView.h"
#include "ui/timeline/TimelineRuler.h"
#include "ui/timeline/ZoomTrackView.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

using namespace timeline_testing;

// Every row with items, unselected, selected and in delete mode, as pictures in
// <build>/ui-snapshots/timeline-*.png, plus the whole stack.
TEST(TimelineSnapshots, EveryRowWithItemsSelectedAndNot) {
    TimelineFixture f;
    RecordingProject p = f.editor->project();
    p.webcamFileURL = QUrl::fromLocalFile(f.folder->path("webcam.mov"));
    f.editor->changeProject([&](RecordingProject& d) { d = p; });
    QList<KeyPressEvent> keys;
    const QStringList texts{"⌘S", "⌘C", "⌘V", "⇧⌘Z", "a", "b", "⌥←", "Return", "⌘&", "<b>"};
    for (int i = 0; i < 60; ++i) {
        // Times run from 0.3 s to 0.3 + 59 × 0.15 = 9.15 s, inside the 10 s timeline, and each of
        // the ten texts is used six times.
        KeyPressEvent e = key(0.3 + i * 0.15);
        e.displayString = texts[i % texts.size()];
        keys.append(e);
    }
    KeyPressEvent::writeFile(f.folder->path("key_events.json"), keys);
    // Replaces the editor so that it opens with the key events file in place. The old editor dies
    // here, so the reference `e` may only be taken afterwards.
    f.editor = openSynchronously(f.editor->project(), f.folder->services());
    EditorVM& e = *f.editor;
    e.addTitleCard(TitleCardKind::intro);
    e.addTitleCard(TitleCardKind::section, 4);
    // This is a copy: the new title reaches the editor only through updateTitleCard. Its markup
    // characters make it visible in the picture if a title is drawn as rich text.
    TitleCardSegment section = e.titleCards()[1];
    section.title = QStringLiteral("<b>Setup</b> & install");
    e.updateTitleCard(section);
    e.addTitleCard(TitleCardKind::outro);
    e.addCameraLayout(CameraLayoutMode::sideBySide, 1);
    e.addCameraLayout(CameraLayoutMode::cameraOnly, 6.5);
    e.addEffectSegment(2, 5, EffectSegmentPreset::quiet);
    // At 90 points a second this segment is only 18 points wide, and the hidden cursor region
    // below only 9, so narrow blocks are pictured too.
    e.addEffectSegment(6, 6.2, EffectSegmentPreset::voiceOnly);
    e.addOverlay(OverlayType::blur, 0.5);
    e.addOverlay(OverlayType::text, 5);
    OverlayElement text = e.overlays()[1];
    text.text = QStringLiteral("  Click here  ");
    e.updateOverlay(text);
    e.cutRegion(1, 2);
    e.setSpeed(3, 5, 2);
    e.hideCursorRegion(7, 7.1);
    e.addManualZoomSegment(8, 2, Rect(100, 100, 800, 450));
    e.setSelectedRangeStart(2.5);
    e.setSelectedRangeEnd(6);
    e.setPlayheadTime(4.6);

    QWidget stack;
    // Adding the rows to this layout makes them children of `stack`, which deletes them. `stack`
    // is declared after the fixture, so the rows go before the editor they refer to.
    auto* layout = new QVBoxLayout(&stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    auto* ruler = new TimelineRuler(e);
    auto* cards = new ItemTrackView(ItemTrackKind::titleCards, e);
    auto* layouts = new ItemTrackView(ItemTrackKind::cameraLayouts, e);
    auto* segments = new ItemTrackView(ItemTrackKind::effectSegments, e);
    auto* overlays = new ItemTrackView(ItemTrackKind::overlays, e);
    auto* regions = new EditRegionsTrackView(e);
    auto* zooms = new ZoomTrackView(e);
    auto* keysRow = new ShortcutTimelineTrackView(e);
    // `names` and `selections` are matched to this list by index, so a row added or moved here
    // needs the same change in both.
    const QList<QWidget*> rows{ruler, cards, layouts, segments, overlays, regions, zooms, keysRow};
    for (QWidget* row : rows) {
        layout->addWidget(row);
    }
    stack.resize(900, stack.sizeHint().height());
    stack.show();

    e.clearTimelineSelection();
    e.selectZoomSegment(std::nullopt);
    const QImage before = testing::renderToPng(stack, "timeline-unselected");
    const QStringList names{"ruler",   "cards",   "layouts", "segments",
                            "effects", "regions", "zooms",   "keys"};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        testing::renderToPng(*rows[i], "timeline-" + names[i] + "-unselected");
    }
    // Select one item per row in turn and picture that row.
    const QList<std::function<void()>> selections{
        [] {},
        [&] { e.selectTitleCard(e.titleCards()[1].id); },
        [&] { e.selectCameraLayout(e.cameraLayouts()[0].id); },
        [&] { e.selectEffectSegment(e.effectSegments()[0].id); },
        [&] { e.selectOverlay(e.overlays()[1].id); },
        [&] { e.selectEditAction(e.editActions()[1].id); },
        [&] { e.selectZoomSegment(e.zoomSegments().last().id); },
        [] {},
    };
    int changed = 0;
    // Skips the ruler and the keys row at the two ends, whose selection entries do nothing. That
    // leaves indices 1 to 6, hence the six changes expected below.
    for (qsizetype i = 1; i + 1 < rows.size(); ++i) {
        // Grabbed right before the selection, so the comparison sees only what selecting this
        // row's item changes.
        const QImage plain = rows[i]->grab().toImage();
        selections[i]();
        const QImage selected =
            testing::renderToPng(*rows[i], "timeline-" + names[i] + "-selected");
        changed += selected != plain ? 1 : 0;
    }
    EXPECT_EQ(changed, 6);
    for (auto* row : {cards, layouts, segments, overlays}) {
        row->setShowsDeleteControls(true);
    }
    regions->setShowsDeleteControls(true);
    zooms->setShowsDeleteControls(true);
    keysRow->setShowsDeleteControls(true);
    const QImage deleting = testing::renderToPng(stack, "timeline-delete-mode");
    EXPECT_NE(deleting, before);
    // The cut's fill shows at its middle on the regions row (1.5 s of 10 over 900 points).
    const QImage regionsPicture = regions->grab().toImage();
    // Pixel coordinates equal points only at a device pixel ratio of 1. The cut spans x 90 to 180,
    // so 135 is well clear of its edges.
    const QColor middle = regionsPicture.pixelColor(135, 18);
    // Asks only for a clearly red tint, so small changes of shade still pass.
    EXPECT_GT(middle.red(), middle.blue() + 40);
}

}  // namespace
}  // namespace quillorbit
