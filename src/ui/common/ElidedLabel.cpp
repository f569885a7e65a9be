/*
 * Draws one line of plain text shortened to the current width, eliding again from the whole text
 * on each paint, so a resize leaves no stale string behind.
 */
#include "ui/common/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

namespace quillorbit {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    // Eliding cuts between characters and could split markup, so tags are shown as typed.
    setTextFormat(Qt::PlainText);
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(),
                          QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

}  // namespace quillorbit
