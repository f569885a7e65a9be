/*
 * Assembles the small rows and controls of the recording setup sheet from Qt widgets, styled
 * through Style and Symbols. The row builders return widgets without a parent, so the caller owns
 * them until they are placed in a layout or given one; stack instead installs a layout on the
 * owner it is given. Controls that the caller wires up later come back through pointer arguments,
 * which must not be null. Nothing is remembered between calls.
 */
#include "ui/home/SetupRows.h"

#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillorbit {

QWidget* SetupRows::labelRow(const QString& title, const QString& detail, const QString& symbol,
                             QHBoxLayout** layoutOut) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* icon = new QLabel;
    icon->setFixedSize(28, 28);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(Symbols::pixmap(symbol, 20, Style::color(NamedColor::text)));
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title);
    Style::apply(titleLabel, TextStyle::body);
    auto* detailLabel = new QLabel(detail);
    Style::apply(detailLabel, TextStyle::caption, NamedColor::secondary);
    detailLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    texts->addWidget(detailLabel);
    // The texts take all the spare width, so whatever toggle or another caller appends to the
    // layout afterwards sits at the trailing edge.
    layout->addLayout(texts, 1);
    *layoutOut = layout;
    return row;
}

QWidget* SetupRows::toggle(const QString& title, const QString& detail, const QString& symbol,
                           QCheckBox** box) {
    QHBoxLayout* layout = nullptr;
    QWidget* row = labelRow(title, detail, symbol, &layout);
    *box = new QCheckBox;
    (*box)->setAccessibleName(title);
    layout->addWidget(*box, 0, Qt::AlignVCenter);
    return row;
}

QWidget* SetupRows::picker(const QString& title, QComboBox** picker) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* label = new QLabel(title);
    Style::apply(label, TextStyle::caption, NamedColor::secondary);
    label->setFixedWidth(48);
    layout->addWidget(label);
    *picker = new QComboBox;
    (*picker)->setAccessibleName(title);
    (*picker)->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    (*picker)->setMinimumContentsLength(8);
    // Only the combo box stretches. Its size hint comes from the minimum of 8 characters and not
    // from its longest entry, so a long entry does not widen the row.
    layout->addWidget(*picker, 1);
    return row;
}

QWidget* SetupRows::sectionTitle(const QString& symbol, const QString& title) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // An empty symbol leaves the icon label out entirely, so the title starts at the edge without
    // the spacing of 6.
    if (!symbol.isEmpty()) {
        auto* icon = new QLabel;
        icon->setPixmap(Symbols::pixmap(symbol, 14, Style::color(NamedColor::text)));
        layout->addWidget(icon);
    }
    auto* label = new QLabel(title);
    Style::apply(label, TextStyle::subheadlineSemibold);
    layout->addWidget(label);
    layout->addStretch(1);
    return row;
}

QWidget* SetupRows::symbolButton(const QString& symbol, const QString& tip) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(Symbols::icon(symbol));
    button->setIconSize(QSize(14, 14));
    // Qt shows a tooltip as rich text when the string looks like markup, so the tip is escaped;
    // the accessible name takes it as it is.
    button->setToolTip(tip.toHtmlEscaped());
    button->setAccessibleName(tip);
    return button;
}

QWidget* SetupRows::divider(bool vertical) {
    auto* line = new QFrame;
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    if (vertical) {
        line->setFixedWidth(1);
    } else {
        line->setFixedHeight(1);
    }
    QPalette palette = line->palette();
    // A plain frame line is drawn in the WindowText colour, so this entry decides the line's
    // colour.
    palette.setColor(QPalette::WindowText, Style::color(NamedColor::separator));
    line->setPalette(palette);
    return line;
}

QVBoxLayout* SetupRows::stack(QWidget* owner, int spacing, int margin) {
    // Constructing the layout with owner installs it there, so owner must not have a layout yet.
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace quillorbit
