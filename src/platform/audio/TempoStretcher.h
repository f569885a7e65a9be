#pragma once

#include "platform/media/PcmBuffer.h"

#include <memory>
#include <vector>

namespace quillorbit {

// Changes the tempo of planar float audio without changing its pitch (libavfilter "atempo").
// One atempo stage accepts factors 0.5...2; other factors run through a chain of stages whose
// product is the factor (see stageFactors). Keeps the filters' state between calls, so a signal
// fed in pieces is stretched as one. One thread at a time; every call blocks.
class TempoStretcher {
  public:
    // `factor` > 1 plays faster (shorter output). Throws MediaError "invalidFormat" for a
    // factor that is not finite and positive, a rate outside 1...768000 or a channel count
    // outside 1...8, "filterFailed" with FFmpeg's message when the filter graph cannot be built.
    [[nodiscard]] static std::unique_ptr<TempoStretcher> create(int sampleRate, int channelCount,
                                                                double factor);
    ~TempoStretcher();
    TempoStretcher(const TempoStretcher&) = delete;
    TempoStretcher& operator=(const TempoStretcher&) = delete;

    // Feeds `input` (of the stretcher's rate and channel count) and appends the output that is
    // ready to `output`. Throws MediaError "filterFailed".
    void push(const PcmBuffer& input, PcmBuffer& output);
    // Ends the input and appends what the filters still hold; call once after the last push.
    void finish(PcmBuffer& output);

    // The factors of the chain: each within 0.5...2, their product `factor`; one stage of 1 for
    // a factor of 1. For 4: {2, 2}; for 0.25: {0.5, 0.5}; for 3: {2, 1.5}.
    static std::vector<double> stageFactors(double factor);

  private:
    struct State;
    explicit TempoStretcher(std::unique_ptr<State> state);
    void drain(PcmBuffer& output);
    std::unique_ptr<State> state_;
};

}  // namespace quillorbit
