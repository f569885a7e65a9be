#pragma once

#include "editor/TimelineAudioPreviewPlayer.h"
#include "platform/audio/AudioPlayback.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quillorbit {

// Opens a playback of the sound file at a path; throws Error when it cannot (no sound server,
// not a sound file).
using AudioPlaybackFactory = std::function<std::unique_ptr<AudioPlayback>(const QString& path)>;

// The preview player of one recorded track on an AudioPlayback. Drift from the playhead is
// corrected by a seek when it exceeds 0.32 s (0.18 s above normal speed); the rate is set again
// only when it differs by more than 0.02 or the sound stopped. A file that cannot be played (no
// sound server) leaves the player empty and silent; nothing is reported but a console line.
class TrackPreviewPlayer final : public TimelineAudioPreviewPlayer {
  public:
    static constexpr double kDrift = 0.32;
    static constexpr double kFastDrift = 0.18;
    static constexpr double kSyncTolerance = 0.035;
    static constexpr double kSeekTolerance = 0.03;
    static constexpr double kRateSlack = 0.02;

    explicit TrackPreviewPlayer(AudioPlaybackFactory open);

    void configure(const std::optional<QUrl>& url) override;
    void play(double projectTime, float volume, float rate) override;
    void sync(double projectTime, float volume, float rate, bool shouldPlay) override;
    void seek(double projectTime) override;
    void pause() override;

    // The loaded playback; null while empty.
    AudioPlayback* playback() const { return player_.get(); }

  private:
    AudioPlaybackFactory open_;
    std::unique_ptr<AudioPlayback> player_;
    std::optional<std::optional<QUrl>> loadedURL_;  // outer empty: never configured
};

}  // namespace quillorbit
