#pragma once

#include "editor/BackgroundMusicPreviewPlayer.h"
#include "editor/ClickPreviewPlayer.h"
#include "editor/TimelineAudioPreviewPlayer.h"
#include "model/RecordingProject.h"

#include <functional>
#include <memory>

namespace quillorbit {

// The preview's sound: the players of the recording's own sound, the microphone and the
// background music, and the click and key sounds, each pointed at its file and volume from the
// document. Any player may be absent; calls for it are then skipped.
//
// Main thread only.
class PreviewAudioPlayers {
  public:
    PreviewAudioPlayers(std::unique_ptr<TimelineAudioPreviewPlayer> sourceAudio,
                        std::unique_ptr<TimelineAudioPreviewPlayer> micAudio,
                        std::unique_ptr<BackgroundMusicPreviewPlayer> backgroundMusic,
                        std::unique_ptr<ClickPreviewPlayer> clicks);

    // Points the recording-sound player at the system-audio file (else the movie) and the
    // microphone player at the microphone file, or at none when that is the same file, so one
    // file never plays twice.
    void refreshTimelineSources(const RecordingProject& project);
    // Points the music player at the style's music; while `playing`, brings it to `playhead`
    // at the volume in force there.
    void refreshMusic(const RecordingProject& project, double playhead, bool playing);
    // Brings both track players to `playhead` at `rate` with the volumes in force there; they
    // pause unless `playing`.
    void syncTimeline(const RecordingProject& project, double playhead, double rate, bool playing);
    // Told every newly measured music length.
    void setMusicDurationCallback(std::function<void(double seconds)> callback);

    TimelineAudioPreviewPlayer* sourceAudio() const { return sourceAudio_.get(); }
    TimelineAudioPreviewPlayer* micAudio() const { return micAudio_.get(); }
    BackgroundMusicPreviewPlayer* backgroundMusic() const { return backgroundMusic_.get(); }
    ClickPreviewPlayer* clicks() const { return clicks_.get(); }

  private:
    std::unique_ptr<TimelineAudioPreviewPlayer> sourceAudio_;
    std::unique_ptr<TimelineAudioPreviewPlayer> micAudio_;
    std::unique_ptr<BackgroundMusicPreviewPlayer> backgroundMusic_;
    std::unique_ptr<ClickPreviewPlayer> clicks_;
};

}  // namespace quillorbit
