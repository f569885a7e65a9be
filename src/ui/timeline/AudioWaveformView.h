#pragma once

#include "model/EditAction.h"
#include "ui/timeline/WaveformAnalyzer.h"

#include <QList>
#include <QPixmap>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace quillorbit {

// A waveform strip over the whole timeline width. It analyses its audio file off the main
// thread when the file is set or changes (the previous analysis is cancelled), keeps the
// envelope and maps it onto the timeline with cuts silenced and, for looping audio, repeated.
// A change of the mapping's inputs remaps the kept envelope once, 90 ms after the last change.
// Shows placeholder bars while analysing, "No audio" when there is nothing to draw and
// "Waveform unavailable" when the file cannot be read.
// The picture without the playhead is drawn once per change of what it shows (and of the size)
// and kept, with a copy of the bars in the played colour, each drawn in tiles as they show; a
// playhead step repaints only the columns between the old and the new playhead from those two
// pictures.
class AudioWaveformView : public QWidget {
    Q_OBJECT

  public:
    enum class State { loading, ready, empty, failed };

    static constexpr int kHeight = 60;
    static constexpr qsizetype kBarCount = 960;
    static constexpr int kRemapDelayMs = 90;

    explicit AudioWaveformView(QWidget* parent = nullptr);
    ~AudioWaveformView() override;

    // A new file (or none) starts a new load; the same path again changes nothing.
    void setAudioUrl(const QUrl& url);
    void setCurrentTime(double seconds);
    // What the mapping depends on; a change schedules a remap.
    void setMapping(double duration, const QList<EditAction>& editActions, bool loops);

    State state() const;
    // The message shown without bars ("No audio", "Waveform unavailable"), empty otherwise.
    QString message() const;
    const QList<float>& samples() const { return samples_; }
    // How many remaps ran (a load's own mapping included).
    int remapCount() const { return remapCount_; }

    // The key of the mapping's inputs: duration "%.3f", loop, cut flag and every edit's type,
    // times and value.
    static QString mappingRequestId(double duration, bool loops, bool muteCuts,
                                    const QList<EditAction>& editActions);

  signals:
    // A load finished (ready, empty or failed).
    void loadFinished();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void load();
    void cancelLoad();
    void remap();
    // Drops the kept pictures and repaints the whole strip.
    void redraw();
    void dropPictures();
    // Draws the tiles of the kept pictures that `area` touches and are not drawn yet.
    void drawPictures(const QRect& area);
    void drawTile(QPainter& painter, const QRect& tile, bool played) const;
    // The bars that reach into the columns from `left` to `right`.
    void drawBars(QPainter& painter, const QColor& color, double left, double right) const;
    // Bars drawn over the width, the playhead's x, how many bars lie at or left of it and the
    // first device-pixel column of the first bar right of it (the pixel width when none is).
    qsizetype barsShown() const;
    double playheadX() const;
    qsizetype playedBars() const;
    int playedColumns() const;
    // The columns a playhead step from the current time changes: the playhead line and the
    // bars changing colour.
    QRect playheadDamage() const;

    QUrl url_;
    std::optional<QString> loadedPath_;
    double currentTime_ = 0;
    double duration_ = 0.001;
    QList<EditAction> editActions_;
    bool loops_ = false;
    QString mappingId_;

    QList<float> samples_;
    std::optional<RawWaveform> raw_;
    bool isLoading_ = true;
    std::optional<QString> loadError_;
    int remapCount_ = 0;

    QPixmap picture_;        // bars in the unplayed colour, the placeholder or the message
    QPixmap playedPicture_;  // the bars in the played colour (ready only)
    // The pictures are drawn in columns of tiles as they are first shown: a zoomed-in strip
    // much wider than the window draws only what scrolls into view.
    static constexpr int kTileWidth = 256;
    std::vector<bool> tilesDrawn_;

    quint64 generation_ = 0;
    std::shared_ptr<std::atomic_bool> cancelled_;
    QTimer remapTimer_;
};

}  // namespace quillorbit
