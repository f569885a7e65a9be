#include "ui/timeline/AudioWaveformView.h"

#include "platform/base/Console.h"
#include "ui/common/FutureCallbacks.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/timeline/WaveformTimelineMapper.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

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

void fillBar(QPainter& painter, const QRectF& rect, const QColor& color) {
    QPainterPath path;
    const double r = rect.width() / 2;
    path.addRoundedRect(rect, r, std::min(r, rect.height() / 2));
    painter.fillPath(path, color);
}

}  // namespace

AudioWaveformView::AudioWaveformView(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    setAutoFillBackground(false);
    remapTimer_.setSingleShot(true);
    remapTimer_.setInterval(kRemapDelayMs);
    connect(&remapTimer_, &QTimer::timeout, this, &AudioWaveformView::remap);
    mappingId_ = mappingRequestId(duration_, loops_, true, editActions_);
}

AudioWaveformView::~AudioWaveformView() {
    cancelLoad();
}

void AudioWaveformView::setAudioUrl(const QUrl& url) {
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
    if (loadedPath_ == path) {
        return;
    }
    loadedPath_ = path;
    url_ = url;
    load();
}

void AudioWaveformView::setCurrentTime(double seconds) {
    if (seconds != currentTime_) {
        currentTime_ = seconds;
        update();
    }
}

void AudioWaveformView::setMapping(double duration, const QList<EditAction>& editActions,
                                   bool loops) {
    duration_ = std::max(duration, 0.001);
    editActions_ = editActions;
    loops_ = loops;
    const QString id = mappingRequestId(duration_, loops_, true, editActions_);
    if (id != mappingId_) {
        mappingId_ = id;
        remapTimer_.start();  // restarts a pending one: one remap after the last change
    }
}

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
    update();
    const QString path = url_.isLocalFile() ? url_.toLocalFile() : QString();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        isLoading_ = false;
        loadError_ = kNoAudio;
        update();
        emit loadFinished();
        return;
    }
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
                self->remap();  // with the mapping in force now
            }
            self->isLoading_ = false;
            self->update();
            emit self->loadFinished();
        });
}

void AudioWaveformView::remap() {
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
    loadError_ = samples_.isEmpty() ? std::optional<QString>(kNoAudio) : std::nullopt;
    ++remapCount_;
    update();
}

void AudioWaveformView::hideEvent(QHideEvent* event) {
    remapTimer_.stop();
    QWidget::hideEvent(event);
}

void AudioWaveformView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    painter.fillRect(rect(), Style::color(NamedColor::controlBackground));
    QColor secondary = Style::color(NamedColor::secondary);
    const QColor accent = Style::color(NamedColor::accent);
    if (isLoading_) {
        const int count = std::max(24, static_cast<int>(w / 5));
        const double bw = std::max(w / count - 2, 2.0);
        secondary.setAlphaF(0.18F);
        for (int i = 0; i < count; ++i) {
            const double bh = std::max((h - 10) * (std::abs(std::sin(0.42 * i)) * 0.45 + 0.2), 3.0);
            fillBar(painter, QRectF(i * w / count, h / 2 - bh / 2, bw, bh), secondary);
        }
        return;
    }
    if (samples_.isEmpty()) {
        const QString text = message();
        painter.setFont(Style::font(TextStyle::caption));
        const QPixmap icon = Symbols::pixmap(QStringLiteral("waveform.slash"), 12, secondary);
        const int textWidth = painter.fontMetrics().horizontalAdvance(text);
        const double total = 12 + 4 + textWidth;
        const double x = w / 2 - total / 2;
        painter.drawPixmap(QPointF(x, h / 2 - 6), icon);
        painter.setPen(secondary);
        painter.drawText(QRectF(x + 16, 0, textWidth + 2, h), Qt::AlignVCenter | Qt::AlignLeft,
                         text);
        return;
    }
    const qsizetype n = samples_.size();
    const qsizetype k = std::max<qsizetype>(std::min<qsizetype>(n, qsizetype(w / 3)), 1);
    const double bw = std::max(w / double(k) - 1.2, 1.5);
    const double playheadX = std::clamp(currentTime_ / std::max(duration_, 0.001), 0.0, 1.0) * w;
    QColor played = accent;
    played.setAlphaF(0.88F);
    QColor unplayed = secondary;
    unplayed.setAlphaF(0.28F);
    for (qsizetype b = 0; b < k; ++b) {
        const qsizetype s = qsizetype(double(b) / double(k) * double(n));
        const qsizetype e =
            std::min(std::max(qsizetype(double(b + 1) / double(k) * double(n)), s + 1), n);
        float a = 0;
        for (qsizetype j = s; j < e; ++j) {
            a = std::max(a, samples_[j]);
        }
        const double bh = std::max((h - 8) * double(a), 2.0);
        const double x = double(b) * w / double(k);
        fillBar(painter, QRectF(x, h / 2 - bh / 2, bw, bh), x <= playheadX ? played : unplayed);
    }
    painter.fillRect(QRectF(playheadX, 0, 2, h), accent);
}

}  // namespace quillorbit
