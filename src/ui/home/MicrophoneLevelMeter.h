#pragma once

#include <QWidget>

namespace quillorbit {

// The live microphone level: a 5-point track with an accent bar as wide as the level (at
// least 4 points). Reads aloud as "Microphone level", "<percent> percent".
class MicrophoneLevelMeter : public QWidget {
    Q_OBJECT

  public:
    explicit MicrophoneLevelMeter(QWidget* parent = nullptr);
    void setLevel(float level);
    float level() const { return level_; }
    QSize sizeHint() const override { return {200, 5}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    float level_ = 0;
};

}  // namespace quillorbit
