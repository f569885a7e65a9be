#pragma once

#include <cstddef>
#include <span>

namespace quillorbit {

// How the samples of one buffer are stored.
struct SampleLayout {
    int bitsPerChannel = 0;
    bool isFloat = false;
};

// The loudness shown by the live microphone meter.
class AudioLevel {
  public:
    // The level of one buffer in 0...1: the root mean square of every sample (all channels and
    // frames taken together) times 4, capped at 1. Signed 16-bit samples count as s / 32767 and
    // 32-bit floats as they are; any other layout, an empty buffer or one shorter than a sample
    // gives 0. A trailing partial sample is ignored.
    static float level(std::span<const std::byte> data, SampleLayout layout);
    static float level(std::span<const float> samples);
};

}  // namespace quillorbit
