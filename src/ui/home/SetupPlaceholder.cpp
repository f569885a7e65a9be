/*
 * Stacks a symbol, a title and a detail text in the middle of its area. The labels start empty,
 * and set() replaces all three together.
 */
#include "ui/home/SetupPlaceholder.h"

#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quillorbit {

SetupPlaceholder::SetupPlaceholder(QWidget* parent)
    : QWidget(parent), icon_(new QLabel), title_(new QLabel), detail_(new QLabel) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    // Equal stretches above and below the labels keep them centred vertically at any height.
    layout->addStretch();
    for (QLabel* label : {icon_, title_, detail_}) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    layout->addStretch();
    Style::apply(title_, TextStyle::subheadlineSemibold);
    Style::apply(detail_, TextStyle::caption, NamedColor::secondary);
    detail_->setWordWrap(true);
}

// The symbol is drawn in the secondary colour of this moment, so a later colour change shows only
// after another call.
void SetupPlaceholder::set(const QString& symbol, const QString& title, const QString& detail) {
    icon_->setPixmap(Symbols::pixmap(symbol, 28, Style::color(NamedColor::secondary)));
    title_->setText(title);
    detail_->setText(detail);
}

QString SetupPlaceholder::title() const {
    return title_->text();
}
QString SetupPlaceholder::detail() const {
    return detail_->text();
}

}  // namespace quillorbit
