/*
 * Decodes a limited stretch of a sound file, converts it to mono at the target rate and fades both
 * ends; an empty result at any stage ends the work early.
 */
#include "processing/audio/SoundEffectMixer.h"

#include "platform/media/AudioFile.h"
#include "platform/media/AudioResampler.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

std::vector<float> SoundEffectMixer::loadMonoSamples(const QString& path, double targetSampleRate,
                                                     double maxDuration) {
    // Written as negated comparisons so that NaN is rejected too.
    if (!(targetSampleRate >= 1) || !(targetSampleRate <= 768000) || !(maxDuration > 0)) {
        return {};
    }
    const PcmBuffer source = AudioFile::readAll(path, 0, 0, maxDuration);
    if (source.frameCount() == 0) {
        return {};
    }
    const PcmBuffer mono =
        AudioResampler::convertAll(source, static_cast<int>(std::lround(targetSampleRate)), 1);
    if (mono.frameCount() == 0) {
        return {};
    }
    std::vector<float> samples = mono.channels[0];
    applyShortFade(samples, targetSampleRate);
    return samples;
}

void SoundEffectMixer::applyShortFade(std::vector<float>& samples, double sampleRate) {
    const auto count = static_cast<qint64>(samples.size());
    // Half the sample count at most, so the two fades never overlap; at 44.1 kHz the full length
    // is 264 samples.
    const qint64 length = std::min(count / 2, static_cast<qint64>(std::floor(sampleRate * 0.006)));
    if (length < 2) {
        return;
    }
    for (qint64 i = 0; i < length; ++i) {
        // The outermost samples become 0, and the innermost faded ones are scaled by (length − 1)
        // / length.
        const float gain = static_cast<float>(i) / static_cast<float>(length);
        samples[static_cast<size_t>(i)] *= gain;
        samples[static_cast<size_t>(count - 1 - i)] *= gain;
    }
}

}  // namespace quillorbit
