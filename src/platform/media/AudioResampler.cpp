/*
 * Wraps a libswresample context that takes and gives planar float. Creation checks the format,
 * then allocates and initialises the context; from then on both converting and flushing go through
 * run(), which appends to the caller's buffer. The context holds back samples between calls, so
 * pieces must be fed in order and the flush must come last.
 */
#include "platform/media/AudioResampler.h"

#include "platform/media/FfmpegHandles.h"
#include "platform/media/MediaError.h"

#include <limits>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace quillorbit {

struct AudioResampler::State {
    ffmpeg::SwrPtr swr;
    int inputRate = 0;
    int inputChannels = 0;
    int outputRate = 0;
    int outputChannels = 0;
};

std::unique_ptr<AudioResampler> AudioResampler::create(int inputRate, int inputChannels,
                                                       int outputRate, int outputChannels) {
    auto validRate = [](int r) { return r >= 1 && r <= 768000; };
    auto validChannels = [](int c) { return c >= 1 && c <= 8; };
    if (!validRate(inputRate) || !validRate(outputRate) || !validChannels(inputChannels) ||
        !validChannels(outputChannels)) {
        throw MediaError(QStringLiteral("invalidFormat"),
                         QStringLiteral("The audio sample rate or channel count is invalid."));
    }
    AVChannelLayout inLayout;
    AVChannelLayout outLayout;
    av_channel_layout_default(&inLayout, inputChannels);
    av_channel_layout_default(&outLayout, outputChannels);
    SwrContext* raw = nullptr;
    int rc = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_FLTP, outputRate, &inLayout,
                                 AV_SAMPLE_FMT_FLTP, inputRate, 0, nullptr);
    // Owned before `rc` is looked at, so the context is freed whichever of the two calls failed.
    ffmpeg::SwrPtr swr(raw);
    if (rc >= 0) {
        rc = swr_init(swr.get());
    }
    // The context keeps its own copies of the layouts. Releasing them ahead of the error check
    // covers the throwing path as well.
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("resamplerFailed"), rc);
    }
    auto state = std::make_unique<State>();
    state->swr = std::move(swr);
    state->inputRate = inputRate;
    state->inputChannels = inputChannels;
    state->outputRate = outputRate;
    state->outputChannels = outputChannels;
    return std::unique_ptr<AudioResampler>(new AudioResampler(std::move(state)));
}

AudioResampler::AudioResampler(std::unique_ptr<State> state) : state_(std::move(state)) {}
AudioResampler::~AudioResampler() = default;

void AudioResampler::convert(const PcmBuffer& input, PcmBuffer& output) {
    if (input.channelCount() != state_->inputChannels) {
        throw MediaError(QStringLiteral("invalidFormat"),
                         QStringLiteral("The audio has the wrong number of channels."));
    }
    // libswresample counts samples in int, so this bound keeps the cast below from overflowing.
    if (input.frameCount() > std::numeric_limits<int>::max() / 2) {
        throw MediaError(QStringLiteral("invalidFormat"),
                         QStringLiteral("The audio buffer is too long."));
    }
    std::vector<const float*> planes;
    for (const auto& ch : input.channels) {
        planes.push_back(ch.data());
    }
    run(planes.data(), static_cast<int>(input.frameCount()), output);
}

void AudioResampler::flush(PcmBuffer& output) {
    // A null input with a count of 0 is how swr_convert is told that the input has ended and the
    // held samples should come out.
    run(nullptr, 0, output);
}

// Grows every output channel by the most the context could give, converts straight into the new
// tail, then trims to what was produced. Samples already in `output` stay in front: with 1000
// frames there, a capacity of 1100 and 1088 produced, the channels grow to 2100 and end at 2088.
void AudioResampler::run(const float* const* planes, int frames, PcmBuffer& output) {
    State& s = *state_;
    output.sampleRate = s.outputRate;
    output.channels.resize(static_cast<size_t>(s.outputChannels));
    // An upper bound that counts the samples still buffered in the context, so it can exceed the
    // plain ratio of the rates.
    const int capacity = swr_get_out_samples(s.swr.get(), frames);
    if (capacity < 0) {
        throw MediaError::fromAv(QStringLiteral("resamplerFailed"), capacity);
    }
    const size_t start = static_cast<size_t>(output.frameCount());
    std::vector<uint8_t*> outPlanes;
    for (auto& ch : output.channels) {
        ch.resize(start + static_cast<size_t>(capacity));
        // Pointers are taken after this channel's resize, which may move its storage.
        outPlanes.push_back(reinterpret_cast<uint8_t*>(ch.data() + start));
    }
    const int produced =
        swr_convert(s.swr.get(), outPlanes.data(), capacity,
                    reinterpret_cast<const uint8_t**>(const_cast<const float**>(planes)), frames);
    if (produced < 0) {
        // Drops the unwritten tail, so the caller's buffer keeps only what earlier calls appended.
        for (auto& ch : output.channels) {
            ch.resize(start);
        }
        throw MediaError::fromAv(QStringLiteral("resamplerFailed"), produced);
    }
    for (auto& ch : output.channels) {
        ch.resize(start + static_cast<size_t>(produced));
    }
}

PcmBuffer AudioResampler::convertAll(const PcmBuffer& input, int outputRate, int outputChannels) {
    auto resampler = create(input.sampleRate, input.channelCount(), outputRate, outputChannels);
    PcmBuffer out;
    resampler->convert(input, out);
    // Without this the end of the signal would stay in the filter and the result would be short.
    resampler->flush(out);
    return out;
}

}  // namespace quillorbit
