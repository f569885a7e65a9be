/*
 * Builds one audio row: a header of icon, title and trailing label above an AudioWaveformView that
 * shows through a shorter clip widget with rounded corners. setContent hands a full set of values
 * to the labels and the strip, while setCurrentTime touches the strip alone. The strip does the
 * loading, mapping and drawing; the row itself paints just its background.
 */
#include "ui/timeline/AudioTimelineTrackView.h"

#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/timeline/AudioWaveformView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace quillorbit {

namespace {

// Shows the middle of the 60-point strip through a rounded window of the row's strip height.
class StripClip : public QWidget {
  public:
    StripClip(AudioWaveformView* strip, QWidget* parent) : QWidget(parent), strip_(strip) {
        // The strip is created without a parent, so this is what hands its ownership to the clip.
        strip_->setParent(this);
        setFixedHeight(AudioTimelineTrackView::kStripHeight);
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        const int h = strip_->height();
        // Centres the taller strip in the window. The strip is 32 * 60 / 42 = 45 high in integers,
        // so the offset is (32 - 45) / 2 = -6, which hides 6 points above and 7 below.
        strip_->setGeometry(0, (height() - h) / 2, width(), h);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 5, 5);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
        QWidget::resizeEvent(event);
    }

  private:
    AudioWaveformView* strip_;
};

}  // namespace

AudioTimelineTrackView::AudioTimelineTrackView(QWidget* parent) : QWidget(parent) {
    // Of the 56 points, 8 go to the margins, 2 to the spacing and 32 to the clip, which leaves 14
    // for the header.
    setFixedHeight(kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(2);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(8, 0, 8, 0);
    header->setSpacing(4);
    icon_ = new QLabel(this);
    title_ = new QLabel(this);
    Style::apply(title_, TextStyle::caption2Semibold, NamedColor::secondary);
    trailing_ = new QLabel(this);
    Style::apply(trailing_, TextStyle::caption, NamedColor::secondary);
    QFont digits = trailing_->font();
    digits.setStyleHint(QFont::Monospace);
    trailing_->setFont(digits);
    header->addWidget(icon_);
    header->addWidget(title_);
    header->addStretch(1);
    header->addWidget(trailing_);
    column->addLayout(header);
    waveform_ = new AudioWaveformView;
    // The strip keeps the proportion of its drawing to the window it shows through (60 to 42
    // at full size), so the loudest bars just reach the window's edges.
    waveform_->setFixedHeight(kStripHeight * AudioWaveformView::kHeight / 42);
    clip_ = new StripClip(waveform_, this);
    column->addWidget(clip_);
}

void AudioTimelineTrackView::setContent(const Content& content) {
    title_->setText(content.title);
    if (content.systemImage != systemImage_) {
        systemImage_ = content.systemImage;
        icon_->setPixmap(Symbols::pixmap(systemImage_, 12, Style::color(NamedColor::secondary)));
    }
    trailing_->setText(content.trailingText.value_or(QString()));
    trailing_->setVisible(content.trailingText.has_value());
    // Mapping and time go in before the URL, because setAudioUrl can finish at once for a missing
    // file and emit loadFinished; listeners then find this row's values in place.
    waveform_->setMapping(std::max(content.duration, 0.001), content.editActions, content.loops);
    waveform_->setCurrentTime(content.currentTime);
    waveform_->setAudioUrl(content.audioURL.value_or(QUrl()));
}

void AudioTimelineTrackView::setCurrentTime(double seconds) {
    waveform_->setCurrentTime(seconds);
}

QString AudioTimelineTrackView::title() const {
    return title_->text();
}

QString AudioTimelineTrackView::trailingText() const {
    // isVisibleTo asks whether the label would show if the row did, so the text is also returned
    // while the row is not on screen.
    return trailing_->isVisibleTo(this) ? trailing_->text() : QString();
}

void AudioTimelineTrackView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Style::color(NamedColor::underPageBackground));
}

}  // namespace quillorbit
