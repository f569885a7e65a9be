/*
 * Turns colour names and text styles into Qt colours and fonts, and puts them on widgets. The
 * colours are fixed values that do not follow the desktop's palette, while fonts start from the
 * application's own. apply combines the two for a label and leaves the colour to setTextColor.
 */
#include "ui/common/Style.h"

#include <QApplication>
#include <QLabel>

namespace quillorbit {

QColor Style::color(NamedColor name) {
    switch (name) {
        case NamedColor::text:
            return QColor(0x24, 0x24, 0x24);
        case NamedColor::secondary:
            return QColor(0x6e, 0x6e, 0x73);
        case NamedColor::accent:
            return QColor(0x1c, 0x71, 0xd8);
        case NamedColor::green:
            return QColor(0x26, 0xa2, 0x69);
        case NamedColor::orange:
            return QColor(0xe6, 0x61, 0x00);
        case NamedColor::red:
            return QColor(0xc0, 0x1c, 0x28);
        case NamedColor::separator:
            return QColor(0xd5, 0xd5, 0xd8);
        case NamedColor::controlBackground:
            return QColor(0xf3, 0xf3, 0xf5);
        case NamedColor::underPageBackground:
            return QColor(0xe4, 0xe4, 0xe7);
        case NamedColor::windowBackground:
            return QColor(0xfc, 0xfc, 0xfc);
        case NamedColor::blue:
            return QColor(0x35, 0x84, 0xe4);
        case NamedColor::purple:
            return QColor(0x91, 0x41, 0xac);
        case NamedColor::teal:
            return QColor(0x21, 0x90, 0xa4);
        case NamedColor::mint:
            return QColor(0x2e, 0xc2, 0x7e);
    }
    // Reached only by a value that is no enumerator, and gives an invalid colour. With no default
    // case, the compiler can warn when a new enumerator is not handled.
    return {};
}

QColor Style::color(NamedColor name, double alpha) {
    QColor c = color(name);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

QFont Style::font(TextStyle style) {
    // A copy of the application font: the family stays, and so does the weight where a case sets
    // none. Sizes are in pixels, so they do not vary with the font resolution as point sizes
    // would.
    QFont font = QApplication::font();
    switch (style) {
        case TextStyle::headline:
            font.setPixelSize(14);
            font.setWeight(QFont::Bold);
            break;
        case TextStyle::body:
            font.setPixelSize(13);
            break;
        case TextStyle::subheadline:
            font.setPixelSize(12);
            break;
        case TextStyle::subheadlineSemibold:
            font.setPixelSize(12);
            font.setWeight(QFont::DemiBold);
            break;
        case TextStyle::caption:
            font.setPixelSize(11);
            break;
        case TextStyle::caption2Semibold:
            font.setPixelSize(10);
            font.setWeight(QFont::DemiBold);
            break;
    }
    return font;
}

void Style::apply(QLabel* label, TextStyle style, NamedColor color) {
    // A label's default format guesses whether its text is markup; with this, tags show as typed.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font(style));
    setTextColor(label, color);
}

void Style::setTextColor(QWidget* widget, NamedColor color) {
    // Changes a copy, so the palette's other roles stay as they are. setColor without a group
    // covers active, inactive and disabled, so a disabled widget keeps this colour too.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, Style::color(color));
    palette.setColor(QPalette::Text, Style::color(color));
    widget->setPalette(palette);
}

}  // namespace quillorbit
