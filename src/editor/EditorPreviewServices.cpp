/*
 * Completes a set of editor services by putting a real implementation into each empty slot and
 * leaving those already supplied untouched. The three track players share one file-opening
 * function, while click sounds get a queue instead. The options are captured by value, so the
 * stored functions stay valid after the call returns.
 */
#include "editor/EditorPreviewServices.h"

#include "editor/BackgroundOpenedPlayback.h"
#include "editor/ClickSoundPlayer.h"
#include "editor/MusicPreviewPlayer.h"
#include "editor/PreviewFrameReader.h"
#include "editor/TrackPreviewPlayer.h"

namespace quillorbit {

void EditorPreviewServices::fillAbsent(EditorServices& services,
                                       const AudioPlayback::Options& options) {
    if (!services.openFrameReader) {
        services.openFrameReader = PreviewFrameReader::factory();
    }
    // The files open on a worker thread: the editor's window opens without waiting for them.
    const AudioPlaybackFactory openFile = [options](const QString& path) {
        return std::make_unique<BackgroundOpenedPlayback>(
            path, [path, options] { return AudioPlayback::openFile(path, options); });
    };
    if (!services.sourceAudioPreviewPlayer) {
        services.sourceAudioPreviewPlayer = std::make_unique<TrackPreviewPlayer>(openFile);
    }
    if (!services.micAudioPreviewPlayer) {
        services.micAudioPreviewPlayer = std::make_unique<TrackPreviewPlayer>(openFile);
    }
    if (!services.backgroundMusicPreviewPlayer) {
        services.backgroundMusicPreviewPlayer = std::make_unique<MusicPreviewPlayer>(openFile);
    }
    if (!services.clickPreviewPlayer) {
        // The factory is stored, not called: ClickSoundPlayer opens the queue with its first
        // sound, inside that play call.
        services.clickPreviewPlayer = std::make_unique<ClickSoundPlayer>(
            [options] { return AudioPlayback::openQueue(options); });
    }
}

}  // namespace quillorbit
