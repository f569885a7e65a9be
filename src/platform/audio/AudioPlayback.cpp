/*
 * Both factories build the same PulseAudio player, with a decoded file or with null for a queue.
 * An unreadable file throws before the player is created.
 */
#include "platform/audio/AudioPlayback.h"

#include "platform/audio/PulseAudioPlayback.h"
#include "platform/media/AudioFile.h"

namespace quillorbit {

std::unique_ptr<AudioPlayback> AudioPlayback::openFile(const QString& path,
                                                       const Options& options) {
    return PulseAudioPlayback::create(AudioFile::open(path, kSampleRate, kChannelCount), options);
}

std::unique_ptr<AudioPlayback> AudioPlayback::openQueue(const Options& options) {
    return PulseAudioPlayback::create(nullptr, options);
}

}  // namespace quillorbit
