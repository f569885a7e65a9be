#pragma once

#include <QWidget>

class QPushButton;

namespace quillorbit {

// What the library shows while there is no recording: a camera symbol, "No recordings yet",
// a line on what to do, and "Start Recording".
class EmptyRecordingsView : public QWidget {
    Q_OBJECT

  public:
    explicit EmptyRecordingsView(QWidget* parent = nullptr);
    QPushButton* startButton() const { return start_; }

  signals:
    void startRecording();

  private:
    QPushButton* start_ = nullptr;
};

}  // namespace quillorbit
