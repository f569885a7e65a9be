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
    // The zooms the look's scale regenerates belong to the look's step. A look the project
    // already has takes none.
    asOneStep([&] {
        applyLook(look, project_);
        stampModified();
        zoomFollowUp();
        markProjectModified();
    });
}

ProductionFinishSummary EditorVM::applySmartFinish() {
    ProductionFinishSummary summary;
    // One step, like a look.
    asOneStep([&] {
        summary = SmartFinishPlanner::finish(project_, captionSegments_, !keyEvents_.isEmpty());
        stampModified();
        zoomFollowUp();
        markProjectModified();
    });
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
