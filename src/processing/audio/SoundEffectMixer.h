#pragma once

#include <QString>

#include <vector>

namespace quillorbit {

// Decodes short sound files (clicks and key sounds) into mono samples for the export's effect
// tracks. Stateless; any thread; blocks while decoding.
class SoundEffectMixer {
  public:
    // At most the first `maxDuration` seconds of the file's first audio stream, mixed to mono
    // and converted to `targetSampleRate`, with a 6 ms linear fade at both ends (none for
    // sounds shorter than 4 samples). Throws MediaError when the file cannot be opened or
    // decoded; an empty result adds no sound.
    static std::vector<float> loadMonoSamples(const QString& path, double targetSampleRate,
                                              double maxDuration);

  private:
    static void applyShortFade(std::vector<float>& samples, double sampleRate);
};

}  // namespace quillorbit
