/*
 * Paints an export card by hand on top of QAbstractButton, which still supplies the clicks, the
 * focus and the enabled state. The setters store a flag and ask for a repaint; paintEvent() then
 * reads both flags and the card's own copy of the data. It places the parts from the widget's
 * rectangle: background and outline first, then symbol, selection mark, title with its optional
 * badge, and last the wrapped description.
 */
#include "ui/editorwindow/DestinationCardButton.h"

#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace quillorbit {

DestinationCardButton::DestinationCardButton(const ExportDestinationCard& card, QWidget* parent)
    : QAbstractButton(parent), card_(card) {
    // Painting reads card_.title directly; the button's text is what Qt offers to accessibility
    // tools as its name.
    setText(card.title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Independent of QAbstractButton's checked state: a click does not change it, so the caller has
// to.
void DestinationCardButton::setSelected(bool selected) {
    selected_ = selected;
    update();
}

void DestinationCardButton::setAvailable(bool available) {
    available_ = available;
    update();
}

void DestinationCardButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Availability just dims the card. setAvailable() leaves the button enabled, so a card marked
    // "Setup needed" can still be clicked.
    painter.setOpacity(available_ && isEnabled() ? 1.0 : 0.58);
    const QColor accent = Style::color(NamedColor::accent);
    QPainterPath path;
    // The half-pixel inset puts the 1-pixel outline on whole pixels: at 460 wide the path runs
    // from 0.5 to 459.5 and the pen covers 0 to 460.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QColor fill = accent;
    fill.setAlphaF(0.12f);
    painter.fillPath(path, selected_ ? fill : Style::color(NamedColor::windowBackground));
    QColor outline = accent;
    outline.setAlphaF(0.45f);
    painter.setPen(QPen(selected_ ? outline : Style::color(NamedColor::separator), 1));
    painter.drawPath(path);

    const QColor mark = selected_ ? accent : Style::color(NamedColor::secondary);
    const QRect inner = rect().adjusted(10, 10, -10, -10);
    painter.drawPixmap(inner.left(), inner.center().y() - 10,
                       Symbols::pixmap(card_.symbol, 20, mark));
    // The selection mark: a filled circle with a check, or an empty ring.
    const QRectF ring(inner.right() - 17.5, inner.center().y() - 8.5, 17, 17);
    if (selected_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(mark);
        painter.drawEllipse(ring);
        QPainterPath check;
        // Relative to the ring's corner the check goes (4.5, 9), (7.5, 12), (13, 5.5).
        check.moveTo(ring.left() + 4.5, ring.center().y() + 0.5);
        check.lineTo(ring.left() + 7.5, ring.center().y() + 3.5);
        check.lineTo(ring.right() - 4, ring.top() + 5.5);
        painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(check);
    } else {
        painter.setPen(QPen(mark, 1.2));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the 1.2 pen, so the empty ring has the same outer size as the filled
        // circle.
        painter.drawEllipse(ring.adjusted(0.6, 0.6, -0.6, -0.6));
    }
    const int left = inner.left() + 24 + 10;
    // At 460 wide inner.right() is 449, so the text starts at 44 and is 377 wide, ending about 10
    // pixels before the ring at 431.5.
    const int width = inner.right() - 28 - left;
    QFont titleFont = Style::font(TextStyle::subheadlineSemibold);
    painter.setFont(titleFont);
    painter.setPen(Style::color(NamedColor::text));
    const int titleHeight = QFontMetrics(titleFont).height();
    painter.drawText(QRect(left, inner.top(), width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     card_.title);
    if (!available_) {
        const QFont badgeFont = Style::font(TextStyle::caption2Semibold);
        const QString badge = QStringLiteral("Setup needed");
        const QFontMetrics fm(badgeFont);
        const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(card_.title);
        const QRect badgeRect(left + titleWidth + 6, inner.top(), fm.horizontalAdvance(badge) + 12,
                              fm.height() + 6);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(badgeRect), badgeRect.height() / 2.0,
                               badgeRect.height() / 2.0);
        painter.fillPath(capsule, Style::color(NamedColor::controlBackground));
        painter.setFont(badgeFont);
        painter.setPen(Style::color(NamedColor::secondary));
        painter.drawText(badgeRect, Qt::AlignCenter, badge);
    }
    const QFont captionFont = Style::font(TextStyle::caption);
    painter.setFont(captionFont);
    painter.setPen(Style::color(NamedColor::secondary));
    const QFontMetrics fm(captionFont);
    // At most two lines, the second cut with an ellipsis.
    QTextLayout layout(card_.description, captionFont);
    layout.beginLayout();
    QStringList lines;
    for (int i = 0; i < 2; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // The width decides how much text the line takes, so it is set before the line's range is
        // read or the next line is created.
        line.setLineWidth(width);
        lines << card_.description.mid(line.textStart(), line.textLength()).trimmed();
    }
    // A third line is created just to learn whether text is left over; this has to happen before
    // endLayout().
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    if (more && !lines.isEmpty()) {
        const qsizetype start = card_.description.indexOf(lines.last());
        // Elides all the text from the last line on: the wrapped line alone already fits and would
        // get no ellipsis.
        lines.last() = fm.elidedText(card_.description.mid(start), Qt::ElideRight, width);
    }
    int y = inner.top() + titleHeight + 3;
    for (const QString& line : lines) {
        painter.drawText(QRect(left, y, width, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         line);
        y += fm.height();
    }
}

}  // namespace quillorbit
