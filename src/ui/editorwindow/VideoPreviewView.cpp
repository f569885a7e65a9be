#include "ui/editorwindow/VideoPreviewView.h"

#include <QPainter>

namespace quillorbit {

VideoPreviewView::VideoPreviewView(ExactFrame exact, QuickFrame quick,
                                   PreviewFrameGate::Clock clock, QWidget* parent)
    : QWidget(parent),
      exact_(std::move(exact)),
      quick_(std::move(quick)),
      gate_([this](double seconds, bool exactOnly) { return render(seconds, exactOnly); },
            std::move(clock), this) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setAttribute(Qt::WA_OpaquePaintEvent);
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

PreviewFrameGate::Outcome VideoPreviewView::render(double seconds, bool exactOnly) {
    std::optional<QImage> frame;
    bool exact = true;
    if (!exactOnly && quick_) {
        frame = quick_(seconds, exact);
    } else if (exact_) {
        frame = exact_(seconds);
    }
    if (!frame || frame->isNull() || frame->width() <= 0 || frame->height() <= 0) {
        return PreviewFrameGate::Outcome::none;
    }
    image_ = std::move(*frame);
    imageTime_ = seconds;
    ++framesShown_;
    update();
    return exact ? PreviewFrameGate::Outcome::exact : PreviewFrameGate::Outcome::standIn;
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
