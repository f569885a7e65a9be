/*
 * Paints the clip's cuts, selection and playhead, and turns left-button gestures into signals.
 * Each paint reads the editor and the selection afresh, so whoever changes them has to call
 * update(). The strip converts no pointer position to time itself: it sends x with its current
 * width, and the receiver does the mapping. Its one piece of state is whether a left-button drag
 * is under way.
 */
#include "ui/tools/CutStrip.h"

#include "editor/EditorVM.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/timeline/RangeSelection.h"
#include "ui/tools/CutSelection.h"
#include "ui/tools/ToolWidgets.h"

#include <QMouseEvent>
#include <QPainter>

namespace quillorbit {

namespace {
constexpr int kHeight = 60;
}

CutStrip::CutStrip(const EditorVM& editor, const CutSelection& selection, QWidget* parent)
    : QWidget(parent), editor_(editor), selection_(selection) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);
}

QSize CutStrip::sizeHint() const {
    return {400, kHeight};
}

void CutStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double w = width();
    const double h = height();
    p.fillRect(rect(), Style::color(NamedColor::controlBackground));
    // The bands and the playhead share this duration and width, so equal times line up.
    const double duration = RangeSelection::safeDuration(editor_.project().duration.seconds());
    QColor red = Style::color(NamedColor::red);
    QFont font = Style::font(TextStyle::caption2Semibold);
    p.setFont(font);
    const QPixmap scissors = Symbols::pixmap(QStringLiteral("scissors"), 12, red);
    for (const EditAction& action : editor_.editActions()) {
        if (action.type != EditAction::EditType::cut) {
            continue;
        }
        const CutSelection::Band band =
            CutSelection::cutBand(action.startTime, action.endTime, duration, w);
        QColor fill = red;
        fill.setAlphaF(0.2);
        p.fillRect(QRectF(band.x, 0, band.width, h), fill);
        const double mid = band.x + band.width / 2;
        // The 12-point icon is centred on the band and sits above the middle, with the label below
        // it. For a band at 100, 40 wide, mid is 120, the icon starts at 114 and the text box
        // spans 90 to 150, so on a narrow band both may reach past its edges.
        p.drawPixmap(QPointF(mid - 6, h / 2 - 14), scissors);
        p.setPen(red);
        p.drawText(QRectF(mid - 30, h / 2, 60, 14), Qt::AlignHCenter | Qt::AlignTop,
                   QStringLiteral("Cut"));
    }
    // Drawn over the cuts and a little stronger, so a selection that overlaps a cut still shows.
    if (const auto band = selection_.selectionBand(duration, w)) {
        QColor fill = red;
        fill.setAlphaF(0.3);
        p.fillRect(QRectF(band->x, 0, band->width, h), fill);
    }
    const double x = CutSelection::positionOf(editor_.playheadTime(), duration, w);
    p.fillRect(QRectF(x - 1, 0, 2, h), Style::color(NamedColor::accent));
}

void CutStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    dragging_ = true;
    // Reporting the press itself anchors the selection before the pointer moves. During the drag
    // Qt keeps sending moves from outside the widget, so x can be negative or greater than the
    // width.
    emit dragChanged(event->position().x(), width());
}

void CutStrip::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        emit dragChanged(event->position().x(), width());
    }
}

void CutStrip::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go of another button leaves the left-button drag running.
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        emit dragEnded();
    }
}

}  // namespace quillorbit
