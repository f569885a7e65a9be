#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace quillorbit {

// The named colours of the windows.
enum class NamedColor {
    text,
    secondary,  // explanations, captions, inactive symbols
    accent,     // the selection, ready states, the level meter
    green,
    orange,
    red,
    separator,
    controlBackground,    // panels and rows
    underPageBackground,  // behind a picture that does not fill its area
    windowBackground,
    blue,  // the tints of the inspector's cards
    purple,
    teal,
    mint,
};

// The text styles, from the largest to the smallest.
enum class TextStyle {
    headline,
    body,
    subheadline,
    subheadlineSemibold,
    caption,
    caption2Semibold
};

class Style {
  public:
    static QColor color(NamedColor name);
    // The colour at an opacity from 0 (clear) to 1.
    static QColor color(NamedColor name, double alpha);
    static QFont font(TextStyle style);
    // Gives a label a text style and a colour; the text stays plain (never rich text).
    static void apply(QLabel* label, TextStyle style, NamedColor color = NamedColor::text);
    static void setTextColor(QWidget* widget, NamedColor color);
};

}  // namespace quillorbit
