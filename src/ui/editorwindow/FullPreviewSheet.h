#pragma once

#include "ui/editorwindow/PreviewFrameGate.h"

#include <QDialog>

class QToolButton;

namespace quillorbit {

class EditorVM;
class TransportRow;
class VideoPreviewView;

// The larger preview of the edited video, a sheet over the editor window: play/pause, the
// scrub slider, the time label and a close button over the picture. It shows the editor's own
// frames and drives the editor's playback, so the window behind follows; it starts at the
// playhead and leaves playback paused whenever it closes. Its preview has a gate of its own.
class FullPreviewSheet : public QDialog {
    Q_OBJECT

  public:
    FullPreviewSheet(EditorVM& editor, PreviewFrameGate::Clock clock = {},
                     QWidget* parent = nullptr);

    TransportRow* transport() const { return transport_; }
    VideoPreviewView* preview() const { return preview_; }
    QToolButton* closeButton() const { return close_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void request();

    EditorVM& editor_;
    TransportRow* transport_ = nullptr;
    VideoPreviewView* preview_ = nullptr;
    QToolButton* close_ = nullptr;
};

}  // namespace quillorbit
