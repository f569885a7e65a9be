/*
 * Gives the timeline row of edit actions its content: one block entry per action, built from the
 * editor's current state, plus the selected range painted behind the blocks and the playhead over
 * them. Editor signals drive it: a change to the actions, the selected item or the project runs a
 * full refresh, while a moved end of the selected range only repaints. The entries carry callbacks
 * that write back to the editor by action id, so the row itself stores no copy of the actions.
 */
#include "ui/timeline/EditRegionsTrackView.h"

#include "editor/EditorVM.h"
#include "ui/common/BandedPaint.h"
#include "ui/common/Style.h"
#include "ui/timeline/RangeSelection.h"
#include "ui/timeline/TimelineBlockLabels.h"
#include "ui/timeline/TimelineSeek.h"

#include <QPainter>

#include <cmath>

namespace quillorbit {

EditRegionsTrackView::EditRegionsTrackView(EditorVM& editor, QWidget* parent)
    : TimelineTrackRow(editor, kHeight, parent) {
    for (auto changed : {&EditorVM::editActionsChanged, &EditorVM::selectedTimelineItemChanged,
                         &EditorVM::projectChanged}) {
        connect(&editor, changed, this, &EditRegionsTrackView::refresh);
    }
    // The range ends are read only while painting and never by blockEntries(), so a repaint is
    // enough and the blocks need no rebuild.
    for (auto changed :
         {&EditorVM::selectedRangeStartChanged, &EditorVM::selectedRangeEndChanged}) {
        connect(&editor, changed, this, &EditRegionsTrackView::redraw);
    }
    refresh();
}

QList<TimelineTrackRow::BlockEntry> EditRegionsTrackView::blockEntries() const {
    EditorVM& e = *editor();
    // The callbacks below are kept after this call returns. QPointer turns null when the editor is
    // destroyed, so a late call does nothing.
    QPointer<EditorVM> editor(&e);
    QList<BlockEntry> entries;
    for (const EditAction& action : e.editActions()) {
        BlockEntry entry;
        entry.id = action.id;
        entry.kind = BlockKind::editAction;
        entry.span = {action.startTime, action.endTime};
        // A type without a case here would keep the BlockLook defaults, blue at 0.3.
        switch (action.type) {
            case EditAction::EditType::cut:
                entry.look.color = TimelineColor::red;
                entry.look.fillOpacity = 0.3;
                break;
            case EditAction::EditType::speedChange:
                entry.look.color = TimelineColor::blue;
                entry.look.fillOpacity = 0.3;
                break;
            case EditAction::EditType::hideCursor:
                entry.look.color = TimelineColor::orange;
                entry.look.fillOpacity = 0.32;
                break;
        }
        entry.look.text = TimelineBlockLabels::titleOf(action.type);
        entry.isSelected = e.selectedTimelineItem() ==
                           TimelineSelection{TimelineSelection::Kind::editAction, action.id};
        entry.duration = e.duration();
        // This assignment must come first, because it fills the whole struct. Only onSelect and
        // onUpdate are replaced afterwards; onBeginEdit and onEndEdit stay as bracketCallbacks()
        // made them.
        entry.callbacks = bracketCallbacks();
        const QUuid id = action.id;
        const double start = action.startTime;
        entry.callbacks.onSelect = [editor, id, start] {
            if (editor) {
                editor->selectEditAction(id);
                seekTimeline(*editor, start);
            }
        };
        entry.callbacks.onUpdate = [editor, id](BlockSpan span) {
            if (editor) {
                editor->updateEditActionTiming(id, span.start, span.end);
            }
        };
        entry.onRemove = [editor, id] {
            if (editor) {
                editor->removeEditAction(id);
            }
        };
        // The menu entry and the delete button run the same function.
        entry.menu = {{QStringLiteral("Remove"), false, false, entry.onRemove}};
        entries.append(entry);
    }
    return entries;
}

std::optional<QRectF> EditRegionsTrackView::rangeBand() const {
    const EditorVM* e = editor();
    if (e == nullptr) {
        return std::nullopt;
    }
    return RangeSelection::band(e->selectedRangeStart(), e->selectedRangeEnd(), placementDuration(),
                                width(), height());
}

void EditRegionsTrackView::paintBelowBlocks(QPainter& painter) const {
    paintBackground(painter, Style::color(NamedColor::underPageBackground));
    if (const auto band = rangeBand()) {
        // Exactly as wide as the range here (the timeline's band over all rows is at least 2).
        const auto* e = editor();
        // A band implies that both ends are set, which is what allows the dereferences. The
        // absolute value accepts the ends in either order: 2 and 5 in a placement duration of 10
        // on a row 400 wide give 3 / 10 * 400 = 120.
        const double w = std::abs(*e->selectedRangeEnd() - *e->selectedRangeStart()) /
                         placementDuration() * width();
        BandedPaint::fillRect(painter, QRectF(band->x(), 0, w, height()),
                              TimelineColors::color(TimelineColor::accent, 0.12));
    }
}

void EditRegionsTrackView::paintAboveBlocks(QPainter& painter) const {
    paintPlayhead(painter, TimelineColors::color(TimelineColor::accent));
}

}  // namespace quillorbit
