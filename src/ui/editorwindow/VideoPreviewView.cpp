#include "ui/editorwindow/VideoPreviewView.h"

#include <QPainter>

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

void VideoPreviewView::show(const PreviewTicket& ticket, const QImage& frame, bool exact) {
    const bool newer = ticket.id > shownTicket_ || (ticket.id == shownTicket_ && exact);
    if (!newer || frame.isNull() || frame.width() <= 0 || frame.height() <= 0) {
        return;
    }
    image_ = frame;
    imageTime_ = ticket.seconds;
    imageExact_ = exact;
    shownTicket_ = ticket.id;
    ++framesShown_;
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
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !playing_);
    painter.drawImage(target, image_);
}

}  // namespace quillorbit
