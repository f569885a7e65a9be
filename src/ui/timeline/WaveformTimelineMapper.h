#pragma once

#include "model/EditAction.h"

#include <QList>

namespace quillorbit {

// Turns an audio file's envelope (values evenly spaced over the audio's own length) into bar
// values evenly spaced over the timeline: silent inside cuts when asked, repeated when the
// audio loops, silent after the audio's end otherwise. Timeline and audio share one time axis:
// cuts are not removed and speed changes are ignored.
class WaveformTimelineMapper {
  public:
    WaveformTimelineMapper() = delete;

    // Most bars mapped; a larger count is treated as this many.
    static constexpr qsizetype kMaxBars = 1 << 20;

    struct Options {
        double timelineDuration = 0;
        double audioDuration = 0;
        qsizetype barCount = 0;
        QList<EditAction> editActions;
        bool loops = false;
        bool silencesCuts = false;
    };

    // Empty, or exactly max(barCount, 1) values (at most kMaxBars). Empty when there are no
    // raw values or either duration is not a positive finite number.
    static QList<float> map(const QList<float>& rawSamples, const Options& options);

  private:
    static float sample(double time, const QList<float>& rawSamples, double audioDuration);
};

}  // namespace quillorbit
