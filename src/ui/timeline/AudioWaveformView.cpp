/*
 * Loads an audio file's envelope in the background, maps it onto the timeline and draws it as bars
 * with a playhead. setAudioUrl starts load, whose result lands in raw_; remap turns raw_ and the
 * stored mapping into samples_, which painting reads. Later mapping changes go through a timer to
 * remap alone, without reading the file again. Changes to the bars end in redraw, which drops the
 * cached pictures, so paintEvent draws the tiles it needs anew. A new load raises generation_, so
 * that a late result of an older one is ignored.
 */
#include "ui/timeline/AudioWaveformView.h"

#include "platform/base/Console.h"
#include "ui/common/BandedPaint.h"
#include "ui/common/FutureCallbacks.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/timeline/WaveformTimelineMapper.h"

#include <QFileInfo>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {

const QString kNoAudio = QStringLiteral("No audio");
const QString kUnavailable = QStringLiteral("Waveform unavailable");

// The outcome of one analysis as handed back to the main thread.
struct Analysis {
    std::optional<RawWaveform> waveform;  // none when cancelled or failed
    QString error;                        // set when failed
};

// One bar, with the painter's brush and no pen. Every bar is a fill of its own, and a tall bar is
// filled in bands (see BandedPaint): a fill of many bars makes thousands of spans, which the
// raster engine splits across Qt's pool and waits for, while a bar is about three spans a row.
void drawBar(QPainter& painter, const QRectF& rect) {
    constexpr int kBandRows = 24;
    const double r = rect.width() / 2;
    const auto fill = [&] { painter.drawRoundedRect(rect, r, std::min(r, rect.height() / 2)); };
    // The limit counts device rows: at a scale of 2, a bar 12 points tall already covers 24 rows
    // and takes the banded path.
    if (rect.height() * std::abs(painter.deviceTransform().m22()) < kBandRows) {
        fill();
    } else {
        BandedPaint::paint(painter, rect.toAlignedRect(), fill, kBandRows);
    }
}

}  // namespace

AudioWaveformView::AudioWaveformView(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    setAutoFillBackground(false);
    remapTimer_.setSingleShot(true);
    remapTimer_.setInterval(kRemapDelayMs);
    connect(&remapTimer_, &QTimer::timeout, this, &AudioWaveformView::remap);
    // Stores the key of the default values, so a first setMapping call that brings the same values
    // schedules no remap.
    mappingId_ = mappingRequestId(duration_, loops_, true, editActions_);
}

AudioWaveformView::~AudioWaveformView() {
    cancelLoad();
}

void AudioWaveformView::setAudioUrl(const QUrl& url) {
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
    // loadedPath_ starts unset, so the first call gets through whatever the URL is. Setting the
    // same path after a failed load does not try again.
    if (loadedPath_ == path) {
        return;
    }
    loadedPath_ = path;
    url_ = url;
    load();
}

void AudioWaveformView::setCurrentTime(double seconds) {
    if (seconds == currentTime_) {
        return;
    }
    if (samples_.isEmpty()) {
        currentTime_ = seconds;  // the placeholder and the messages show no playhead
        return;
    }
    // playheadDamage works from currentTime_, so the old area has to be taken before the
    // assignment. The union clears the old line and recolours the bars between the two positions.
    const QRect before = playheadDamage();
    currentTime_ = seconds;
    update(before.united(playheadDamage()));
}

void AudioWaveformView::setMapping(double duration, const QList<EditAction>& editActions,
                                   bool loops) {
    const double kept = std::max(duration, 0.001);
    if (kept != duration_ && !samples_.isEmpty()) {
        update();  // the playhead moves with the duration
    }
    duration_ = kept;
    editActions_ = editActions;
    loops_ = loops;
    const QString id = mappingRequestId(duration_, loops_, true, editActions_);
    // The key holds three decimals, so durations of 10.0001 and 10.0002 both read 10.000 and cause
    // no remap, although the exact values are stored for the next one.
    if (id != mappingId_) {
        mappingId_ = id;
        remapTimer_.start();  // restarts a pending one: one remap after the last change
    }
}

// Edits are joined in list order, so swapping two different ones gives another key. A duration of
// 12.5 with loops and cuts set and no edits gives "12.500#loop#cuts#". An edit without a value
// reads the same as one with the value 0.
QString AudioWaveformView::mappingRequestId(double duration, bool loops, bool muteCuts,
                                            const QList<EditAction>& editActions) {
    QStringList edits;
    for (const EditAction& a : editActions) {
        edits.append(QStringLiteral("%1:%2:%3:%4")
                         .arg(toString(a.type))
                         .arg(a.startTime, 0, 'f', 3)
                         .arg(a.endTime, 0, 'f', 3)
                         .arg(a.value.value_or(0), 0, 'f', 3));
    }
    return QStringList{
        QString::number(duration, 'f', 3), loops ? QStringLiteral("loop") : QStringLiteral("once"),
        muteCuts ? QStringLiteral("cuts") : QStringLiteral("raw"), edits.join(QLatin1Char('|'))}
        .join(QLatin1Char('#'));
}

AudioWaveformView::State AudioWaveformView::state() const {
    if (isLoading_) {
        return State::loading;
    }
    if (!samples_.isEmpty()) {
        return State::ready;
    }
    return loadError_ == kUnavailable ? State::failed : State::empty;
}

QString AudioWaveformView::message() const {
    if (isLoading_ || !samples_.isEmpty()) {
        return {};
    }
    return loadError_.value_or(kNoAudio);
}

// Stops a load in two ways: the flag lets the analysis end early, and the new generation makes
// load's callback drop a result that was finished before the flag was seen.
void AudioWaveformView::cancelLoad() {
    if (cancelled_) {
        cancelled_->store(true);
        cancelled_.reset();
    }
    ++generation_;
}

void AudioWaveformView::load() {
    cancelLoad();
    samples_.clear();
    raw_.reset();
    loadError_.reset();
    isLoading_ = true;
    redraw();
    const QString path = url_.isLocalFile() ? url_.toLocalFile() : QString();
    // A URL that is not a local file, a missing file and a directory all end here, before
    // background work starts. loadFinished is then emitted from within setAudioUrl, so a listener
    // has to be connected before that call to hear it.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        isLoading_ = false;
        loadError_ = kNoAudio;
        redraw();
        emit loadFinished();
        return;
    }
    // The worker holds the path and a share of the flag but not the view, so both stay valid if
    // the view is destroyed during the analysis.
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    cancelled_ = cancelled;
    const quint64 generation = generation_;
    QPointer<AudioWaveformView> self(this);
    runInBackground(
        this,
        [path, cancelled]() -> Analysis {
            try {
                return {WaveformAnalyzer::analyze(path, *cancelled), {}};
            } catch (const Error& e) {
                return {std::nullopt, e.userMessage()};
            } catch (const std::exception& e) {
                return {std::nullopt, QString::fromUtf8(e.what())};
            }
        },
        [self, generation](const Analysis& result) {
            if (!self || self->generation_ != generation) {
                return;  // superseded or cancelled
            }
            self->cancelled_.reset();
            if (!result.waveform && result.error.isEmpty()) {
                return;
            }
            if (!result.waveform) {
                printLine(QStringLiteral("Failed to load waveform: ") + result.error);
                self->loadError_ = kUnavailable;
            } else {
                self->raw_ = result.waveform;
                // Its redraw merely requests a paint, which comes after isLoading_ is cleared
                // below.
                self->remap();  // with the mapping in force now
            }
            self->isLoading_ = false;
            self->redraw();
            emit self->loadFinished();
        });
}

void AudioWaveformView::remap() {
    // Also reached from load's callback while the timer may be pending; stopping it saves a second
    // run with the same inputs.
    remapTimer_.stop();
    if (!raw_) {
        return;
    }
    WaveformTimelineMapper::Options options;
    options.timelineDuration = duration_;
    options.audioDuration = raw_->duration;
    options.barCount = kBarCount;
    options.editActions = editActions_;
    options.loops = loops_;
    options.silencesCuts = true;
    samples_ = WaveformTimelineMapper::map(raw_->samples, options);
    // A mapping without bars reads as "No audio", and a later one that yields bars clears the
    // message again.
    loadError_ = samples_.isEmpty() ? std::optional<QString>(kNoAudio) : std::nullopt;
    ++remapCount_;
    redraw();
}

void AudioWaveformView::hideEvent(QHideEvent* event) {
    remapTimer_.stop();
    QWidget::hideEvent(event);
}

void AudioWaveformView::resizeEvent(QResizeEvent* event) {
    // Bar count, bar width and the number of tiles all follow from the width. No update() is
    // needed, as Qt repaints a resized widget.
    dropPictures();
    QWidget::resizeEvent(event);
}

void AudioWaveformView::redraw() {
    dropPictures();
    update();
}

void AudioWaveformView::dropPictures() {
    picture_ = QPixmap();
    playedPicture_ = QPixmap();
    tilesDrawn_.clear();
}

qsizetype AudioWaveformView::barsShown() const {
    // One bar per 3 points, up to one per sample, and at least 1 so that callers can divide by it.
    // With 960 samples, a width of 600 shows 200 bars and a width of 3000 shows 960.
    return std::max<qsizetype>(std::min<qsizetype>(samples_.size(), qsizetype(width() / 3.0)), 1);
}

double AudioWaveformView::playheadX() const {
    return std::clamp(currentTime_ / std::max(duration_, 0.001), 0.0, 1.0) * width();
}

// Counts the bars whose left edge lies at or before the playhead. At 5 s of 20 s in a width of 600
// the playhead is at 150; with 200 bars the guess is 150 / 600 * 200 + 1 = 51, and it holds, since
// bar 50 starts at 150 and bar 51 at 153. At time 0, bar 0 already counts as played.
qsizetype AudioWaveformView::playedBars() const {
    const double w = width();
    const qsizetype k = barsShown();
    const double x = playheadX();
    auto barX = [&](qsizetype b) { return double(b) * w / double(k); };
    // A first guess, then settled with the very comparison the bars are coloured by.
    qsizetype played = w > 0 ? std::clamp<qsizetype>(qsizetype(x / w * double(k)) + 1, 0, k) : k;
    // Rounding in the division can put the guess off, and the two loops correct it in either
    // direction.
    while (played > 0 && !(barX(played - 1) <= x)) {
        --played;
    }
    while (played < k && barX(played) <= x) {
        ++played;
    }
    return played;
}

int AudioWaveformView::playedColumns() const {
    const qsizetype k = barsShown();
    const qsizetype played = playedBars();
    const double dpr = devicePixelRatioF();
    if (played >= k) {
        return int(std::ceil(width() * dpr));
    }
    // Bars stand at least 1.2 points apart, so no pixel column holds two bars: every column
    // left of the first unplayed bar's first column belongs to played bars or the gaps.
    return int(std::floor(double(played) * width() / double(k) * dpr));
}

// Runs from the playhead line or the colour split, whichever is further left, to the further right
// of the two, with a point of margin on each side. With the line at 150 and the split at 153 it
// covers x from 149 up to 154.
QRect AudioWaveformView::playheadDamage() const {
    const double dpr = devicePixelRatioF();
    const double split = playedColumns() / dpr;
    const double x = playheadX();
    const int left = int(std::floor(std::min(split, x))) - 1;
    const int right = int(std::ceil(std::max(split, x + 2))) + 1;
    return {left, 0, right - left, height()};
}

void AudioWaveformView::drawBars(QPainter& painter, const QColor& color, double left,
                                 double right) const {
    const double w = width();
    const double h = height();
    const qsizetype n = samples_.size();
    const qsizetype k = barsShown();
    const double bw = std::max(w / double(k) - 1.2, 1.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // Reaches a bar beyond the tile on either side, because a bar may cross the tile's edge; the
    // clip cuts it and the neighbouring tile draws the rest. For x from 256 to 512 in 600 points
    // with 200 bars this gives bars 84 to 171.
    const qsizetype first = std::max<qsizetype>(qsizetype(left / w * double(k)) - 1, 0);
    const qsizetype last = std::min<qsizetype>(qsizetype(right / w * double(k)) + 2, k);
    for (qsizetype b = first; b < last; ++b) {
        // The bar shows the peak of samples s up to e, so a short loud sound stays visible in a
        // narrow strip. With 960 samples in 200 bars, bar 50 takes 240 to 243. The s + 1 gives a
        // bar at least one sample when there are few.
        const qsizetype s = qsizetype(double(b) / double(k) * double(n));
        const qsizetype e =
            std::min(std::max(qsizetype(double(b + 1) / double(k) * double(n)), s + 1), n);
        float a = 0;
        for (qsizetype j = s; j < e; ++j) {
            a = std::max(a, samples_[j]);
        }
        // A silent bar keeps a height of 2 points. At a strip height of 45, a peak of 0.5 gives 37
        // * 0.5 = 18.5 points.
        const double bh = std::max((h - 8) * double(a), 2.0);
        drawBar(painter, QRectF(double(b) * w / double(k), h / 2 - bh / 2, bw, bh));
    }
}

void AudioWaveformView::drawTile(QPainter& painter, const QRect& tile, bool played) const {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(tile);
    const double w = width();
    const double h = height();
    QColor secondary = Style::color(NamedColor::secondary);
    if (played) {
        QColor color = Style::color(NamedColor::accent);
        color.setAlphaF(0.88F);
        drawBars(painter, color, tile.left(), tile.right() + 1);
        return;
    }
    // Checked before the empty case, because samples_ is empty during a load too.
    if (isLoading_) {
        const int count = std::max(24, static_cast<int>(w / 5));
        const double bw = std::max(w / count - 2, 2.0);
        secondary.setAlphaF(0.18F);
        painter.setPen(Qt::NoPen);
        painter.setBrush(secondary);
        for (int i = 0; i < count; ++i) {
            // The height depends on the index and not on the tile, so a bar crossing a tile edge
            // matches on both sides. The sine keeps it between 0.2 and 0.65 of h - 10.
            const double bh = std::max((h - 10) * (std::abs(std::sin(0.42 * i)) * 0.45 + 0.2), 3.0);
            const QRectF rect(i * w / count, h / 2 - bh / 2, bw, bh);
            if (rect.right() >= tile.left() && rect.left() <= tile.right() + 1) {
                drawBar(painter, rect);
            }
        }
        return;
    }
    if (samples_.isEmpty()) {
        const QString text = message();
        painter.setFont(Style::font(TextStyle::caption));
        const QPixmap icon = Symbols::pixmap(QStringLiteral("waveform.slash"), 12, secondary);
        const int textWidth = painter.fontMetrics().horizontalAdvance(text);
        // Icon, gap and text are centred in the whole strip instead of the tile, so a message
        // crossing a tile edge joins up from the clipped drawings.
        const double total = 12 + 4 + textWidth;
        const double x = w / 2 - total / 2;
        painter.drawPixmap(QPointF(x, h / 2 - 6), icon);
        painter.setPen(secondary);
        painter.drawText(QRectF(x + 16, 0, textWidth + 2, h), Qt::AlignVCenter | Qt::AlignLeft,
                         text);
        return;
    }
    QColor unplayed = secondary;
    unplayed.setAlphaF(0.28F);
    drawBars(painter, unplayed, tile.left(), tile.right() + 1);
}

void AudioWaveformView::drawPictures(const QRect& area) {
    const double dpr = devicePixelRatioF();
    const bool ready = !isLoading_ && !samples_.isEmpty();
    // A null picture_ stands for both pictures being stale, since dropPictures clears them
    // together. load and remap call redraw after changing what `ready` depends on, so a kept pair
    // fits the current state.
    if (picture_.isNull()) {
        const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
        for (QPixmap* picture : {&picture_, &playedPicture_}) {
            if (picture == &playedPicture_ && !ready) {
                break;
            }
            *picture = QPixmap(pixels);
            picture->setDevicePixelRatio(dpr);
            picture->fill(Style::color(NamedColor::controlBackground));
        }
        tilesDrawn_.assign((width() + kTileWidth - 1) / kTileWidth, false);
    }
    const int first = std::max(area.left(), 0) / kTileWidth;
    const int last = std::min(area.right(), width() - 1) / kTileWidth;
    for (int t = first; t <= last && t < int(tilesDrawn_.size()); ++t) {
        if (tilesDrawn_[t]) {
            continue;
        }
        // Each tile is drawn once, clipped to itself, so no pixel is blended twice.
        const QRect tile(t * kTileWidth, 0, kTileWidth, height());
        QPainter painter(&picture_);
        drawTile(painter, tile, false);
        if (ready) {
            QPainter played(&playedPicture_);
            drawTile(played, tile, true);
        }
        tilesDrawn_[t] = true;
    }
}

void AudioWaveformView::paintEvent(QPaintEvent* event) {
    if (width() <= 0 || height() <= 0) {
        return;
    }
    drawPictures(event->rect());
    QPainter painter(this);
    const double dpr = devicePixelRatioF();
    // The target is in points and the source in the pixmap's own pixels: at a dpr of 2, x = 100
    // reads from pixel 200.
    auto copy = [&](const QRectF& area, const QPixmap& from) {
        painter.drawPixmap(
            area, from,
            QRectF(area.x() * dpr, area.y() * dpr, area.width() * dpr, area.height() * dpr));
    };
    const QRectF dirty = event->rect().intersected(rect());
    copy(dirty, picture_);
    if (samples_.isEmpty()) {
        return;
    }
    // The played bars up to the exact column where the first unplayed bar begins.
    const QRectF played = dirty.intersected(QRectF(0, 0, playedColumns() / dpr, height()));
    if (!played.isEmpty()) {
        copy(played, playedPicture_);
    }
    // The playhead is drawn over the copies and not into the kept pictures, so moving it leaves
    // the tiles valid.
    painter.setRenderHint(QPainter::Antialiasing);
    BandedPaint::fillRect(painter, QRectF(playheadX(), 0, 2, height()),
                          Style::color(NamedColor::accent));
}

}  // namespace quillorbit
