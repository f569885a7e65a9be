#pragma once

#include "editor/EditorProjectMetrics.h"
#include "model/EditAction.h"
#include "model/OverlayElement.h"
#include "model/TitleCardSegment.h"

#include <QString>

namespace quillorbit {

// The arithmetic and wording of the commands on the selected timeline item. Pure; any thread.
class SelectionCommandRules {
  public:
    SelectionCommandRules() = delete;

    // The range [start, end] moved by `delta` keeping its length (at least 0.2 s, at most D)
    // inside 0...D; (0, min(0.2, D)) when any argument is not finite.
    static TimeRange shiftedTimeRange(double start, double end, double delta, double duration);

    // "cut", "speed segment", "cursor hide segment".
    static QString editActionLabel(EditAction::EditType type);
    // "blur overlay", "highlight overlay", "spotlight overlay", "text overlay".
    static QString overlayLabel(OverlayType type);
    // "intro card", "section card", "outro card".
    static QString titleCardLabel(TitleCardKind kind);
    // The name as stored, or "effect segment" when it is blank.
    static QString effectSegmentLabel(const QString& name);
    // The badge text followed by " key".
    static QString keyEventLabel(const QString& displayString);
};

}  // namespace quillorbit
