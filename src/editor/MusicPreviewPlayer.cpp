/*
 * Plays one music file in step with the project's time. Configuring opens the file and starts a
 * background measurement of its length; playing, seeking and syncing then turn project time into a
 * music position with the length known so far. Until the measurement arrives, or when it fails,
 * the length is 0, which means unknown. A generation number ties each measurement to the file it
 * was started for.
 */
#include "editor/MusicPreviewPlayer.h"

#include "editor/PreviewSoundRules.h"
#include "platform/base/Console.h"
#include "platform/base/Error.h"
#include "platform/base/FutureSupport.h"
#include "platform/media/MediaInfo.h"

#include <cmath>

namespace quillorbit {

using R = PreviewSoundRules;

MusicPreviewPlayer::MusicPreviewPlayer(AudioPlaybackFactory open, DurationProbe probe,
                                       QObject* parent)
    : QObject(parent), open_(std::move(open)), probe_(std::move(probe)) {
    if (!probe_) {
        probe_ = [](const QString& path) { return MediaInfo::probe(path).duration; };
    }
}

MusicPreviewPlayer::~MusicPreviewPlayer() = default;

// The current length is not reported here; the callback hears the next setDuration().
void MusicPreviewPlayer::setDurationDidChange(std::function<void(double seconds)> callback) {
    durationDidChange_ = std::move(callback);
}

void MusicPreviewPlayer::setDuration(double seconds) {
    // Infinite, NaN and negative lengths become 0, so the rest of the class need only test for 0.
    duration_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    if (durationDidChange_) {
        durationDidChange_(duration_);
    }
}

void MusicPreviewPlayer::configure(const std::optional<QUrl>& url) {
    // The same URL again leaves a playing sound alone, so repeated refreshes are harmless. The
    // outer optional is empty until the first call, so a first call without a URL still goes on
    // and reports 0.
    if (loadedURL_ && *loadedURL_ == url) {
        return;
    }
    if (player_) {
        player_->pause();
        player_.reset();
    }
    ++generation_;  // drops a running measurement
    loadedURL_ = url;
    // The old file's length must not place the new music, and this also reports 0 when the music
    // is taken away.
    setDuration(0);
    const auto path = R::existingFile(url);
    if (!path) {
        return;
    }
    try {
        if (open_) {
            player_ = open_(*path);
        }
    } catch (const Error& e) {
        printLine(
            QStringLiteral("Preview music unavailable for %1: %2").arg(*path, e.userMessage()));
    }
    // Measured even when the sound cannot play: the timeline shows the music's length.
    const quint64 generation = generation_;
    // The work holds copies of the probe and the path, so it reads no members off the main thread.
    runInBackground(
        this,
        [probe = probe_, file = *path] {
            try {
                return probe(file);
            } catch (...) {
                return 0.0;
            }
        },
        [this, generation](double seconds) {
            // After configuring file 1 and then file 2, the result for file 1 carries an older
            // number and is ignored.
            if (generation_ == generation) {
                setDuration(seconds);
            }
        });
}

void MusicPreviewPlayer::play(double projectTime, float volume, bool loop) {
    if (!player_) {
        return;
    }
    player_->setVolume(R::volume(volume));
    player_->seek(R::musicPosition(projectTime, duration_, loop), 0);
    player_->play();
}

void MusicPreviewPlayer::seek(double projectTime, bool loop) {
    if (player_) {
        player_->seek(R::musicPosition(projectTime, duration_, loop), kSeekTolerance);
    }
}

void MusicPreviewPlayer::sync(double projectTime, float volume, bool loop) {
    if (!player_) {
        return;
    }
    player_->setVolume(R::volume(volume));
    const double target = R::musicPosition(projectTime, duration_, loop);
    const double now = player_->currentTime();
    // With a target of 12.0, a sound at 12.3 is left alone and one at 12.5 is moved. A position
    // that is not finite counts as drifted.
    if (!std::isfinite(now) || std::abs(now - target) > kDrift) {
        player_->seek(target, kSyncTolerance);
    }
    // Keeps ended music from being started again: at a length of 30 without looping, a target of
    // 29.97 stays stopped and 29.9 resumes.
    if (!player_->isPlaying() && (loop || duration_ <= 0 || target < duration_ - kEndMargin)) {
        player_->play();
    }
}

void MusicPreviewPlayer::pause() {
    if (player_) {
        player_->pause();
    }
}

}  // namespace quillorbit
