#pragma once

#include <QUrl>

#include <functional>
#include <optional>

namespace quillorbit {

// Plays the project's background music during the preview, looping or not, and measures the
// music's length.
//
// Main thread only; no call blocks for long and none throws. Times, volumes and the loop flag
// follow the same rules as TimelineAudioPreviewPlayer; while no file is loaded every call but
// `configure` and `setDurationDidChange` is ignored.
class BackgroundMusicPreviewPlayer {
  public:
    virtual ~BackgroundMusicPreviewPlayer() = default;
    // Called on the main thread with every newly measured length in seconds.
    virtual void setDurationDidChange(std::function<void(double seconds)> callback) = 0;
    // Loads the file at `url` and starts measuring its length, or unloads with none.
    virtual void configure(const std::optional<QUrl>& url) = 0;
    virtual void play(double projectTime, float volume, bool loop) = 0;
    virtual void seek(double projectTime, bool loop) = 0;
    // Corrects volume and drift and resumes when due.
    virtual void sync(double projectTime, float volume, bool loop) = 0;
    virtual void pause() = 0;
};

}  // namespace quillorbit
