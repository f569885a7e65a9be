#pragma once

#include "model/StyleEnums.h"

#include <optional>

namespace quillorbit {

// What the captions rows show for a project and the editor's caption generation.
struct CaptionRowsState {
    bool toggleOn = false;
    bool toggleEnabled = false;
    bool generateShown = false;
    bool generateEnabled = false;
    bool generateBusy = false;  // the small progress indicator stands in for the icon
    bool subtitleRowsShown = false;
    bool operator==(const CaptionRowsState&) const = default;
};

// Which size rows the webcam's shape uses.
struct WebcamShapeRows {
    bool roundness = false;
    bool width = false;
    bool height = false;
    bool operator==(const WebcamShapeRows&) const = default;
};

// When the rows of the captions, key badge and webcam blocks are shown. Pure.
class OverlayRowRules {
  public:
    // The toggle is usable only with a captions file; the generate button is there only
    // without one; the subtitle look rows show with the subtitles on or a captions file.
    static CaptionRowsState captionRows(bool hasCaptionsFile, std::optional<bool> subtitlesEnabled,
                                        bool canGenerate, bool generating);
    // The badge rows follow either the project's or the style's flag.
    static bool badgeRowsShown(bool projectFlag, bool styleFlag) {
        return projectFlag || styleFlag;
    }
    static WebcamShapeRows shapeRows(WebcamShape shape);
};

}  // namespace quillorbit
