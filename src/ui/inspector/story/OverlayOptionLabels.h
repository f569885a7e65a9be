#pragma once

#include "model/CameraLayoutSegment.h"
#include "model/StyleEnums.h"

#include <QList>
#include <QString>

namespace quillorbit {

// One option of a picker: the enumeration's case (as its integer) and its fixed label.
struct LabeledOption {
    int value = 0;
    QString label;
    bool operator==(const LabeledOption&) const = default;
};

// One button of the Layouts card.
struct LayoutButtonSpec {
    CameraLayoutMode mode = CameraLayoutMode::defaultOverlay;
    QString title;
    QString systemImage;
};

// The option labels of the captions, key badge, sound, cursor and webcam pickers, every case in
// declaration order. Pure.
class OverlayOptionLabels {
  public:
    static QList<LabeledOption> subtitlePositions();
    static QList<LabeledOption> shortcutPositions();
    static QList<LabeledOption> shortcutBadgeStyles();
    static QList<LabeledOption> keyboardSoundStyles();
    static QList<LabeledOption> clickSoundStyles();
    static QList<LabeledOption> cursorStyles();
    static QList<LabeledOption> webcamPositions();
    static QList<LabeledOption> webcamShapes();
    static QList<LayoutButtonSpec> layoutButtons();
};

}  // namespace quillorbit
