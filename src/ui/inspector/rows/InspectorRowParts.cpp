/*
 * Builds the widgets and layouts that inspector rows share, and fills text fields without
 * disturbing the user. The functions keep no state; the widgets belong to the parent passed in,
 * whereas line() returns a layout without a parent that the caller must install.
 */
#include "ui/inspector/rows/InspectorRowParts.h"

#include "ui/inspector/InspectorCardControls.h"

#include "ui/common/RoundedPanel.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillorbit {

QPushButton* InspectorRowParts::button(const QString& text, const QString& symbol,
                                       QWidget* parent) {
    auto* b = new QPushButton(Symbols::icon(symbol), text, parent);
    b->setIconSize(QSize(14, 14));
    return b;
}

QToolButton* InspectorRowParts::removeButton(const QString& symbol, const QString& help,
                                             QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIcon(QIcon(Symbols::pixmap(symbol, 16, Style::color(NamedColor::red))));
    b->setIconSize(QSize(16, 16));
    if (!help.isEmpty()) {
        b->setToolTip(help);
    }
    return b;
}

QLabel* InspectorRowParts::caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // Plain text, so that characters such as "<b>" in a text appear literally instead of being
    // read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    Style::apply(l, TextStyle::caption, NamedColor::secondary);
    return l;
}

// Unlike caption(), does not wrap, so it stays on one line beside its control.
QLabel* InspectorRowParts::label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    Style::apply(l, TextStyle::caption, NamedColor::secondary);
    return l;
}

QHBoxLayout* InspectorRowParts::line(std::initializer_list<QWidget*> widgets, int spacing) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (QWidget* w : widgets) {
        // A null entry stands for a stretch: {label, nullptr, button} pushes the button to the
        // right end.
        if (w == nullptr) {
            row->addStretch(1);
        } else {
            row->addWidget(w);
        }
    }
    return row;
}

void InspectorRowParts::showText(QLineEdit* field, const QString& text) {
    InspectorCardControls::quietly(field, [&](QLineEdit* e) {
        // Equal text is left alone, which keeps the cursor, the selection and the undo history. A
        // real change also clears the field's modified flag, which ChapterRow::commitTyped()
        // relies on.
        if (e->text() != text) {
            e->setText(text);
            // setText() leaves the cursor at the end, which would scroll a long text past its
            // beginning.
            e->setCursorPosition(0);
        }
    });
}

// The caller adds its contents to the column through the panel's layout().
QWidget* InspectorRowParts::rowPanel(QWidget* parent) {
    auto* panel = new RoundedPanel(NamedColor::windowBackground, std::nullopt, 6, parent);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    return panel;
}

}  // namespace quillorbit
