/*
 * Ties a play button, a millisecond slider and a time label to the editor's playhead in both
 * directions. Playhead moves come in through setCurrentTime(), which moves the handle silently;
 * user moves arrive as slider signals and reach the playhead only through endScrub(). Both ways
 * pass through showTime(), which keeps currentTime_, the label and listeners in step.
 */
#include "ui/editorwindow/TransportRow.h"

#include "editor/EditorVM.h"
#include "model/TimecodeFormatter.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/editorwindow/ScrubSlider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>

#include <cmath>
#include <limits>

namespace quillorbit {

namespace {
// Rounds to the nearest millisecond, so 2.5004 s gives 2500. The negated test also sends NaN to 0
// along with negative times, and the upper pin keeps the cast within int.
int milliseconds(double seconds) {
    const double ms = std::round(seconds * 1000);
    if (!(ms > 0)) {
        return 0;
    }
    return ms >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                 : static_cast<int>(ms);
}
}  // namespace

TransportRow::TransportRow(EditorVM& editor, int labelWidth, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    play_ = new QToolButton(this);
    play_->setFixedSize(36, 36);
    play_->setIconSize(QSize(28, 28));
    play_->setAutoRaise(false);
    play_->setFocusPolicy(Qt::TabFocus);
    connect(play_, &QToolButton::clicked, this, &TransportRow::togglePlayback);
    row->addWidget(play_);

    slider_ = new ScrubSlider(this);
    slider_->setSingleStep(1000);
    slider_->setPageStep(5000);
    connect(slider_, &QSlider::sliderPressed, this, &TransportRow::beginScrub);
    connect(slider_, &QSlider::sliderReleased, this, &TransportRow::endScrub);
    connect(slider_, &QSlider::valueChanged, this, &TransportRow::sliderChanged);
    row->addWidget(slider_, 1);

    time_ = new QLabel(this);
    Style::apply(time_, TextStyle::caption, NamedColor::secondary);
    time_->setFixedWidth(labelWidth);
    time_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(time_);

    connect(&editor_, &EditorVM::isPlayingChanged, this, &TransportRow::refreshPlayButton);
    connect(&editor_, &EditorVM::projectChanged, this, &TransportRow::refreshRange);
    connect(&editor_, &EditorVM::playheadTimeChanged, this,
            [this] { setCurrentTime(editor_.playheadTime()); });
    // The range comes first: setValue() pins to the current range, so a playhead set before it
    // would be cut to the slider's default maximum.
    refreshRange();
    refreshPlayButton();
    setCurrentTime(editor_.playheadTime());
}

double TransportRow::sliderDuration() const {
    return slider_->maximum() / 1000.0;
}

void TransportRow::setCurrentTime(double seconds) {
    {
        // Without the block, a playhead move would reach sliderChanged() and be taken for a key
        // press, pausing and seeking the model. While the user holds the handle it stays put, but
        // the label still follows.
        const QSignalBlocker block(slider_);
        if (!slider_->isSliderDown()) {
            slider_->setValue(milliseconds(seconds));
        }
    }
    showTime(seconds);
}

void TransportRow::showTime(double seconds) {
    currentTime_ = seconds;
    time_->setText(TimecodeFormatter::positional(seconds));
    emit currentTimeChanged(seconds);
}

void TransportRow::togglePlayback() {
    if (editor_.isPlaying()) {
        editor_.pausePlayback();
    } else {
        editor_.startPlayback();
    }
}

void TransportRow::beginScrub() {
    // Read before pausing, or the answer would be lost.
    resumePlaybackAfterScrub_ = editor_.isPlaying();
    editor_.pausePlayback();
}

void TransportRow::endScrub() {
    // Seeking first lets playback resume from the scrubbed time.
    editor_.seek(currentTime_);
    if (resumePlaybackAfterScrub_) {
        editor_.startPlayback();
    }
    resumePlaybackAfterScrub_ = false;
}

void TransportRow::sliderChanged(int value) {
    const double seconds = value / 1000.0;
    if (slider_->isSliderDown()) {
        showTime(seconds);  // a drag: only the shown time moves
        return;
    }
    beginScrub();
    showTime(seconds);
    endScrub();
}

void TransportRow::refreshRange() {
    // A shorter project can pull the slider's value down to the new end; blocked, that isn't taken
    // for a user's move.
    const QSignalBlocker block(slider_);
    slider_->setRange(0, milliseconds(editor_.duration()));
}

void TransportRow::refreshPlayButton() {
    const bool playing = editor_.isPlaying();
    play_->setIcon(
        Symbols::icon(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill")));
    play_->setToolTip(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
}

}  // namespace quillorbit
