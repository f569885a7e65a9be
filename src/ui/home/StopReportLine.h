#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace quillorbit {

// The library's line for what the last recording's stop had to say: a warning sign, the whole
// text wrapped over as many lines as it needs (selectable, so a folder it names can be copied),
// and a Dismiss button. Hidden while there is nothing to say. It shows what it is given and
// reports the dismissal.
class StopReportLine : public QWidget {
    Q_OBJECT

  public:
    explicit StopReportLine(QWidget* parent = nullptr);

    // Shows `text` (one sentence a line), or hides the line for nothing.
    void setText(const std::optional<QString>& text);
    // The text shown, whole; empty while hidden.
    QString text() const;
    QLabel* label() const { return label_; }
    QToolButton* dismissButton() const { return dismiss_; }

  signals:
    void dismissed();

  private:
    QLabel* label_ = nullptr;
    QToolButton* dismiss_ = nullptr;
};

}  // namespace quillorbit
