/*
 * Maps a colour name and an opacity to a QColor: the hues and white are fixed here, while accent
 * and secondary are asked of Style on each call.
 */
#include "ui/timeline/TimelineColors.h"

#include "ui/common/Style.h"

#include <algorithm>

namespace quillorbit {

QColor TimelineColors::color(TimelineColor name, double opacity) {
    QColor c;
    // No default case, so a compiler that checks enum switches can warn when a new name gets no
    // colour.
    switch (name) {
        case TimelineColor::red:
            c = QColor(0xe0, 0x1b, 0x24);
            break;
        case TimelineColor::orange:
            c = QColor(0xff, 0x78, 0x00);
            break;
        case TimelineColor::blue:
            c = QColor(0x35, 0x84, 0xe4);
            break;
        case TimelineColor::green:
            c = QColor(0x2e, 0xc2, 0x7e);
            break;
        case TimelineColor::indigo:
            c = QColor(0x58, 0x56, 0xd6);
            break;
        case TimelineColor::purple:
            c = QColor(0x91, 0x41, 0xac);
            break;
        case TimelineColor::teal:
            c = QColor(0x21, 0x90, 0xa4);
            break;
        case TimelineColor::white:
            c = Qt::white;
            break;
        case TimelineColor::accent:
            c = Style::color(NamedColor::accent);
            break;
        case TimelineColor::secondary:
            c = Style::color(NamedColor::secondary);
            break;
    }
    // Alpha runs from 0 to 1, so 1.5 becomes 1 and -0.2 becomes 0; it replaces any alpha a Style
    // colour brings.
    c.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

}  // namespace quillorbit
