/*
 * Passes the project's files and volumes on to the preview's sound players. The refresh methods
 * choose which file each player uses, and syncing then moves the players to the playhead. Volumes
 * come from the style resolved at the playhead, so they can differ along the timeline. The click
 * player is only held here for others to use.
 */
#include "editor/PreviewAudioPlayers.h"

#include "model/EffectSegmentResolver.h"

namespace quillorbit {

PreviewAudioPlayers::PreviewAudioPlayers(
    std::unique_ptr<TimelineAudioPreviewPlayer> sourceAudio,
    std::unique_ptr<TimelineAudioPreviewPlayer> micAudio,
    std::unique_ptr<BackgroundMusicPreviewPlayer> backgroundMusic,
    std::unique_ptr<ClickPreviewPlayer> clicks)
    : sourceAudio_(std::move(sourceAudio)),
      micAudio_(std::move(micAudio)),
      backgroundMusic_(std::move(backgroundMusic)),
      clicks_(std::move(clicks)) {}

void PreviewAudioPlayers::refreshTimelineSources(const RecordingProject& project) {
    const QUrl sourceURL = project.systemAudioFileURL.value_or(project.videoFileURL);
    std::optional<QUrl> micURL = project.micAudioFileURL;
    // Compared with the file chosen above, so a microphone file equal to the movie is still played
    // when there is separate system audio.
    if (micURL && *micURL == sourceURL) {
        micURL.reset();
    }
    if (sourceAudio_) {
        sourceAudio_->configure(sourceURL);
    }
    if (micAudio_) {
        // An absent URL is passed on as well, so that the player hears when there is no microphone
        // file to play.
        micAudio_->configure(micURL);
    }
}

void PreviewAudioPlayers::refreshMusic(const RecordingProject& project, double playhead,
                                       bool playing) {
    if (!backgroundMusic_) {
        return;
    }
    // Configured before syncing, so that the sync acts on the new file. While not playing, this is
    // the only step.
    backgroundMusic_->configure(project.style.backgroundMusicURL);
    if (playing) {
        const auto resolved = EffectSegmentResolver::resolve(project, playhead);
        // Only the volume comes from the resolved style; the file and the looping are the
        // project's own and stay the same over the whole timeline.
        backgroundMusic_->sync(playhead, resolved.style.backgroundMusicVolume,
                               project.style.backgroundMusicLoop);
    }
}

void PreviewAudioPlayers::syncTimeline(const RecordingProject& project, double playhead,
                                       double rate, bool playing) {
    // Saves resolving the style when nobody would use it.
    if (!sourceAudio_ && !micAudio_) {
        return;
    }
    const auto resolved = EffectSegmentResolver::resolve(project, playhead);
    const auto r = static_cast<float>(rate);
    if (sourceAudio_) {
        sourceAudio_->sync(playhead, resolved.style.sourceAudioVolume, r, playing);
    }
    if (micAudio_) {
        micAudio_->sync(playhead, resolved.style.micAudioVolume, r, playing);
    }
}

void PreviewAudioPlayers::setMusicDurationCallback(std::function<void(double seconds)> callback) {
    if (backgroundMusic_) {
        backgroundMusic_->setDurationDidChange(std::move(callback));
    }
}

}  // namespace quillorbit
