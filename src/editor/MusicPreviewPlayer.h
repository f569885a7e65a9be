#pragma once

#include "editor/BackgroundMusicPreviewPlayer.h"
#include "editor/TrackPreviewPlayer.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace quillorbit {

// The preview's background music on an AudioPlayback. The music's length is measured in the
// background when a file is configured and told through the duration callback on the main
// thread; a measurement for a file replaced meanwhile is dropped. Drift above 0.45 s is
// corrected by a seek; a stopped player resumes when looping, or while the position lies more
// than 0.05 s before the end.
class MusicPreviewPlayer final : public QObject, public BackgroundMusicPreviewPlayer {
    Q_OBJECT
  public:
    static constexpr double kDrift = 0.45;
    static constexpr double kSyncTolerance = 0.06;
    static constexpr double kSeekTolerance = 0.03;
    static constexpr double kEndMargin = 0.05;

    // Measures a file's length in seconds (called off the main thread; throws or returns 0
    // when it cannot).
    using DurationProbe = std::function<double(const QString& path)>;

    // An absent probe measures with the media layer.
    explicit MusicPreviewPlayer(AudioPlaybackFactory open, DurationProbe probe = {},
                                QObject* parent = nullptr);
    ~MusicPreviewPlayer() override;

    void setDurationDidChange(std::function<void(double seconds)> callback) override;
    void configure(const std::optional<QUrl>& url) override;
    void play(double projectTime, float volume, bool loop) override;
    void seek(double projectTime, bool loop) override;
    void sync(double projectTime, float volume, bool loop) override;
    void pause() override;

    double duration() const { return duration_; }
    AudioPlayback* playback() const { return player_.get(); }

  private:
    void setDuration(double seconds);

    AudioPlaybackFactory open_;
    DurationProbe probe_;
    std::function<void(double)> durationDidChange_;
    std::unique_ptr<AudioPlayback> player_;
    std::optional<std::optional<QUrl>> loadedURL_;
    double duration_ = 0;
    // Counts configured files; a measurement of an older number is dropped.
    quint64 generation_ = 0;
};

}  // namespace quillorbit
