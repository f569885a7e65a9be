/*
 * Keeps the latest camera frame delivered by the session's signal and paints it scaled to cover
 * the widget, clipped to rounded corners.
 */
#include "ui/home/CameraPreviewView.h"

#include "platform/capture/CameraPreviewSession.h"
#include "ui/common/Style.h"

#include <QPainter>
#include <QPainterPath>

namespace quillorbit {

CameraPreviewView::CameraPreviewView(CameraPreviewSession& session, QWidget* parent)
    : QWidget(parent) {
    // Frames that arrive while the view is hidden are dropped, so a view shown again paints the
    // last frame it kept until the next one comes.
    connect(&session, &CameraPreviewSession::frameReady, this, [this](const QImage& frame) {
        if (isVisible()) {
            frame_ = frame;
            update();
        }
    });
}

void CameraPreviewView::clear() {
    frame_ = QImage();
    update();
}

void CameraPreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    painter.setClipPath(clip);
    painter.fillRect(rect(), Style::color(NamedColor::controlBackground));
    if (frame_.isNull()) {
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 1600x900 frame in a 400x400 view scales to about 711x400, so the target starts near x =
    // -156 and equal parts are cut off left and right.
    const QSizeF size =
        QSizeF(frame_.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatioByExpanding);
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                        size.height());
    painter.drawImage(target, frame_);
}

}  // namespace quillorbit
