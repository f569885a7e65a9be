// EditorVM: looks, Smart Finish, readiness and the raw-asset export. The steps themselves are in
// SmartFinishPlanner and RawAssetExporter.
#include "editor/EditorVM.h"

#include "editor/RawAssetExporter.h"
#include "editor/SmartFinishPlanner.h"
#include "processing/render/RenderTracksBuilder.h"

namespace quillorbit {

void EditorVM::zoomFollowUp() {
    // Zooms of the user's are kept; automatic ones follow the look's zoom scale.
    if (RenderTracksBuilder::hasUserPlacedZooms(zoomSegments_)) {
        generateFrameTransforms(false);
    } else {
        regenerateAutomaticZooms(false);
    }
}

ProductionReadiness EditorVM::productionReadiness() const {
    return SmartFinishPlanner::readiness(project_, zoomSegments_, !keyEvents_.isEmpty());
}

void EditorVM::applyLookPreset(EditorLookPreset look) {
    // Always a step of its own, even when the look is already the project's; the zooms the
    // look's scale regenerates belong to it.
    runAsOneStep(
        [&] {
            applyLook(look, project_);
            stampModified();
            zoomFollowUp();
            markProjectModified();
        },
        true);
}

ProductionFinishSummary EditorVM::applySmartFinish() {
    ProductionFinishSummary summary;
    // Always a step of its own, like a look.
    runAsOneStep(
        [&] {
            summary = SmartFinishPlanner::finish(project_, captionSegments_, !keyEvents_.isEmpty());
            stampModified();
            zoomFollowUp();
            markProjectModified();
        },
        true);
    return summary;
}

int EditorVM::addSmartTitleCards() {
    saveState();
    project_.titleCardSegments = SmartFinishPlanner::smartTitleCards(project_);
    stampModified();
    bumpRenderRevision();
    return static_cast<int>(project_.titleCardSegments->size());
}

int EditorVM::exportRawAssets(const QString& folder) const {
    return RawAssetExporter::exportRawAssets(project_, mediaFolder(), folder);
}

}  // namespace quillorbit
