/*
 * Builds the small widgets that tool panels share, styled and parented but mostly left for the
 * caller to place. Layouts the caller must fill come back as the return value or through a
 * reference parameter. The prominent look is remembered in properties on the button itself, so a
 * panel can set it again at every refresh at little cost.
 */
#include "ui/tools/ToolWidgets.h"

#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillorbit {

QLabel* ToolWidgets::headline(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    Style::apply(label, TextStyle::headline);
    return label;
}

QLabel* ToolWidgets::caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    Style::apply(label, TextStyle::caption, NamedColor::secondary);
    return label;
}

QPushButton* ToolWidgets::button(const QString& text, bool prominent, QWidget* parent,
                                 const QString& symbol) {
    QString shown = text;
    // Qt takes a single & in a button's text as a shortcut mark; doubled, it is drawn as one. The
    // text read back from the button keeps both.
    auto* button = new QPushButton(shown.replace(QLatin1Char('&'), QLatin1String("&&")), parent);
    if (!symbol.isEmpty()) {
        button->setIcon(Symbols::icon(symbol));
    }
    setProminent(button, prominent);
    return button;
}

void ToolWidgets::setProminent(QPushButton* button, bool prominent) {
    // "styled" tells a new button from a plain one: an unset "prominent" also reads as false. When
    // nothing changes, the style sheet is not set again.
    if (button->property("prominent").toBool() == prominent &&
        button->property("styled").toBool()) {
        return;
    }
    button->setProperty("prominent", prominent);
    button->setProperty("styled", true);
    if (prominent) {
        const QColor accent = Style::color(NamedColor::accent);
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                           " border-radius: 5px; padding: 4px 12px; }"
                           "QPushButton:disabled { background: %2; color: #f0f0f0; }")
                .arg(accent.name(), accent.lighter(160).name()));
    } else {
        // Without a sheet of its own the button goes back to the inherited look.
        button->setStyleSheet({});
    }
}

QVBoxLayout* ToolWidgets::column(QWidget* host, int spacing) {
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QLabel* ToolWidgets::sectionTitle(const QString& symbol, const QString& text, QHBoxLayout* row,
                                  QWidget* parent) {
    auto* picture = new QLabel(parent);
    picture->setPixmap(Symbols::pixmap(symbol, 14, Style::color(NamedColor::secondary)));
    row->addWidget(picture);
    auto* title = caption(text, parent);
    // A changed copy of the caption's font, so that its size and family stay.
    QFont semibold = title->font();
    semibold.setWeight(QFont::DemiBold);
    title->setFont(semibold);
    row->addWidget(title);
    return title;
}

QWidget* ToolWidgets::listSection(const QString& title, QWidget* parent, QVBoxLayout*& list) {
    auto* section = new QWidget(parent);
    list = new QVBoxLayout(section);
    list->setContentsMargins(0, 4, 0, 0);
    list->setSpacing(6);
    // The title is the first item, so rows appended to `list` later come below it.
    list->addWidget(caption(title, section));
    return section;
}

QWidget* ToolWidgets::listRow(QWidget* parent, QHBoxLayout*& layout) {
    auto* row = new QWidget(parent);
    layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    return row;
}

void ToolWidgets::discardRows(QList<QWidget*>& rows) {
    for (QWidget* old : std::as_const(rows)) {
        // Hidden at once, as the deletion waits for the event loop and the old rows would
        // otherwise still take up room beside the new ones.
        old->hide();
        old->deleteLater();
    }
    rows.clear();
}

QToolButton* ToolWidgets::trashButton(const QString& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(Symbols::icon(QStringLiteral("trash")));
    button->setAutoRaise(true);
    // Qt shows a tooltip as rich text when it looks like markup, hence the escaping; the
    // accessible name is plain text.
    button->setToolTip(help.toHtmlEscaped());
    button->setAccessibleName(help);
    return button;
}

QFrame* ToolWidgets::divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    // A plain-shadow QFrame line is drawn in the WindowText colour, so this role sets the colour
    // of the divider.
    palette.setColor(QPalette::WindowText, Style::color(NamedColor::separator));
    line->setPalette(palette);
    return line;
}

void ToolWidgets::reserveRoom(QWidget* widget) {
    // sizePolicy returns a copy, so the change counts only once it is set back.
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

}  // namespace quillorbit
