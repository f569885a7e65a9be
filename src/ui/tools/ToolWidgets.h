#pragma once

#include <QList>
#include <QString>

class QFrame;
class QHBoxLayout;
class QVBoxLayout;
class QColor;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace quillorbit {

// The parts every tool panel is made of: headline titles, the prominent main action, trash
// buttons and dividers.
class ToolWidgets {
  public:
    static QLabel* headline(const QString& text, QWidget* parent);
    static QLabel* caption(const QString& text, QWidget* parent);
    // A push button; `prominent` fills it with the accent colour (the panel's main action).
    static QPushButton* button(const QString& text, bool prominent, QWidget* parent,
                               const QString& symbol = {});
    // A flat destructive button showing the trash picture, with `help` as its tooltip.
    static QToolButton* trashButton(const QString& help, QWidget* parent);
    static QFrame* divider(QWidget* parent);
    // A zero-margin vertical column on `host`.
    static QVBoxLayout* column(QWidget* host, int spacing);
    // Adds a section's symbol and semibold caption title to `row`; returns the title.
    static QLabel* sectionTitle(const QString& symbol, const QString& text, QHBoxLayout* row,
                                QWidget* parent);
    // A list's section: 4 points above, its caption title, rows 6 points apart added to `list`.
    static QWidget* listSection(const QString& title, QWidget* parent, QVBoxLayout*& list);
    // A row of a list under `parent`, shown at once; its zero-margin layout in `layout`.
    static QWidget* listRow(QWidget* parent, QHBoxLayout*& layout);
    // Hides rows and deletes them on the next turn (a row's own button may be the caller).
    static void discardRows(QList<QWidget*>& rows);
    // `widget` keeps its room in the layout while hidden, so that showing it moves nothing
    // around it (a status line appearing under the controls the user is about to press).
    static void reserveRoom(QWidget* widget);
    // Marks `button` prominent or not (preset buttons follow the current value).
    static void setProminent(QPushButton* button, bool prominent);
};

}  // namespace quillorbit
