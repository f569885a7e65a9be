/*
 * Stands in for an audio stream while a worker thread opens it. Until then the calls change kept
 * values; arrived() hands these to the stream once, and from then on each call goes straight
 * through. The kept position is a base plus the time measured since it was last settled, so
 * settlePosition() has to run before anything that changes the rate or ends playing.
 */
#include "editor/BackgroundOpenedPlayback.h"

#include "platform/base/BackgroundPool.h"
#include "platform/base/Console.h"
#include "platform/base/Error.h"
#include "platform/base/Numeric.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillorbit {

BackgroundOpenedPlayback::BackgroundOpenedPlayback(const QString& path, Opener open) : path_(path) {
    // Connected before setFuture(), so that an opener that finishes at once is still reported. The
    // watcher is a member, so the connection ends with this object and the captured pointer does
    // not outlive it.
    QObject::connect(&watcher_, &QFutureWatcherBase::finished, [this] { arrived(); });
    watcher_.setFuture(QtConcurrent::run(&backgroundPool(), [open = std::move(open)] {
        Opened opened;
        // Failures travel back as text in the result, since the worker must not print or touch
        // members here; a null stream is what arrived() takes as failure.
        try {
            opened.stream = open();
        } catch (const Error& e) {
            opened.error = e.userMessage();
        } catch (const std::exception& e) {
            opened.error = QString::fromLocal8Bit(e.what());
        }
        return opened;
    }));
}

// The worker's lambda holds the opener and not this object, so destruction need not wait for it.
BackgroundOpenedPlayback::~BackgroundOpenedPlayback() = default;

void BackgroundOpenedPlayback::arrived() {
    if (settled_) {
        return;
    }
    settled_ = true;
    // Taken out of the future: the stream is kept only here.
    Opened opened = watcher_.future().takeResult();
    if (!opened.stream) {
        printLine(QStringLiteral("Preview sound unavailable for %1: %2").arg(path_, opened.error));
        return;
    }
    // Counts the time spent opening: 500 ms of playing at rate 2 move the position on by 1 s
    // before the seek below.
    settlePosition();
    stream_ = std::move(opened.stream);
    stream_->setVolume(volume_);
    stream_->setRate(rate_);
    stream_->seek(position_, 0);
    if (playing_) {
        stream_->play();
    }
}

void BackgroundOpenedPlayback::settlePosition() {
    if (playing_) {
        // restart() returns the elapsed milliseconds and starts again from zero, so no span is
        // counted twice.
        position_ += static_cast<double>(playingFor_.restart()) / 1000 * rate_;
    }
}

void BackgroundOpenedPlayback::play() {
    if (stream_) {
        // A second play() while opening does nothing: starting the timer again would lose the time
        // since the first.
        stream_->play();
    } else if (!settled_ && !playing_) {
        playing_ = true;
        playingFor_.start();
    }
}

void BackgroundOpenedPlayback::pause() {
    if (stream_) {
        stream_->pause();
    } else if (!settled_) {
        settlePosition();
        playing_ = false;
    }
}

bool BackgroundOpenedPlayback::isPlaying() const {
    return stream_ ? stream_->isPlaying() : playing_ && !settled_;
}

void BackgroundOpenedPlayback::setRate(double rate) {
    if (stream_) {
        stream_->setRate(rate);
    } else if (!settled_) {
        // Time already played counts at the old rate, so the position is settled before the rate
        // changes.
        settlePosition();
        rate_ = std::isfinite(rate) ? std::clamp(rate, kMinRate, kMaxRate) : 1.0;
    }
}

double BackgroundOpenedPlayback::rate() const {
    return stream_ ? stream_->rate() : rate_;
}

void BackgroundOpenedPlayback::setVolume(float volume) {
    if (stream_) {
        stream_->setVolume(volume);
    } else if (!settled_) {
        volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    }
}

void BackgroundOpenedPlayback::seek(double seconds, double tolerance) {
    if (stream_) {
        stream_->seek(seconds, tolerance);
    } else if (!settled_) {
        settlePosition();
        const double target = clampedSeekTime(seconds, std::numeric_limits<double>::infinity());
        // Written as a negation so that a NaN tolerance, for which every comparison is false,
        // leads to a seek instead of being ignored.
        if (!(std::abs(position_ - target) <= tolerance)) {
            position_ = target;
        }
    }
}

double BackgroundOpenedPlayback::currentTime() const {
    if (stream_) {
        return stream_->currentTime();
    }
    if (playing_ && !settled_) {
        return position_ + static_cast<double>(playingFor_.elapsed()) / 1000 * rate_;
    }
    return position_;
}

double BackgroundOpenedPlayback::duration() const {
    return stream_ ? stream_->duration() : 0;
}

void BackgroundOpenedPlayback::enqueue(const PcmBuffer& sound) {
    if (stream_) {
        stream_->enqueue(sound);
    }
}

void BackgroundOpenedPlayback::stop() {
    if (stream_) {
        stream_->stop();
    } else {
        pause();
    }
}

}  // namespace quillorbit
