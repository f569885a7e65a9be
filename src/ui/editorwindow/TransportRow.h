#pragma once

#include "ui/editorwindow/ScrubSlider.h"

#include <QWidget>

class QLabel;
class QToolButton;

namespace quillorbit {

class EditorVM;

// Play/pause, the scrub slider and the time label over one editor model; the editor window and
// the full preview each have one. It holds the time its view shows (`currentTime`), which
// follows every move of the model's playhead.
//
// The slider counts milliseconds. Pressing it remembers whether the model was playing and
// pauses; moving it changes only `currentTime` (the preview follows, the playhead stays);
// releasing it seeks to `currentTime` and resumes playback when it was playing. A press on the
// groove is such a drag that starts with the handle under the pointer (ScrubSlider), so a click
// seeks to the clicked time. A change without a press (keys) is a press, move and release at once.
class TransportRow : public QWidget {
    Q_OBJECT

  public:
    // `labelWidth`: the time label's width (48 in the window, 52 in the full preview).
    TransportRow(EditorVM& editor, int labelWidth, QWidget* parent = nullptr);

    double currentTime() const { return currentTime_; }
    // Shows `seconds` without seeking (as when the playhead moved).
    void setCurrentTime(double seconds);
    // Pauses when playing, else plays.
    void togglePlayback();

    QToolButton* playButton() const { return play_; }
    ScrubSlider* slider() const { return slider_; }
    QLabel* timeLabel() const { return time_; }
    // The slider's upper end, in seconds.
    double sliderDuration() const;

  signals:
    void currentTimeChanged(double seconds);

  private:
    void beginScrub();
    void endScrub();
    void sliderChanged(int value);
    void showTime(double seconds);
    void refreshRange();
    void refreshPlayButton();

    EditorVM& editor_;
    double currentTime_ = 0;
    bool resumePlaybackAfterScrub_ = false;
    QToolButton* play_ = nullptr;
    ScrubSlider* slider_ = nullptr;
    QLabel* time_ = nullptr;
};

}  // namespace quillorbit
