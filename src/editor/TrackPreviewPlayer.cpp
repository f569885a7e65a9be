/*
 * Keeps one sound playback in step with the preview's playhead. `configure` decides whether there
 * is a playback at all, and the other calls do nothing until it has opened one. `play` starts from
 * an exact position; repeated `sync` calls then leave the sound alone while it is close enough,
 * and seek or restart it only beyond the tolerances.
 */
#include "editor/TrackPreviewPlayer.h"

#include "editor/PreviewSoundRules.h"
#include "platform/base/Console.h"
#include "platform/base/Error.h"

#include <cmath>

namespace quillorbit {

using R = PreviewSoundRules;

TrackPreviewPlayer::TrackPreviewPlayer(AudioPlaybackFactory open) : open_(std::move(open)) {}

void TrackPreviewPlayer::configure(const std::optional<QUrl>& url) {
    if (loadedURL_ && *loadedURL_ == url) {
        return;
    }
    if (player_) {
        player_->pause();
        player_.reset();
    }
    // Remembered before the file is opened, so a missing or unplayable file is not tried again
    // until a different URL is configured.
    loadedURL_ = url;
    const auto path = R::existingFile(url);
    if (!path || !open_) {
        return;
    }
    try {
        player_ = open_(*path);
    } catch (const Error& e) {
        printLine(
            QStringLiteral("Preview sound unavailable for %1: %2").arg(*path, e.userMessage()));
    }
}

void TrackPreviewPlayer::play(double projectTime, float volume, float rate) {
    if (!player_) {
        return;
    }
    player_->setVolume(R::volume(volume));
    player_->seek(R::position(projectTime), 0);
    player_->setRate(R::rate(rate));
    player_->play();
}

void TrackPreviewPlayer::sync(double projectTime, float volume, float rate, bool shouldPlay) {
    if (!player_) {
        return;
    }
    player_->setVolume(R::volume(volume));
    const double target = R::position(projectTime);
    // At speed 1.5 a drift of 0.25 s is corrected; at speed 1 it is left alone.
    const double allowed = rate > 1.01f ? kFastDrift : kDrift;
    const double now = player_->currentTime();
    if (!std::isfinite(now) || std::abs(now - target) > allowed) {
        player_->seek(target, kSyncTolerance);
    }
    if (!shouldPlay) {
        player_->pause();
        return;
    }
    const double r = R::rate(rate);
    // A stopped playback counts as rate 0, so one test covers both restarting and a changed speed.
    const double current = player_->isPlaying() ? player_->rate() : 0;
    if (current == 0 || std::abs(current - r) > kRateSlack) {
        player_->setRate(r);
        player_->play();
    }
}

void TrackPreviewPlayer::seek(double projectTime) {
    if (player_) {
        player_->seek(R::position(projectTime), kSeekTolerance);
    }
}

void TrackPreviewPlayer::pause() {
    if (player_) {
        player_->pause();
    }
}

}  // namespace quillorbit
