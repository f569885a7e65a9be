// EditorVM: camera layouts, effect segments, title cards and overlays. The clamps and defaults
// are in RangedItemRules.
#include "editor/EditorVM.h"

#include "editor/ItemLookup.h"
#include "editor/RangedItemRules.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

// MARK: Common steps

template <class T>
void EditorVM::addRangedItem(std::optional<QList<T>> RecordingProject::*list, const T& item,
                             bool sorted) {
    // This step neither saves the state nor stamps the project: the add methods call saveState()
    // before it and stampModified() after it. An absent list counts as empty, so the first item
    // creates the list.
    QList<T> items = (project_.*list).value_or(QList<T>());
    items.append(item);
    // Overlays pass false and keep the order in which they were added; the other three kinds are
    // kept by start.
    if (sorted) {
        RangedItemRules::sortByStart(items);
    }
    project_.*list = std::move(items);
}

// Replaces the stored item that has the same id as a whole, or returns false and leaves the
// project alone when there is none. Unlike adding and removing, it never calls saveState(), so a
// run of updates during a drag takes no steps here. It does stamp the project itself, so its
// callers must not expect to.
template <class T>
bool EditorVM::updateRangedItem(std::optional<QList<T>> RecordingProject::*list, const T& item,
                                bool sorted) {
    const qsizetype index = ItemLookup::indexOf(project_.*list, item.id);
    if (index < 0) {
        return false;
    }
    // The list is present here: indexOf() gives -1 for an absent one, which has already returned.
    QList<T> items = *(project_.*list);
    items[index] = item;
    // A changed start can move the item to another place, so `index` no longer holds after this.
    if (sorted) {
        RangedItemRules::sortByStart(items);
    }
    project_.*list = std::move(items);
    stampModified();
    return true;
}

// True means that the list was present, and the caller then still has to call stampModified(). The
// last removal leaves an empty list, not an absent one.
template <class T>
bool EditorVM::removeRangedItem(std::optional<QList<T>> RecordingProject::*list, const QUuid& id,
                                TimelineSelection::Kind kind) {
    // On a present list the removal is a step, also when no item has the identifier.
    if (!(project_.*list)) {
        return false;
    }
    // Comes before the change, so that the state saved still has the item.
    saveState();
    QList<T> items = *(project_.*list);
    // Takes out every item with this id, while an update changes only the first.
    items.removeIf([&](const T& i) { return i.id == id; });
    clearSelectionIfMatching({kind, id});
    project_.*list = std::move(items);
    return true;
}

// Effect segments can change the sound volumes in force at the playhead, so both the music and the
// timeline tracks are brought up to date, the tracks at the speed that holds there.
void EditorVM::syncEffectAudio() {
    refreshBackgroundMusicPreviewSource();
    syncTimelineAudioPreview(speedMultiplier(playheadTime_));
}

// MARK: Camera layouts

void EditorVM::addCameraLayout(CameraLayoutMode mode, std::optional<double> time) {
    // Without a webcam file nothing happens, and no state is saved.
    if (!project_.webcamFileURL) {
        return;
    }
    const CameraLayoutSegment layout =
        RangedItemRules::newCameraLayout(mode, time.value_or(playheadTime_), duration());
    saveState();
    addRangedItem(&RecordingProject::cameraLayoutSegments, layout, true);
    // PreviewFrameComposer reads no webcam pictures while this is false, so a new layout switches
    // the webcam on. It follows saveState(), so the saved state has the old value.
    project_.webcamEnabled = true;
    selectCameraLayout(layout.id);
    stampModified();
    bumpRenderRevision();
}

// The layout is repaired against the current duration before it is stored, so the stored values
// can differ from those passed in. An unknown id changes nothing and leaves the render revision as
// it is.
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
    // A refused range returns before saveState(), so it leaves no step behind.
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
    // Moves on during a drag too, unlike the sound.
    bumpRenderRevision();
}

void EditorVM::removeEffectSegment(const QUuid& id) {
    if (!removeRangedItem(&RecordingProject::effectSegments, id,
                          TimelineSelection::Kind::effectSegment)) {
        return;
    }
    // The list can be dereferenced because removeRangedItem() returned true only for a present
    // list and put it back. Only effect segments go back to an absent list when the last one is
    // removed.
    if (project_.effectSegments->isEmpty()) {
        project_.effectSegments.reset();
    }
    stampModified();
    syncEffectAudio();
    bumpRenderRevision();
}

// MARK: Title cards

void EditorVM::addTitleCard(TitleCardKind kind, std::optional<double> time) {
    // Made before the card is added, so newTitleCard() sees the project without it.
    const TitleCardSegment card =
        RangedItemRules::newTitleCard(kind, time.value_or(playheadTime_), project_, duration());
    saveState();
    addRangedItem(&RecordingProject::titleCardSegments, card, true);
    selectTitleCard(card.id);
    stampModified();
    bumpRenderRevision();
}

// `trimTexts` affects only the repair; the card is stored and sorted the same way either way.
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
    // Nothing here can refuse the overlay, so the state is saved at once. The time is required:
    // there is no fallback to the playhead as for layouts and title cards.
    saveState();
    const OverlayElement overlay = RangedItemRules::newOverlay(type, time, duration());
    addRangedItem(&RecordingProject::overlayElements, overlay, false);
    selectOverlay(overlay.id);
    stampModified();
    bumpRenderRevision();
}

// The overlay keeps its place in the list even when its start changes.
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

}  // namespace quillorbit
