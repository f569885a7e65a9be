// EditorVM: camera layouts, effect segments, title cards and overlays, and the commands on the
// selected timeline item. The clamps and defaults are in RangedItemRules and
// SelectionCommandRules.
#include "editor/EditorVM.h"

#include "editor/RangedItemRules.h"
#include "editor/SelectionCommandRules.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {

template <class T>
qsizetype indexOf(const std::optional<QList<T>>& list, const QUuid& id) {
    if (!list) {
        return -1;
    }
    const auto it =
        std::find_if(list->cbegin(), list->cend(), [&](const T& i) { return i.id == id; });
    return it == list->cend() ? -1 : it - list->cbegin();
}

template <class T>
std::optional<T> find(const std::optional<QList<T>>& list, const QUuid& id) {
    const qsizetype index = indexOf(list, id);
    return index < 0 ? std::nullopt : std::optional<T>(list->at(index));
}

template <class T>
std::optional<T> find(const QList<T>& list, const QUuid& id) {
    return find(std::optional<QList<T>>(list), id);
}

}  // namespace

// MARK: Common steps

template <class T>
void EditorVM::addRangedItem(std::optional<QList<T>> RecordingProject::*list, const T& item,
                             bool sorted) {
    QList<T> items = (project_.*list).value_or(QList<T>());
    items.append(item);
    if (sorted) {
        RangedItemRules::sortByStart(items);
    }
    project_.*list = std::move(items);
}

template <class T>
bool EditorVM::updateRangedItem(std::optional<QList<T>> RecordingProject::*list, const T& item,
                                bool sorted) {
    const qsizetype index = indexOf(project_.*list, item.id);
    if (index < 0) {
        return false;
    }
    QList<T> items = *(project_.*list);
    items[index] = item;
    if (sorted) {
        RangedItemRules::sortByStart(items);
    }
    project_.*list = std::move(items);
    stampModified();
    return true;
}

template <class T>
bool EditorVM::removeRangedItem(std::optional<QList<T>> RecordingProject::*list, const QUuid& id,
                                TimelineSelection::Kind kind) {
    if (!(project_.*list)) {
        return false;
    }
    saveState();
    QList<T> items = *(project_.*list);
    items.removeIf([&](const T& i) { return i.id == id; });
    clearSelectionIfMatching({kind, id});
    project_.*list = std::move(items);
    return true;
}

void EditorVM::syncEffectAudio() {
    refreshBackgroundMusicPreviewSource();
    syncTimelineAudioPreview(speedMultiplier(playheadTime_));
}

// MARK: Camera layouts

void EditorVM::addCameraLayout(CameraLayoutMode mode, std::optional<double> time) {
    if (!project_.webcamFileURL) {
        return;
    }
    const CameraLayoutSegment layout =
        RangedItemRules::newCameraLayout(mode, time.value_or(playheadTime_), duration());
    saveState();
    addRangedItem(&RecordingProject::cameraLayoutSegments, layout, true);
    project_.webcamEnabled = true;
    selectCameraLayout(layout.id);
    stampModified();
    bumpRenderRevision();
}

void EditorVM::updateCameraLayout(const CameraLayoutSegment& layout) {
    if (updateRangedItem(&RecordingProject::cameraLayoutSegments,
                         RangedItemRules::repaired(layout, duration()), true)) {
        bumpRenderRevision();
    }
}

void EditorVM::removeCameraLayout(const QUuid& id) {
    if (removeRangedItem(&RecordingProject::cameraLayoutSegments, id,
                         TimelineSelection::Kind::cameraLayout)) {
        stampModified();
        bumpRenderRevision();
    }
}

// MARK: Effect segments

std::optional<EffectSegment> EditorVM::addEffectSegment(double startTime, double endTime,
                                                        EffectSegmentPreset preset) {
    const auto segment = RangedItemRules::newEffectSegment(startTime, endTime, preset, duration());
    if (!segment) {
        return std::nullopt;
    }
    saveState();
    addRangedItem(&RecordingProject::effectSegments, *segment, true);
    selectEffectSegment(segment->id);
    stampModified();
    syncEffectAudio();
    bumpRenderRevision();
    return segment;
}

void EditorVM::updateEffectSegment(const EffectSegment& segment) {
    if (!updateRangedItem(&RecordingProject::effectSegments,
                          RangedItemRules::repaired(segment, duration()), true)) {
        return;
    }
    // During a drag the players follow when it ends.
    if (!isTimelineItemInteractionActive_) {
        syncEffectAudio();
    }
    bumpRenderRevision();
}

void EditorVM::removeEffectSegment(const QUuid& id) {
    if (!removeRangedItem(&RecordingProject::effectSegments, id,
                          TimelineSelection::Kind::effectSegment)) {
        return;
    }
    if (project_.effectSegments->isEmpty()) {
        project_.effectSegments.reset();
    }
    stampModified();
    syncEffectAudio();
    bumpRenderRevision();
}

// MARK: Title cards

void EditorVM::addTitleCard(TitleCardKind kind, std::optional<double> time) {
    const TitleCardSegment card =
        RangedItemRules::newTitleCard(kind, time.value_or(playheadTime_), project_, duration());
    saveState();
    addRangedItem(&RecordingProject::titleCardSegments, card, true);
    selectTitleCard(card.id);
    stampModified();
    bumpRenderRevision();
}

void EditorVM::updateTitleCard(const TitleCardSegment& card, bool trimTexts) {
    if (updateRangedItem(&RecordingProject::titleCardSegments,
                         RangedItemRules::repaired(card, duration(), trimTexts), true)) {
        bumpRenderRevision();
    }
}

void EditorVM::removeTitleCard(const QUuid& id) {
    if (removeRangedItem(&RecordingProject::titleCardSegments, id,
                         TimelineSelection::Kind::titleCard)) {
        stampModified();
        bumpRenderRevision();
    }
}

// MARK: Overlays

void EditorVM::addOverlay(OverlayType type, double time) {
    saveState();
    const OverlayElement overlay = RangedItemRules::newOverlay(type, time, duration());
    addRangedItem(&RecordingProject::overlayElements, overlay, false);
    selectOverlay(overlay.id);
    stampModified();
    bumpRenderRevision();
}

void EditorVM::updateOverlay(const OverlayElement& overlay) {
    if (updateRangedItem(&RecordingProject::overlayElements,
                         RangedItemRules::repaired(overlay, duration()), false)) {
        bumpRenderRevision();
    }
}

void EditorVM::removeOverlay(const QUuid& id) {
    if (removeRangedItem(&RecordingProject::overlayElements, id,
                         TimelineSelection::Kind::overlay)) {
        stampModified();
        bumpRenderRevision();
    }
}

// MARK: Commands on the selected timeline item

bool EditorVM::timelineSelectionExists(const TimelineSelection& item) const {
    using Kind = TimelineSelection::Kind;
    switch (item.kind) {
        case Kind::zoom:
            return find(zoomSegments_, item.id).has_value();
        case Kind::editAction:
            return find(project_.editActions, item.id).has_value();
        case Kind::overlay:
            return indexOf(project_.overlayElements, item.id) >= 0;
        case Kind::titleCard:
            return indexOf(project_.titleCardSegments, item.id) >= 0;
        case Kind::cameraLayout:
            return indexOf(project_.cameraLayoutSegments, item.id) >= 0;
        case Kind::effectSegment:
            return indexOf(project_.effectSegments, item.id) >= 0;
        case Kind::keyEvent:
            return find(keyEvents_, item.id).has_value();
    }
    return false;
}

bool EditorVM::removeSelectedTimelineItem() {
    if (!selectedTimelineItem_) {
        return false;
    }
    const TimelineSelection item = *selectedTimelineItem_;
    if (!timelineSelectionExists(item)) {
        clearTimelineSelection();
        return false;
    }
    using Kind = TimelineSelection::Kind;
    switch (item.kind) {
        case Kind::zoom:
            removeZoomSegment(item.id);
            break;
        case Kind::editAction:
            removeEditAction(item.id);
            break;
        case Kind::overlay:
            removeOverlay(item.id);
            break;
        case Kind::titleCard:
            removeTitleCard(item.id);
            break;
        case Kind::cameraLayout:
            removeCameraLayout(item.id);
            break;
        case Kind::effectSegment:
            removeEffectSegment(item.id);
            break;
        case Kind::keyEvent:
            removeKeyEvent(item.id);
            break;
    }
    return true;
}

bool EditorVM::retimeSelected(const std::function<TimeRange(double start, double end)>& range) {
    if (!selectedTimelineItem_) {
        return false;
    }
    const QUuid id = selectedTimelineItem_->id;
    // Copies the item with its new times into the kind's own update operation.
    const auto retime = [&](const auto& list, auto update) {
        auto item = find(list, id);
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
    switch (selectedTimelineItem_->kind) {
        case Kind::zoom: {
            const auto zoom = find(zoomSegments_, id);
            if (!zoom) {
                return false;
            }
            const TimeRange r = range(zoom->startTime, zoom->endTime);
            updateZoomSegmentTiming(id, r.start, r.end);
            return true;
        }
        case Kind::editAction: {
            const auto action = find(project_.editActions, id);
            if (!action) {
                return false;
            }
            const TimeRange r = range(action->startTime, action->endTime);
            updateEditActionTiming(id, r.start, r.end);
            return true;
        }
        case Kind::overlay:
            return retime(project_.overlayElements,
                          [this](const auto& item) { updateOverlay(item); });
        case Kind::titleCard:
            return retime(project_.titleCardSegments,
                          [this](const auto& item) { updateTitleCard(item); });
        case Kind::cameraLayout:
            return retime(project_.cameraLayoutSegments,
                          [this](const auto& item) { updateCameraLayout(item); });
        case Kind::effectSegment:
            return retime(project_.effectSegments,
                          [this](const auto& item) { updateEffectSegment(item); });
        case Kind::keyEvent:
            return false;  // key presses do not move
    }
    return false;
}

bool EditorVM::nudgeSelectedTimelineItem(double delta) {
    if (!std::isfinite(delta)) {
        return false;
    }
    const double d = duration();
    return retimeSelected([&](double start, double end) {
        return SelectionCommandRules::shiftedTimeRange(start, end, delta, d);
    });
}

bool EditorVM::extendSelectedTimelineItemEnd(double delta) {
    if (!std::isfinite(delta)) {
        return false;
    }
    return retimeSelected([&](double start, double end) { return TimeRange{start, end + delta}; });
}

bool EditorVM::nudgeSelectedOverlay(double dx, double dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy) || !selectedTimelineItem_ ||
        selectedTimelineItem_->kind != TimelineSelection::Kind::overlay) {
        return false;
    }
    auto overlay = find(project_.overlayElements, selectedTimelineItem_->id);
    if (!overlay) {
        return false;
    }
    overlay->rect.origin.x += dx;
    overlay->rect.origin.y += dy;
    updateOverlay(*overlay);
    return true;
}

std::optional<QString> EditorVM::selectedTimelineItemLabel() const {
    if (!selectedTimelineItem_) {
        return std::nullopt;
    }
    const QUuid id = selectedTimelineItem_->id;
    using Kind = TimelineSelection::Kind;
    using Rules = SelectionCommandRules;
    switch (selectedTimelineItem_->kind) {
        case Kind::zoom:
            return QStringLiteral("zoom");
        case Kind::cameraLayout:
            return QStringLiteral("camera layout");
        case Kind::editAction:
            if (const auto a = find(project_.editActions, id)) {
                return Rules::editActionLabel(a->type);
            }
            break;
        case Kind::overlay:
            if (const auto o = find(project_.overlayElements, id)) {
                return Rules::overlayLabel(o->type);
            }
            break;
        case Kind::titleCard:
            if (const auto c = find(project_.titleCardSegments, id)) {
                return Rules::titleCardLabel(c->kind);
            }
            break;
        case Kind::effectSegment:
            if (const auto s = find(project_.effectSegments, id)) {
                return Rules::effectSegmentLabel(s->name);
            }
            break;
        case Kind::keyEvent:
            if (const auto e = find(keyEvents_, id)) {
                return Rules::keyEventLabel(e->displayString);
            }
            break;
    }
    return std::nullopt;
}

}  // namespace quillorbit
