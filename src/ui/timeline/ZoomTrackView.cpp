/*
 * Shows the zoom segments as blocks and turns clicks into new zooms. Editor changes lead to
 * refresh(), and blockEntries() describes the current segments together with the callbacks that
 * pass selection, timing and removal back to the editor. A left press is remembered until its
 * release, where clickTime() decides whether the pair was a click and at what time.
 */
#include "ui/timeline/ZoomTrackView.h"

#include "editor/EditorVM.h"
#include "ui/common/Style.h"
#include "ui/timeline/TimelineBlockLabels.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace quillorbit {

ZoomTrackView::ZoomTrackView(EditorVM& editor, QWidget* parent)
    : TimelineTrackRow(editor, kHeight, parent) {
    for (auto changed : {&EditorVM::zoomSegmentsChanged, &EditorVM::selectedZoomSegmentIDChanged,
                         &EditorVM::projectChanged}) {
        connect(&editor, changed, this, &ZoomTrackView::refresh);
    }
    refresh();
}

std::optional<double> ZoomTrackView::clickTime(QPointF end, QPointF travel, double width,
                                               double duration) {
    // Written as a negated "less than" so that a NaN travel is refused too, since comparisons with
    // NaN are false. A travel of exactly 3 is also refused.
    if (!(std::abs(travel.x()) < kClickTolerance && std::abs(travel.y()) < kClickTolerance)) {
        return std::nullopt;
    }
    // A release beyond either edge counts as one on the edge: x = -5 becomes 0.
    const double x = std::isnan(end.x()) ? 0.0 : std::max(std::min(end.x(), width), 0.0);
    // In a row 1000 wide spanning 60 s, x = 250 gives 15 s. The lower bound of 1 avoids dividing
    // by a zero width.
    return x / std::max(width, 1.0) * duration;
}

QList<TimelineTrackRow::BlockEntry> ZoomTrackView::blockEntries() const {
    EditorVM& e = *editor();
    // The callbacks may be called after the editor is gone, so they hold a guarded pointer and
    // check it first. From here on the local name hides the editor() accessor.
    QPointer<EditorVM> editor(&e);
    const double d = placementDuration();
    QList<BlockEntry> entries;
    for (const ZoomSegment& segment : e.zoomSegments()) {
        BlockEntry entry;
        entry.id = segment.id;
        entry.kind = BlockKind::zoomSegment;
        entry.span = {segment.startTime, segment.endTime};
        entry.look.color =
            segment.source == ZoomSource::automatic ? TimelineColor::blue : TimelineColor::green;
        entry.look.fillOpacity = 0.65;
        entry.look.whiteOutline = true;
        entry.look.whiteText = true;
        // A narrow block stays without text; the width compared is the drawn one, so it depends on
        // the row's width and duration.
        if (BlockDragMath::width(BlockKind::zoomSegment, entry.span, d, width()) > 42) {
            entry.look.text = TimelineBlockLabels::zoomLabel(segment);
        }
        entry.isSelected = e.selectedZoomSegmentID() == segment.id;
        entry.duration = d;
        entry.callbacks = bracketCallbacks();
        const QUuid id = segment.id;
        entry.callbacks.onSelect = [editor, id] {
            if (editor) {
                editor->selectZoomSegment(id);
            }
        };
        entry.callbacks.onUpdate = [editor, id](BlockSpan span) {
            if (editor) {
                editor->updateZoomSegmentTiming(id, span.start, span.end);
            }
        };
        entry.onRemove = [editor, id] {
            if (editor) {
                editor->removeZoomSegment(id);
            }
        };
        entry.menu = {{QStringLiteral("Remove Zoom"), false, false, entry.onRemove}};
        entries.append(entry);
    }
    return entries;
}

void ZoomTrackView::paintBelowBlocks(QPainter& painter) const {
    paintBackground(painter, Style::color(NamedColor::controlBackground));
}

void ZoomTrackView::paintAboveBlocks(QPainter& painter) const {
    paintPlayhead(painter, TimelineColors::color(TimelineColor::accent));
}

void ZoomTrackView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressPosition_ = event->position();
    }
}

void ZoomTrackView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressPosition_) {
        return;
    }
    const QPointF travel = event->position() - *pressPosition_;
    // Cleared before the checks below, so each press is used for at most one release.
    pressPosition_.reset();
    EditorVM* e = editor();
    const auto time = clickTime(event->position(), travel, width(), placementDuration());
    if (e == nullptr || !time) {
        return;
    }
    // Whether a zoom was added is told by comparing the segment count before and after the call.
    const qsizetype before = e->zoomSegments().size();
    e->addZoomSegment(*time);
    // The editor refuses a zoom shorter than 0.2 s; the tool opens only for a new zoom.
    if (e->zoomSegments().size() > before) {
        e->setSelectedTool(EditorTool::zoom);
    }
}

}  // namespace quillorbit
