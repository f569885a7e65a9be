#pragma once

#include "model/StyleEnums.h"

#include <vector>

namespace quillorbit {

// Synthesis parameters of one click style. Durations are in seconds; at 44.1 kHz they give
// the frame counts of the buffers.
struct ClickSoundParameters {
    double bufferDuration = 0;     // length of a click buffer
    double synthesisDuration = 0;  // synthesised part; the rest is silence
    double secondHitDelay = 0;
    double secondHitGain = 0;
    double toneFrequency = 0;
    double overtoneFrequency = 0;
    double decayRate = 0;
    double noiseAmount = 0;
    double outputGain = 0;
};

// Synthesises click and key sounds: two damped hits (a tone, an overtone and noise, softly
// saturated), the second after a short delay. The noise is a fixed sequence, so a style always
// sounds the same. Stateless; any thread.
class ClickSoundSynthesizer {
  public:
    static constexpr int kSampleRate = 44100;

    static ClickSoundParameters parameters(ClickSoundStyle style);
    // Frames of a click buffer and of its synthesised part at 44.1 kHz.
    static int bufferFrames(ClickSoundStyle style);
    static int synthesisFrames(ClickSoundStyle style);

    // One click at 44.1 kHz, mono: bufferFrames(style) samples, silent after
    // synthesisFrames(style). The volume is limited to 0...1.
    static std::vector<float> makeClickBuffer(float volume, ClickSoundStyle style);

    // Sample `index` of a click synthesised at `sampleRate` (for tracks at other rates:
    // synthesise ⌊synthesisDuration × rate⌋ samples and add them at the event's position).
    static float sampleAt(const ClickSoundParameters& p, int index, double sampleRate,
                          float volume);
};

}  // namespace quillorbit
