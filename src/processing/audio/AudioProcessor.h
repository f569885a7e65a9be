#pragma once

#include <QFuture>
#include <QString>

#include <vector>

namespace quillorbit {

// Cleans a recorded microphone file before it is mixed into an export: a high-pass filter at
// 85 Hz removes rumble, a gate that adapts to the file's own noise floor mutes the room between
// words (down to 6 %), makeup gain is applied and peaks above 0.68 are compressed, and the
// result is written at the input's rate and channel count: as 32-bit float WAV when the
// output's extension is ".wav" (lossless, for intermediates), else as AAC (192 kbit/s) in the
// container of the output's extension (".m4a" normally). When the clean-up fails, the first audio
// track is re-encoded to M4A with only the makeup gain applied, and a file without audio is copied.
//
// The filter state and the gate's envelope run on across the whole file; the noise floor is
// measured once, over the whole high-passed signal, in a first pass.
class AudioProcessor {
  public:
    struct Config {
        float noiseGateThreshold = -45.0f;  // gate level in dBFS, used within −90...−15
        float compressionRatio = 3.0f;      // ratio above 0.68 of full scale, used within 1...20
        float makeupGain = 2.0f;            // linear gain, used within 0.1...4
    };

    // Runs on a thread of the global pool, never on the caller's. The future fails with
    // AudioProcessorError inputNotFound when the input does not exist, or with the fallback's
    // error (MediaError, AudioProcessorError exportSessionUnavailable, or Error "copyFailed" /
    // "removeFailed" for file operations). An existing output is replaced.
    QFuture<void> process(const QString& inputPath, const QString& outputPath,
                          const Config& config) const;

    // The clean-up itself, on the calling thread; throws on any failure (no fallback).
    static void processPcm(const QString& inputPath, const QString& outputPath,
                           const Config& config);
    // The fallback, on the calling thread.
    static void reencodeOrCopy(const QString& inputPath, const QString& outputPath,
                               const Config& config);

    // The noise floor of one channel: RMS over consecutive windows (128 frames for up to 1547
    // frames, n / 12 below 12300, 1024 from there; the last may be shorter), the 25th
    // percentile of them. 0 for an empty signal.
    static float noiseFloor(const std::vector<float>& filtered);
    static int noiseWindowLength(qint64 frames);

  private:
    static void run(const QString& inputPath, const QString& outputPath, const Config& config);
};

}  // namespace quillorbit
