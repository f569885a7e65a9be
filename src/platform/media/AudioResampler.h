#pragma once

#include "platform/media/PcmBuffer.h"

#include <memory>

namespace quillorbit {

// Converts planar float audio between sample rates and channel counts (libswresample; channel
// counts map through FFmpeg's default layouts, so mono becomes both sides of stereo and
// stereo is mixed down to mono). Keeps the filter's state between calls, so a signal fed in
// pieces converts as one. One thread at a time.
class AudioResampler {
  public:
    // Throws MediaError "invalidFormat" for rates outside 1...768000 or channel counts outside
    // 1...8, "resamplerFailed" with FFmpeg's message when libswresample refuses.
    [[nodiscard]] static std::unique_ptr<AudioResampler> create(int inputRate, int inputChannels,
                                                                int outputRate, int outputChannels);
    ~AudioResampler();
    AudioResampler(const AudioResampler&) = delete;
    AudioResampler& operator=(const AudioResampler&) = delete;

    // Converts `input` (of the input rate and channel count) and appends what is ready to
    // `output` (set to the output rate and channel count). Throws MediaError on failure.
    void convert(const PcmBuffer& input, PcmBuffer& output);
    // Appends the samples still held in the filter; call once after the last input.
    void flush(PcmBuffer& output);

    // Converts a whole signal in one go.
    static PcmBuffer convertAll(const PcmBuffer& input, int outputRate, int outputChannels);

  private:
    struct State;
    explicit AudioResampler(std::unique_ptr<State> state);
    void run(const float* const* planes, int frames, PcmBuffer& output);
    std::unique_ptr<State> state_;
};

}  // namespace quillorbit
