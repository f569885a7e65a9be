#pragma once

#include <QString>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace quillorbit {

// The row builders shared by the recording setup sheet's columns.
class SetupRows {
  public:
    // A switch row: symbol (28 by 28), title over a wrapping detail, the switch at the end.
    static QWidget* toggle(const QString& title, const QString& detail, const QString& symbol,
                           QCheckBox** box);
    // The same label without a switch; `layout` receives the row's layout for more items.
    static QWidget* labelRow(const QString& title, const QString& detail, const QString& symbol,
                             QHBoxLayout** layout);
    // A labelled menu picker row: the title 48 wide, then the picker.
    static QWidget* picker(const QString& title, QComboBox** picker);
    // A symbol label followed by a title in the subheadline font, semibold.
    static QWidget* sectionTitle(const QString& symbol, const QString& title);
    // A borderless button showing only a symbol, with a help tip.
    static QWidget* symbolButton(const QString& symbol, const QString& tip);
    static QWidget* divider(bool vertical);
    // A column layout for `owner`: `spacing` between items, `margin` on every side.
    static QVBoxLayout* stack(QWidget* owner, int spacing, int margin = 0);
};

}  // namespace quillorbit
