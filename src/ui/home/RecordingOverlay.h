#pragma once

#include <QFuture>
#include <QWidget>

#include <functional>

class QLabel;
class QStackedWidget;
class QToolButton;
class QFrame;

namespace quillorbit {

class RecordingVM;

// The controls of a running recording: the elapsed time (00:00 until a recording has
// started, so the controls shown for a start read as the new recording's), pause/resume, stop
// (a spinner while stopping), the controller's last warning or error and the speaker notes, on a
// rounded floating panel. Everything follows the controller; a failed stop leaves its message in
// the controller's `lastErrorMessage`.
class RecordingOverlay : public QWidget {
    Q_OBJECT

  public:
    explicit RecordingOverlay(RecordingVM& vm, QWidget* parent = nullptr);

    QLabel* timeLabel() const { return time_; }
    QToolButton* pauseButton() const { return pause_; }
    QToolButton* stopButton() const { return stop_; }
    bool showsStopSpinner() const;
    QLabel* errorLabel() const { return error_; }
    QLabel* notesLabel() const { return notes_; }
    QFrame* notesDivider() const { return divider_; }
    // The symbol the pause button shows ("pause.circle.fill" or "play.circle.fill").
    QString pauseSymbol() const { return pauseSymbol_; }

    // What the stop button runs instead of the controller's stop (the screen that shows the
    // controls may have a start to end first); its failure is handled as the stop's.
    void setStopAction(std::function<QFuture<void>()> action) { stopAction_ = std::move(action); }

    // The notes are cut after this many lines.
    static constexpr int kNotesLines = 6;

    // The card's size is fixed by what it shows (its wrapped lines have widths of their own),
    // so it trades no height for width. The window around the controls asks its other pages for
    // a height at its width only when a page on screen does, and those (the empty library's
    // wrapped text) would make it taller than the card.
    bool hasHeightForWidth() const override { return false; }

  signals:
    // The stop button's stop failed with `message`.
    void stopFailed(const QString& message);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void refresh();
    void stop();

    RecordingVM& vm_;
    QLabel* time_ = nullptr;
    QToolButton* pause_ = nullptr;
    QStackedWidget* stopArea_ = nullptr;
    QToolButton* stop_ = nullptr;
    QWidget* spinner_ = nullptr;
    QLabel* error_ = nullptr;
    QFrame* divider_ = nullptr;
    QLabel* notes_ = nullptr;
    QString pauseSymbol_;
    std::function<QFuture<void>()> stopAction_;
};

}  // namespace quillorbit
