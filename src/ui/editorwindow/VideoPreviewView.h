#pragma once

#include "ui/editorwindow/PreviewFrameGate.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

namespace quillorbit {

// Shows the editor's composed frames: the newest picture, fitted into the view on black, scaled
// smoothly only while playback is paused. It never sizes the layout (it asks for no room and
// takes what it gets). A new time or render revision asks the gate for a render.
class VideoPreviewView : public QWidget {
    Q_OBJECT

  public:
    // The exact frame at a time (EditorVM::getFrame); none when it cannot be made.
    using ExactFrame = std::function<std::optional<QImage>(double seconds)>;
    // The frame at once, a stand-in when the exact one needs a long decode
    // (EditorVM::getQuickFrame); may be left empty.
    using QuickFrame = std::function<std::optional<QImage>(double seconds, bool& exact)>;

    VideoPreviewView(ExactFrame exact, QuickFrame quick, PreviewFrameGate::Clock clock = {},
                     QWidget* parent = nullptr);

    // The time and revision to show; each call is one request to the gate.
    void request(double seconds, qint64 revision);
    // Smooth scaling is used only while paused.
    void setPlaying(bool playing);

    const QImage& image() const { return image_; }
    std::optional<double> imageTime() const { return imageTime_; }
    // How many pictures have been shown.
    int framesShown() const { return framesShown_; }
    PreviewFrameGate& gate() { return gate_; }

    QSize sizeHint() const override { return {16, 9}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    PreviewFrameGate::Outcome render(double seconds, bool exact);

    ExactFrame exact_;
    QuickFrame quick_;
    PreviewFrameGate gate_;
    QImage image_;
    std::optional<double> imageTime_;
    bool playing_ = false;
    int framesShown_ = 0;
};

}  // namespace quillorbit
