#pragma once

#include "editor/PreviewSession.h"
#include "platform/imaging/ScaledImageDraw.h"
#include "ui/editorwindow/PreviewFrameGate.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace quillorbit {

// Shows the editor's preview frames: the newest picture, fitted into the view on black, scaled
// smoothly only while playback is paused (the smooth picture is made once per frame and size,
// on this thread alone). It never sizes the layout (it asks for no room and
// takes what it gets). A new time or render revision asks the gate for a render, which asks the
// preview session for the frame; the view shows the session's answers as they come, an answer
// to an older request than the one on screen never (the session drops answers of an older
// generation). While playing, the time of the picture shown never goes back: an answer composed
// for a time before the picture on screen is left out, unless it starts a new generation (a
// seek, an edit).
class VideoPreviewView : public QWidget {
    Q_OBJECT

  public:
    VideoPreviewView(PreviewSession& session, PreviewFrameGate::Clock clock = {},
                     QWidget* parent = nullptr);

    // The time and revision to show; each call is one request to the gate.
    void request(double seconds, qint64 revision);
    // Smooth scaling is used only while paused.
    void setPlaying(bool playing);

    const QImage& image() const { return image_; }
    // The time asked for by the request the shown picture answers, and whether it is that
    // time's exact frame (not a stand-in).
    std::optional<double> imageTime() const { return imageTime_; }
    bool imageIsExact() const { return imageExact_; }
    // The time the shown picture was composed for: the time of its cursor, zoom, captions and
    // cards (its movie pictures are read on the preview frame grid).
    std::optional<double> pictureTime() const { return pictureTime_; }
    // How many pictures have been shown.
    int framesShown() const { return framesShown_; }
    PreviewFrameGate& gate() { return gate_; }

    QSize sizeHint() const override { return {16, 9}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

  signals:
    // A picture was taken to be shown (pictureTime() tells its time).
    void pictureShown();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    PreviewFrameGate::Outcome render(double seconds);
    void show(const PreviewTicket& ticket, const QImage& frame, bool exact, double frameSeconds);
    // The picture scaled smoothly to `pixels` (device pixels), kept until the picture or the
    // size changes.
    const QImage& smoothPicture(QSize pixels);

    QPointer<PreviewSession> session_;
    PreviewFrameGate gate_;
    QImage image_;
    std::optional<double> imageTime_;
    std::optional<double> pictureTime_;
    quint64 shownTicket_ = 0;
    quint64 shownGeneration_ = 0;
    // While playing: the time of the newest picture shown, below which none is shown.
    std::optional<double> playingFloor_;
    bool imageExact_ = false;
    bool playing_ = false;
    int framesShown_ = 0;
    QImage smooth_;
    qint64 smoothKey_ = 0;
    ScaledImageDraw scaler_;
    ScaledImageDraw::Coverage smoothArea_;
};

}  // namespace quillorbit
