#pragma once

#include <QUrl>

#include <optional>

namespace quillorbit {

// Plays one recorded sound track (the recording's own sound or the microphone) at the
// preview's position and speed.
//
// Main thread only; no call blocks for long and none throws. A project time that is negative
// or not finite counts as 0; volumes are clamped to 0...1 (not finite: 0); rates to 0.25...4
// (not finite: 1). While no file is loaded every call but `configure` is ignored.
class TimelineAudioPreviewPlayer {
  public:
    virtual ~TimelineAudioPreviewPlayer() = default;
    // Loads the file at `url`, or unloads with none or a missing file; nothing happens when the
    // URL is the one last configured.
    virtual void configure(const std::optional<QUrl>& url) = 0;
    // Sets the volume, seeks exactly to `projectTime` and plays at `rate`.
    virtual void play(double projectTime, float volume, float rate) = 0;
    // Corrects volume, drift and rate while `shouldPlay`; pauses otherwise.
    virtual void sync(double projectTime, float volume, float rate, bool shouldPlay) = 0;
    // Moves to `projectTime` within 0.03 s, playing or paused as before.
    virtual void seek(double projectTime) = 0;
    virtual void pause() = 0;
};

}  // namespace quillorbit
