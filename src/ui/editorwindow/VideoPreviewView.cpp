#include "ui/editorwindow/VideoPreviewView.h"

#include <QPainter>

#include <algorithm>

namespace quillorbit {

VideoPreviewView::VideoPreviewView(PreviewSession& session, PreviewFrameGate::Clock clock,
                                   QWidget* parent)
    : QWidget(parent),
      session_(&session),
      gate_([this](double seconds, bool) { return render(seconds); }, std::move(clock), this) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&session, &PreviewSession::frameReady, this, &VideoPreviewView::show);
}

void VideoPreviewView::request(double seconds, qint64 revision) {
    gate_.request(seconds, revision);
}

void VideoPreviewView::setPlaying(bool playing) {
    if (playing_ != playing) {
        playing_ = playing;
        // Playing on from an exact picture, none from before it.
        playingFloor_.reset();
        if (playing && imageExact_) {
            playingFloor_ = pictureTime_;
        }
        update();
    }
}

PreviewFrameGate::Outcome VideoPreviewView::render(double seconds) {
    if (!session_) {
        return PreviewFrameGate::Outcome::none;
    }
    // The session answers later, the exact frame included; nothing more is owed here.
    session_->request(seconds);
    return PreviewFrameGate::Outcome::exact;
}

void VideoPreviewView::show(const PreviewTicket& ticket, const QImage& frame, bool exact,
                            double frameSeconds) {
    const bool newer = ticket.id > shownTicket_ || (ticket.id == shownTicket_ && exact);
    if (!newer || frame.isNull() || frame.width() <= 0 || frame.height() <= 0) {
        return;
    }
    const bool sameGeneration = ticket.generation == shownGeneration_;
    if (playing_ && sameGeneration && playingFloor_ && frameSeconds < *playingFloor_) {
        return;  // playing, the picture's time never goes back
    }
    if (playing_) {
        playingFloor_ = frameSeconds;
    }
    const bool samePicture = frame.cacheKey() == image_.cacheKey() && pictureTime_ == frameSeconds;
    image_ = frame;
    imageTime_ = ticket.seconds;
    pictureTime_ = frameSeconds;
    imageExact_ = exact;
    shownTicket_ = ticket.id;
    shownGeneration_ = ticket.generation;
    if (samePicture) {
        return;  // answered again with the picture on screen
    }
    ++framesShown_;
    emit pictureShown();
    update();
}

void VideoPreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (image_.isNull() || width() <= 0 || height() <= 0) {
        return;
    }
    const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                       fitted);
    if (playing_) {
        painter.drawImage(target, image_);
        return;
    }
    // Qt's own smooth scaling splits the picture across the raster engine's thread pool and
    // this thread waits for the parts; a paused picture is scaled here once instead.
    const double dpr = devicePixelRatioF();
    painter.drawImage(target.topLeft(), smoothPicture((QSizeF(target.size()) * dpr).toSize()));
}

const QImage& VideoPreviewView::smoothPicture(QSize pixels) {
    if (smoothKey_ == image_.cacheKey() && smooth_.size() == pixels) {
        return smooth_;
    }
    smoothKey_ = image_.cacheKey();
    const QImage source = image_.format() == QImage::Format_ARGB32_Premultiplied ||
                                  image_.format() == QImage::Format_RGB32
                              ? image_
                              : image_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (smoothArea_.mask.size() != pixels) {
        smoothArea_ = ScaledImageDraw::Coverage::roundedRect(QRectF(QPointF(), QSizeF(pixels)), 0,
                                                             QRect(QPoint(), pixels));
    }
    smooth_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    smooth_.fill(Qt::black);
    if (source.width() >= 2 && !smoothArea_.mask.isNull()) {
        const double scale = std::min(double(pixels.width()) / source.width(),
                                      double(pixels.height()) / source.height());
        scaler_.draw(source, scale, QPointF(), nullptr, smoothArea_, false, smooth_);
    }
    // Composed over opaque black, every pixel is opaque: copied to the screen as it stands.
    smooth_.reinterpretAsFormat(QImage::Format_RGB32);
    smooth_.setDevicePixelRatio(devicePixelRatioF());
    return smooth_;
}

}  // namespace quillorbit
