#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <optional>

namespace quillorbit {

// An audio file's loudness envelope: values 0 to 1 evenly spaced over the audio's length.
struct RawWaveform {
    QList<float> samples;
    double duration = 0;  // seconds
};

// Reads an audio file through the media layer (its container whitelist applies) and reduces
// it to 120 loudness bins per second (at least 120, at most 4800): each bin keeps the largest
// RMS across channels of its frames, then the bins are divided by the largest one (at least
// 0.0001) and raised to the power 0.72. Blocking; runs off the main thread.
class WaveformAnalyzer {
  public:
    WaveformAnalyzer() = delete;

    static constexpr int kBinsPerSecond = 120;
    static constexpr int kMinBins = 120;
    static constexpr int kMaxBins = 4800;
    static constexpr float kFloor = 0.0001F;
    static constexpr double kPower = 0.72;

    // The envelope of the file at `path`; an empty one (duration 0) when the file has no audio
    // stream or no known length. None once `cancelled` is seen set. Throws Error (the media
    // layer's message) when the file cannot be opened or decoded.
    static std::optional<RawWaveform> analyze(const QString& path,
                                              const std::atomic_bool& cancelled);

    // The bin count for an audio length in seconds.
    static int binCount(double seconds);

    // Places frames into bins: frame p of an expected `expectedFrames` falls into bin
    // p / expectedFrames × bins, clamped to the last bin (so frames past the expected end pile
    // into it).
    class Binner {
      public:
        Binner(qint64 expectedFrames, int bins);
        // One frame's RMS across its channels (each sample clamped to -1…1) at the next
        // position.
        void addFrame(const float* const* channels, int channelCount, qint64 index);
        // Moves the position on by `frames` frames.
        void advance(qint64 frames) { position_ += frames; }
        qint64 position() const { return position_; }
        // The bins normalised to 0…1 and shaped.
        QList<float> normalised() const;

      private:
        qint64 expectedFrames_;
        qint64 position_ = 0;
        QList<float> bins_;
    };
};

}  // namespace quillorbit
