/*
 * Runs the grabber through runInBackground and paints the result of the latest request, or a
 * symbol with a line of text while there is no image. Two members keep requests in order: key_
 * drops repeated ones, and generation_ drops results that come too late.
 */
#include "ui/home/DisplaySnapshotView.h"

#include "platform/base/Error.h"
#include "ui/common/FutureCallbacks.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QPainter>

namespace quillorbit {

DisplaySnapshotView::DisplaySnapshotView(Grabber grab, QWidget* parent)
    : QWidget(parent), grab_(std::move(grab)) {}

void DisplaySnapshotView::showDisplay(const DisplayInfo& display, const QUuid& refreshID) {
    // A change of either part asks for a new still. Repeating the same pair does nothing, even
    // when its first attempt failed, so a retry needs a new refresh identifier.
    const QString key = QString::number(display.displayID) + QLatin1Char('-') +
                        refreshID.toString(QUuid::WithoutBraces);
    if (key == key_) {
        return;
    }
    key_ = key;
    const int generation = ++generation_;
    runInBackground(
        this,
        [grab = grab_, display] {
            try {
                return grab(display);
            } catch (const std::exception&) {
                // A thrown standard exception ends as a null image, which replaces the previous
                // still with the placeholder and is reported as snapshotLoaded(false).
                return QImage();
            }
        },
        [this, generation](const QImage& image) {
            // If request 1 finishes after request 2 was made, it compares 1 with 2 and is dropped
            // instead of covering the newer still.
            if (generation != generation_) {
                return;  // a newer still was asked for
            }
            image_ = image;
            update();
            emit snapshotLoaded(!image_.isNull());
        });
}

void DisplaySnapshotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Style::color(NamedColor::underPageBackground));
    if (!image_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
        // In a 322x202 view the area is 320x200, so a 1920x1080 still becomes 320x180 with 10
        // pixels free above and below it.
        QSizeF size = QSizeF(image_.size()).scaled(area.size(), Qt::KeepAspectRatio);
        const QRectF target(area.center().x() - size.width() / 2,
                            area.center().y() - size.height() / 2, size.width(), size.height());
        painter.drawImage(target, image_);
        return;
    }
    const QPixmap symbol =
        Symbols::pixmap(QStringLiteral("display"), 28, Style::color(NamedColor::secondary));
    const QFont font = Style::font(TextStyle::caption);
    const int textHeight = QFontMetrics(font).height();
    // Symbol, gap and text are centred together as one block.
    const int top = (height() - (symbol.height() + 8 + textHeight)) / 2;
    painter.drawPixmap((width() - symbol.width()) / 2, top, symbol);
    painter.setFont(font);
    painter.setPen(Style::color(NamedColor::secondary));
    painter.drawText(QRect(0, top + symbol.height() + 8, width(), textHeight), Qt::AlignCenter,
                     QStringLiteral("Preview unavailable"));
}

}  // namespace quillorbit
