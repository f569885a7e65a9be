/*
 * Carries out delete, move, trim and naming for the one timeline item the editor has selected. The
 * selection holds a kind and an id and may outlive its item, so remove() and the moves look the id
 * up in the list of that kind before they act. nudge() and extendEnd() differ in the new range
 * they compute; retime() finds the item, calls that function and passes the result to the editor's
 * update operation. The only state is the reference to the editor, which must outlive this object.
 */
#include "editor/SelectedItemCommands.h"

#include "editor/EditorVM.h"
#include "editor/ItemLookup.h"
#include "editor/SelectionCommandRules.h"

#include <cmath>

namespace quillorbit {

// Zooms and key presses are read from the editor, the other kinds from lists in its project. The
// switch has no default, so a compiler can warn when a new kind is missing here.
bool SelectedItemCommands::exists(const TimelineSelection& item) const {
    using Kind = TimelineSelection::Kind;
    switch (item.kind) {
        case Kind::zoom:
            return ItemLookup::find(editor_.zoomSegments(), item.id).has_value();
        case Kind::editAction:
            return ItemLookup::find(editor_.project().editActions, item.id).has_value();
        case Kind::overlay:
            return ItemLookup::indexOf(editor_.project().overlayElements, item.id) >= 0;
        case Kind::titleCard:
            return ItemLookup::indexOf(editor_.project().titleCardSegments, item.id) >= 0;
        case Kind::cameraLayout:
            return ItemLookup::indexOf(editor_.project().cameraLayoutSegments, item.id) >= 0;
        case Kind::effectSegment:
            return ItemLookup::indexOf(editor_.project().effectSegments, item.id) >= 0;
        case Kind::keyEvent:
            return ItemLookup::find(editor_.recordedKeyEvents(), item.id).has_value();
    }
    return false;
}

bool SelectedItemCommands::remove() {
    if (!editor_.selectedTimelineItem()) {
        return false;
    }
    // A copy, so the id stays valid while the removal runs, even if that changes the selection.
    const TimelineSelection item = *editor_.selectedTimelineItem();
    // A stale selection is dropped here, so no remove operation is called with an id that is gone.
    if (!exists(item)) {
        editor_.clearTimelineSelection();
        return false;
    }
    using Kind = TimelineSelection::Kind;
    switch (item.kind) {
        case Kind::zoom:
            editor_.removeZoomSegment(item.id);
            break;
        case Kind::editAction:
            editor_.removeEditAction(item.id);
            break;
        case Kind::overlay:
            editor_.removeOverlay(item.id);
            break;
        case Kind::titleCard:
            editor_.removeTitleCard(item.id);
            break;
        case Kind::cameraLayout:
            editor_.removeCameraLayout(item.id);
            break;
        case Kind::effectSegment:
            editor_.removeEffectSegment(item.id);
            break;
        case Kind::keyEvent:
            editor_.removeKeyEvent(item.id);
            break;
    }
    return true;
}

// Calls `range` at most once, with the item's present times, and not at all when the item is gone.
// True means the update operation was called, not that the times changed: nudging an item back
// that already starts at 0 returns true as well.
bool SelectedItemCommands::retime(const std::function<TimeRange(double start, double end)>& range) {
    if (!editor_.selectedTimelineItem()) {
        return false;
    }
    const QUuid id = editor_.selectedTimelineItem()->id;
    // Copies the item with its new times into the kind's own update operation.
    const auto retime = [&](const auto& list, auto update) {
        // find() gives a copy, so the project's list stays as it is until update() takes the
        // changed item.
        auto item = ItemLookup::find(list, id);
        if (!item) {
            return false;
        }
        const TimeRange r = range(item->startTime, item->endTime);
        item->startTime = r.start;
        item->endTime = r.end;
        update(*item);
        return true;
    };
    using Kind = TimelineSelection::Kind;
    // Zooms and edit actions have operations that take an id and two times; the other four kinds
    // that can move are passed on as whole items through the lambda.
    switch (editor_.selectedTimelineItem()->kind) {
        case Kind::zoom: {
            const auto zoom = ItemLookup::find(editor_.zoomSegments(), id);
            if (!zoom) {
                return false;
            }
            const TimeRange r = range(zoom->startTime, zoom->endTime);
            editor_.updateZoomSegmentTiming(id, r.start, r.end);
            return true;
        }
        case Kind::editAction: {
            const auto action = ItemLookup::find(editor_.project().editActions, id);
            if (!action) {
                return false;
            }
            const TimeRange r = range(action->startTime, action->endTime);
            editor_.updateEditActionTiming(id, r.start, r.end);
            return true;
        }
        case Kind::overlay:
            return retime(editor_.project().overlayElements,
                          [this](const auto& item) { editor_.updateOverlay(item); });
        case Kind::titleCard:
            return retime(editor_.project().titleCardSegments,
                          [this](const auto& item) { editor_.updateTitleCard(item); });
        case Kind::cameraLayout:
            return retime(editor_.project().cameraLayoutSegments,
                          [this](const auto& item) { editor_.updateCameraLayout(item); });
        case Kind::effectSegment:
            return retime(editor_.project().effectSegments,
                          [this](const auto& item) { editor_.updateEffectSegment(item); });
        case Kind::keyEvent:
            return false;  // key presses do not move
    }
    return false;
}

bool SelectedItemCommands::nudge(double delta) {
    // shiftedTimeRange() answers a delta that is not finite with a range at 0, which would throw
    // the item to the start of the timeline.
    if (!std::isfinite(delta)) {
        return false;
    }
    const double d = editor_.duration();
    return retime([&](double start, double end) {
        return SelectionCommandRules::shiftedTimeRange(start, end, delta, d);
    });
}

bool SelectedItemCommands::extendEnd(double delta) {
    if (!std::isfinite(delta)) {
        return false;
    }
    // The sum is not bounded here: an item from 2 to 5 with a delta of -4 is passed on as 2 to 1,
    // and the limits are left to the item's update operation.
    return retime([&](double start, double end) { return TimeRange{start, end + delta}; });
}

bool SelectedItemCommands::nudgeOverlay(double dx, double dy) {
    // The id is looked up among the overlays alone, so other kinds are turned away first.
    if (!std::isfinite(dx) || !std::isfinite(dy) || !editor_.selectedTimelineItem() ||
        editor_.selectedTimelineItem()->kind != TimelineSelection::Kind::overlay) {
        return false;
    }
    auto overlay =
        ItemLookup::find(editor_.project().overlayElements, editor_.selectedTimelineItem()->id);
    if (!overlay) {
        return false;
    }
    // Changes the copy's position and leaves its size; the edges of the frame are not checked
    // here.
    overlay->rect.origin.x += dx;
    overlay->rect.origin.y += dy;
    editor_.updateOverlay(*overlay);
    return true;
}

// Where the words depend on the item's type, kind, name or key, it is looked up first; a failed
// lookup breaks out of the switch to the absent result at the end.
std::optional<QString> SelectedItemCommands::label() const {
    if (!editor_.selectedTimelineItem()) {
        return std::nullopt;
    }
    const QUuid id = editor_.selectedTimelineItem()->id;
    using Kind = TimelineSelection::Kind;
    using Rules = SelectionCommandRules;
    switch (editor_.selectedTimelineItem()->kind) {
        case Kind::zoom:
            return QStringLiteral("zoom");
        case Kind::cameraLayout:
            return QStringLiteral("camera layout");
        case Kind::editAction:
            if (const auto a = ItemLookup::find(editor_.project().editActions, id)) {
                return Rules::editActionLabel(a->type);
            }
            break;
        case Kind::overlay:
            if (const auto o = ItemLookup::find(editor_.project().overlayElements, id)) {
                return Rules::overlayLabel(o->type);
            }
            break;
        case Kind::titleCard:
            if (const auto c = ItemLookup::find(editor_.project().titleCardSegments, id)) {
                return Rules::titleCardLabel(c->kind);
            }
            break;
        case Kind::effectSegment:
            if (const auto s = ItemLookup::find(editor_.project().effectSegments, id)) {
                return Rules::effectSegmentLabel(s->name);
            }
            break;
        case Kind::keyEvent:
            if (const auto e = ItemLookup::find(editor_.recordedKeyEvents(), id)) {
                return Rules::keyEventLabel(e->displayString);
            }
            break;
    }
    return std::nullopt;
}

}  // namespace quillorbit
