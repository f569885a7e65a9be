#pragma once

#include <QtGlobal>

#include <vector>

namespace quillorbit {

// Planar 32-bit float audio: one sample array per channel, all of the same length.
struct PcmBuffer {
    int sampleRate = 0;
    std::vector<std::vector<float>> channels;

    int channelCount() const { return static_cast<int>(channels.size()); }
    qint64 frameCount() const {
        return channels.empty() ? 0 : static_cast<qint64>(channels.front().size());
    }
    // The samples interleaved frame by frame (what MovieWriter takes).
    std::vector<float> interleaved() const {
        std::vector<float> out(static_cast<size_t>(frameCount() * channelCount()));
        const size_t n = static_cast<size_t>(channelCount());
        for (size_t c = 0; c < n; ++c) {
            const std::vector<float>& ch = channels[c];
            for (size_t i = 0; i < ch.size(); ++i) {
                out[i * n + c] = ch[i];
            }
        }
        return out;
    }
};

}  // namespace quillorbit
