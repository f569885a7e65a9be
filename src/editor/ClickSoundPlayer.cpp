/*
 * Plays click and key sounds by trying a sound file first and falling back to a synthesised click.
 * Both paths end in the same lazily opened queue, which the object owns along with its cache of
 * decoded files. The first failed open is remembered, and sounds after it are dropped without an
 * error.
 */
#include "editor/ClickSoundPlayer.h"

#include "editor/PreviewSoundRules.h"
#include "platform/base/Error.h"
#include "platform/media/AudioFile.h"
#include "processing/audio/ClickSoundSynthesizer.h"
#include "processing/audio/SoundEffectLibrary.h"

namespace quillorbit {

namespace {

// The file a sound comes from: the shipped one for `provided`, the user's for `custom`.
std::optional<QString> soundFile(bool provided, bool custom, const std::optional<QString>& shipped,
                                 const std::optional<QUrl>& fileURL) {
    if (provided) {
        return shipped;
    }
    if (custom && fileURL && fileURL->isLocalFile()) {
        return fileURL->toLocalFile();
    }
    return std::nullopt;
}

}  // namespace

ClickSoundPlayer::ClickSoundPlayer(QueueFactory openQueue, SoundLoader load)
    : openQueue_(std::move(openQueue)), load_(std::move(load)) {
    // An empty std::function would throw when called, so the default is put in place before any
    // file is played.
    if (!load_) {
        load_ = [](const QString& path) {
            return AudioFile::readAll(path, AudioPlayback::kSampleRate,
                                      AudioPlayback::kChannelCount, kMaxFileSeconds);
        };
    }
}

AudioPlayback* ClickSoundPlayer::queue() {
    // Callers must allow for null: it comes back when there is no factory or opening failed.
    if (!queue_ && !queueFailed_ && openQueue_) {
        try {
            queue_ = openQueue_();
        } catch (const Error&) {
            queueFailed_ = true;  // no sound server: silent from now on
        }
    }
    return queue_.get();
}

void ClickSoundPlayer::playClick(float volume, ClickSoundStyle style,
                                 const std::optional<QUrl>& fileURL) {
    const auto file =
        soundFile(style == ClickSoundStyle::provided, style == ClickSoundStyle::custom,
                  SoundEffectLibrary::clickSound(), fileURL);
    if (file && playFile(*file, volume)) {
        return;
    }
    playSynthesised(volume, style);
}

void ClickSoundPlayer::playKeyboard(float volume, KeyboardSoundStyle style,
                                    const std::optional<QUrl>& fileURL) {
    const auto file =
        soundFile(style == KeyboardSoundStyle::provided, style == KeyboardSoundStyle::custom,
                  SoundEffectLibrary::keySound(), fileURL);
    if (file && playFile(*file, volume)) {
        return;
    }
    // Styles other than soft share the typewriter click, including provided or custom when their
    // file did not play.
    playSynthesised(volume, style == KeyboardSoundStyle::soft ? ClickSoundStyle::soft
                                                              : ClickSoundStyle::typewriter);
}

bool ClickSoundPlayer::playFile(const QString& path, float volume) {
    auto it = decoded_.find(path);
    if (it == decoded_.end()) {
        PcmBuffer sound;
        try {
            sound = load_(path);
        } catch (const Error&) {
            // Failures are not cached, so the same path is read again at the next sound.
            return false;
        }
        if (sound.frameCount() == 0) {
            return false;
        }
        it = decoded_.insert(path, sound);
    }
    // Gain goes onto a copy, so the cached samples stay at full level for the next volume.
    PcmBuffer scaled = *it;
    const float gain = PreviewSoundRules::volume(volume);
    for (auto& ch : scaled.channels) {
        for (float& v : ch) {
            v *= gain;
        }
    }
    if (auto* q = queue()) {
        q->stop();
        q->enqueue(scaled);
    }
    // True even without a queue: the file was decoded, so the caller must not synthesise a second
    // sound.
    return true;
}

void ClickSoundPlayer::playSynthesised(float volume, ClickSoundStyle style) {
    PcmBuffer sound;
    sound.sampleRate = ClickSoundSynthesizer::kSampleRate;
    sound.channels = {ClickSoundSynthesizer::makeClickBuffer(volume, style)};
    if (sound.frameCount() == 0) {
        return;
    }
    if (auto* q = queue()) {
        q->enqueue(sound);
    }
}

void ClickSoundPlayer::stop() {
    // Uses the member rather than queue(), so that stopping never opens a stream.
    if (queue_) {
        queue_->stop();
    }
}

}  // namespace quillorbit
