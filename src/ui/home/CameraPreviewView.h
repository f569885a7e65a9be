#pragma once

#include <QImage>
#include <QWidget>

namespace quillorbit {

class CameraPreviewSession;

// The live camera picture, filling the view and cropped (never letterboxed), on the control
// background while no picture has come.
class CameraPreviewView : public QWidget {
  public:
    explicit CameraPreviewView(CameraPreviewSession& session, QWidget* parent = nullptr);
    // Forgets the last picture (the preview stopped).
    void clear();
    const QImage& frame() const { return frame_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage frame_;
};

}  // namespace quillorbit
