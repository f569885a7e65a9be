#pragma once

#include "ui/inspector/story/InspectorMarkTexts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QSignalBlocker>
#include <QString>

#include <initializer_list>
#include <span>

class QHBoxLayout;
class QLineEdit;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace quillorbit {

// The small pieces the cards' rows are made of, so every card draws them alike.
class InspectorRowParts {
  public:
    InspectorRowParts() = delete;

    // A bordered push button with a symbol and a text.
    static QPushButton* button(const QString& text, const QString& symbol, QWidget* parent);
    // A borderless button of a removal showing only `symbol` (red), with `help` as its tooltip
    // when not empty.
    static QToolButton* removeButton(const QString& symbol, const QString& help, QWidget* parent);
    // A caption text: caption font, secondary colour, wrapped.
    static QLabel* caption(const QString& text, QWidget* parent);
    // A label in the secondary colour before a control.
    static QLabel* label(const QString& text, QWidget* parent);
    // A horizontal line of widgets `spacing` apart, margins none.
    static QHBoxLayout* line(std::initializer_list<QWidget*> widgets, int spacing = 8);
    // A panel of a list row: window background, radius 6, contents inset 10 and 8 apart.
    static QWidget* rowPanel(QWidget* parent);

    // Shows `text` from its start, without signalling, unless the user is in the field.
    static void showText(QLineEdit* field, const QString& text);

    // A menu picker over the options, each item holding its case.
    template <class E>
    static QComboBox* picker(std::span<const OptionLabel<E>> options, QWidget* parent) {
        auto* box = new QComboBox(parent);
        for (const OptionLabel<E>& o : options) {
            box->addItem(QString::fromLatin1(o.label), static_cast<int>(o.value));
        }
        return box;
    }
    template <class E>
    static E choice(const QComboBox* box) {
        return static_cast<E>(box->currentData().toInt());
    }
    // Shows `value` without signalling, unless the picker is in use.
    template <class E>
    static void showChoice(QComboBox* box, E value) {
        if (box->hasFocus() && box->view() && box->view()->isVisible()) {
            return;
        }
        const QSignalBlocker blocker(box);
        box->setCurrentIndex(box->findData(static_cast<int>(value)));
    }
};

}  // namespace quillorbit
