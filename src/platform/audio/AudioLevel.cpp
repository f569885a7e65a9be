/*
 * Turns a buffer of samples into a meter level by summing squares in double and scaling their root
 * mean square. The float overload reuses the byte version.
 */
#include "platform/audio/AudioLevel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quillorbit {

namespace {
float fromSquares(double sum, std::size_t count) {
    if (count == 0) {
        return 0;
    }
    const double rms = std::sqrt(sum / static_cast<double>(count));
    // An RMS of 0.1 shows as 0.4, and from 0.25 upwards the meter is full.
    return static_cast<float>(std::min(rms * 4.0, 1.0));
}
}  // namespace

float AudioLevel::level(std::span<const std::byte> data, SampleLayout layout) {
    double sum = 0;
    if (layout.bitsPerChannel == 16) {
        const std::size_t count = data.size() / sizeof(std::int16_t);
        for (std::size_t i = 0; i < count; ++i) {
            std::int16_t s = 0;
            // Copied with memcpy because a byte span need not be aligned for the sample type.
            std::memcpy(&s, data.data() + i * sizeof s, sizeof s);
            // -32768 comes out slightly beyond -1, which the cap in fromSquares() absorbs.
            const double v = static_cast<double>(s) / 32767.0;
            sum += v * v;
        }
        return fromSquares(sum, count);
    }
    if (layout.isFloat && layout.bitsPerChannel == 32) {
        const std::size_t count = data.size() / sizeof(float);
        for (std::size_t i = 0; i < count; ++i) {
            float s = 0;
            std::memcpy(&s, data.data() + i * sizeof s, sizeof s);
            sum += static_cast<double>(s * s);
        }
        return fromSquares(sum, count);
    }
    return 0;
}

float AudioLevel::level(std::span<const float> samples) {
    return level(std::as_bytes(samples), SampleLayout{32, true});
}

}  // namespace quillorbit
