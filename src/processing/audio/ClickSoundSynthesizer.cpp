/*
 * Computes click sounds sample by sample from a fixed parameter set per style. makeClickBuffer
 * fetches the set, sizes the buffer and fills its first part through sampleAt, which adds up two
 * calls of hit. Each sample depends only on its index, the rate, the volume and the parameters, so
 * samples can be computed in any order.
 */
#include "processing/audio/ClickSoundSynthesizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quillorbit {

namespace {

constexpr double kOnset = 0.0012;  // 1.2 ms attack of each hit
constexpr double kDrive = 1.35;    // soft saturation

// Expects x within 0...1, which the callers ensure by limiting it; beyond 1 the curve would fall
// again.
double smoothstep(double x) {
    return x * x * (3 - 2 * x);
}

// Noise in −1...1 from a linear congruential step in 32-bit unsigned arithmetic.
double noise(std::uint32_t i) {
    // Unsigned overflow wraps by definition, so the sequence is the same everywhere. The 15 bits
    // taken below span 0 to 32767, which maps to −1...1; index 0 gives −1.
    const std::uint32_t v = i * 1103515245u + 12345u;
    return static_cast<double>((v >> 16) & 0x7FFFu) / 16383.5 - 1;
}

// Overtone and noise fade 1.8 times as fast as the tone, so the hit starts bright and ends dull.
// Dividing by kDrive leaves quiet samples nearly unchanged and bounds the result at 1 / 1.35,
// about 0.74.
double hit(double attack, double t, double decay, double tone, double overtone, double noiseValue) {
    const double e1 = std::exp(-decay * t);
    const double e2 = std::exp(-1.8 * decay * t);
    const double sum = e1 * 0.3 * std::sin(2 * M_PI * tone * t) +
                       e2 * 0.1 * std::sin(2 * M_PI * overtone * t) + e2 * noiseValue;
    return std::tanh(kDrive * attack * sum) / kDrive;
}

}  // namespace

ClickSoundParameters ClickSoundSynthesizer::parameters(ClickSoundStyle style) {
    // The values follow the field order of ClickSoundParameters. Styles without a set of their own
    // leave the switch and share the one at the end.
    switch (style) {
        case ClickSoundStyle::trackpad:
            return {0.08, 0.052, 0.025, 0.28, 680, 1900, 138, 0.10, 0.36};
        case ClickSoundStyle::soft:
            return {0.089, 0.064, 0.030, 0.22, 520, 1420, 104, 0.07, 0.30};
        case ClickSoundStyle::typewriter:
            return {0.12, 0.095, 0.042, 0.46, 1480, 3900, 84, 0.28, 0.58};
        case ClickSoundStyle::provided:
        case ClickSoundStyle::mouse:
        case ClickSoundStyle::custom:
            break;
    }
    return {0.095, 0.07, 0.034, 0.36, 880, 2650, 110, 0.16, 0.48};
}

int ClickSoundSynthesizer::bufferFrames(ClickSoundStyle style) {
    return static_cast<int>(parameters(style).bufferDuration * kSampleRate);
}

int ClickSoundSynthesizer::synthesisFrames(ClickSoundStyle style) {
    // The fraction is dropped: trackpad gives 0.052 × 44100 = 2293.2, so 2293 frames.
    return static_cast<int>(parameters(style).synthesisDuration * kSampleRate);
}

float ClickSoundSynthesizer::sampleAt(const ClickSoundParameters& p, int index, double sampleRate,
                                      float volume) {
    // NaN would pass through std::clamp, so it is turned into silence first.
    const double v = std::isnan(volume) ? 0.0 : std::clamp(static_cast<double>(volume), 0.0, 1.0);
    const double t = index / sampleRate;
    const auto i = static_cast<std::uint32_t>(index);
    double s = hit(smoothstep(std::min(t / kOnset, 1.0)), t, p.decayRate, p.toneFrequency,
                   p.overtoneFrequency, p.noiseAmount * noise(i));
    // For trackpad at 44.1 kHz the second hit starts at index 1103, as 0.025 s is 1102.5 frames.
    // The shifted noise index keeps it from repeating the first hit's noise.
    if (t >= p.secondHitDelay) {
        const double t2 = t - p.secondHitDelay;
        s += p.secondHitGain * hit(smoothstep(std::clamp(t2 / kOnset, 0.0, 1.0)), t2,
                                   p.decayRate * 1.25, p.toneFrequency * 1.2,
                                   p.overtoneFrequency * 1.08,
                                   0.72 * p.noiseAmount * noise(i + 1337u));
    }
    return std::clamp(static_cast<float>(v * (p.outputGain * s)), -1.0f, 1.0f);
}

std::vector<float> ClickSoundSynthesizer::makeClickBuffer(float volume, ClickSoundStyle style) {
    const ClickSoundParameters p = parameters(style);
    std::vector<float> buffer(static_cast<size_t>(bufferFrames(style)), 0.0f);
    // The smaller count keeps the loop inside the buffer; the samples after it stay 0.
    const int n = std::min(synthesisFrames(style), bufferFrames(style));
    for (int i = 0; i < n; ++i) {
        buffer[static_cast<size_t>(i)] = sampleAt(p, i, kSampleRate, volume);
    }
    return buffer;
}

}  // namespace quillorbit
