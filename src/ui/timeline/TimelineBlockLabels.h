#pragma once

#include "model/CameraLayoutSegment.h"
#include "model/EditAction.h"
#include "model/EffectSegmentPreset.h"
#include "model/OverlayElement.h"
#include "model/TitleCardSegment.h"
#include "model/ZoomSegment.h"

#include <QString>

namespace quillorbit {

// The texts and symbol names the timeline's blocks, rows and menus show.
class TimelineBlockLabels {
  public:
    TimelineBlockLabels() = delete;

    // The title as stored unless it is blank, else "Intro", "Section" or "Outro".
    static QString titleCardLabel(const TitleCardSegment& card);
    static QString titleOf(TitleCardKind kind);
    static QString titleOf(TitleCardStyle style);
    static QString titleOf(CameraLayoutMode mode);
    static QString symbolOf(CameraLayoutMode mode);
    static QString titleOf(OverlayType type);
    static QString symbolOf(OverlayType type);
    static QString titleOf(EffectSegmentPreset preset);
    // A text overlay's trimmed text unless blank, else the type's title.
    static QString overlayLabel(const OverlayElement& overlay);
    // "Cut", "Speed" or "Hide Cursor".
    static QString titleOf(EditAction::EditType type);
    // "Full" for the all-zero rectangle, else "Zoom".
    static QString zoomLabel(const ZoomSegment& segment);
    // Doubles "&" so that a menu shows the text as it is.
    static QString menuText(const QString& text);
};

}  // namespace quillorbit
