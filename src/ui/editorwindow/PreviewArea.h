#pragma once

#include "ui/editorwindow/PreviewFrameGate.h"
#include "ui/editorwindow/VideoPreviewView.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace quillorbit {

class EditorVM;

// The editor window's preview area: black, with the preview inset 18 points; while the
// project's media load, the "film.stack" picture above a badge with the model's loading message
// (or "Preparing editor...") instead, and no frame is asked for. The preview is made when the
// load ends. A click anywhere in the area, margins included, emits `clicked`.
class PreviewArea : public QWidget {
    Q_OBJECT

  public:
    PreviewArea(EditorVM& editor, PreviewFrameGate::Clock clock = {}, QWidget* parent = nullptr);

    // The time to show (the window's current time).
    void setTime(double seconds);

    // The preview while it exists (null during the load).
    VideoPreviewView* preview() const { return preview_; }
    // The loading badge's text, empty when no badge is shown.
    QString badgeText() const;
    bool isShowingPlaceholder() const;

  signals:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void refreshLoading();
    void placeBadge();
    void request();

    EditorVM& editor_;
    PreviewFrameGate::Clock clock_;
    double time_ = 0;
    bool pressed_ = false;
    QPointer<VideoPreviewView> preview_;
    // The new preview's first request waits for a turn of its own, after the loop has handled
    // what was waiting (a timer, unlike a queued call, runs only then); what asks before then
    // is served by it.
    QTimer firstFrame_;
    QLabel* placeholder_ = nullptr;
    QWidget* badge_ = nullptr;
    QLabel* badgeLabel_ = nullptr;
};

}  // namespace quillorbit
