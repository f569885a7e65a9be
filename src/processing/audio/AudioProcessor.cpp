/*
 * Cleans the audio of a file in two streaming passes and, when that fails, re-encodes or copies
 * the input instead. The first pass runs HighPass and FloorMeter per channel to find the noise
 * floor, which helps set each channel's Gate threshold. The second reads the file again from the
 * start, filters, gates, amplifies and limits the samples, and hands them chunk by chunk to a WAV
 * or AAC writer. Filters, meters and gates each hold the state of one channel, so chunks must
 * reach them in order. process puts the work on a background pool, and run decides when the
 * fallback takes over.
 */
#include "processing/audio/AudioProcessor.h"

#include "platform/base/BackgroundPool.h"
#include "platform/base/Console.h"
#include "platform/base/Error.h"
#include "platform/media/AudioFile.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaInfo.h"
#include "platform/media/MovieWriter.h"
#include "platform/media/WavWriter.h"
#include "processing/audio/AudioProcessorError.h"

#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <exception>

namespace quillorbit {

namespace {

constexpr qint64 kChunkFrames = 8192;
constexpr double kHighPassRc = 0.0018724111;  // first-order corner at 85 Hz
constexpr qint64 kShortSignal = 12300;        // below this the window length depends on n
constexpr float kLimiterKnee = 0.68f;

struct Parameters {
    float gate = 0;    // G, linear
    float makeup = 1;  // M
    float ratio = 3;   // R
};

// Turns the settings into the linear values the sample loops use. A value out of range moves to
// the nearest limit; NaN and infinity take the fallback, since std::clamp would let NaN through.
// The gate goes from decibels to amplitude: −45 gives 10 to the power −2.25, about 0.0056.
Parameters parametersOf(const AudioProcessor::Config& c) {
    auto limited = [](float v, float lo, float hi, float fallback) {
        return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
    };
    Parameters p;
    p.gate = std::pow(10.0f, limited(c.noiseGateThreshold, -90.0f, -15.0f, -45.0f) / 20.0f);
    p.makeup = limited(c.makeupGain, 0.1f, 4.0f, 1.0f);
    p.ratio = limited(c.compressionRatio, 1.0f, 20.0f, 3.0f);
    return p;
}

void removeExistingFile(const QString& path) {
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        throw Error(QStringLiteral("removeFailed"),
                    QStringLiteral("The file \"%1\" could not be removed.").arg(path));
    }
}

MovieContainer containerFor(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("mov")) {
        return MovieContainer::QuickTime;
    }
    if (ext == QLatin1String("mp4")) {
        return MovieContainer::Mpeg4;
    }
    // Any other extension, or none, ends up here.
    return MovieContainer::AppleM4A;
}

// First-order high-pass, y[i] = α (y[i−1] + x[i] − x[i−1]); its state runs on from chunk to
// chunk. The very first sample is its own previous input, so the output starts at 0.
class HighPass {
  public:
    // At 48 kHz α is 0.0018724 / (0.0018724 + 0.0000208), about 0.989. A rate of 0 or less
    // switches the filter off, so apply then leaves the samples as they are.
    HighPass(double sampleRate, bool enabled)
        : alpha_(sampleRate > 0 ? kHighPassRc / (kHighPassRc + 1.0 / sampleRate) : 1.0),
          enabled_(enabled && sampleRate > 0) {}

    void apply(std::vector<float>& x) {
        if (!enabled_ || x.empty()) {
            return;
        }
        if (!started_) {
            previousInput_ = x[0];
            started_ = true;
        }
        for (float& v : x) {
            // The raw sample is kept aside because v is overwritten in place, while the next step
            // needs the unfiltered input.
            const float in = v;
            previousOutput_ = static_cast<float>(alpha_ * (previousOutput_ + in - previousInput_));
            previousInput_ = in;
            v = previousOutput_;
        }
    }

  private:
    double alpha_;
    bool enabled_;
    bool started_ = false;
    float previousInput_ = 0;
    float previousOutput_ = 0;
};

// Collects what the noise floor of one channel needs while the signal streams by: window RMS
// values at the long-signal window length, and the first samples in case the signal turns out
// short.
class FloorMeter {
  public:
    void add(const std::vector<float>& y) {
        for (float v : y) {
            // The cap bounds the memory for long files; a signal below kShortSignal frames still
            // fits in head_ whole, which floor relies on.
            if (head_.size() < static_cast<size_t>(kShortSignal)) {
                head_.push_back(v);
            }
            sum_ += static_cast<double>(v) * v;
            if (++inWindow_ == kLongWindow) {
                closeWindow();
            }
        }
        frames_ += static_cast<qint64>(y.size());
    }

    // Call this once all samples are in: it closes a partly filled window and reorders rms_, so
    // samples added later would no longer fall on the 1024-frame grid.
    float floor() {
        if (frames_ < kShortSignal) {
            return AudioProcessor::noiseFloor(head_);
        }
        // The remainder is a window of its own, averaged over its own length: 12300 frames give 12
        // full windows and one of 12 frames.
        if (inWindow_ > 0) {
            closeWindow();
        }
        if (rms_.empty()) {
            return 0;
        }
        // Lower quartile, rounded down: 13 windows give index 3, the fourth smallest. nth_element
        // puts that one value in its place without a full sort and yields what noiseFloor would
        // pick.
        const size_t index = (rms_.size() - 1) / 4;
        std::nth_element(rms_.begin(), rms_.begin() + static_cast<std::ptrdiff_t>(index),
                         rms_.end());
        return rms_[index];
    }

  private:
    static constexpr int kLongWindow = 1024;

    void closeWindow() {
        rms_.push_back(static_cast<float>(std::sqrt(sum_ / inWindow_)));
        sum_ = 0;
        inWindow_ = 0;
    }

    std::vector<float> head_;
    std::vector<float> rms_;
    double sum_ = 0;
    int inWindow_ = 0;
    qint64 frames_ = 0;
};

// The gate of one channel with its envelope follower, which runs on from chunk to chunk.
class Gate {
  public:
    // The coefficients belong to one-pole smoothing with time constants of 8 ms (attack) and 120
    // ms (release). Each constant is at least one sample, which keeps the exponent finite at a
    // rate of 0.
    Gate(double sampleRate, float threshold)
        : attack_(static_cast<float>(std::exp(-1.0 / std::max(sampleRate * 0.008, 1.0)))),
          release_(static_cast<float>(std::exp(-1.0 / std::max(sampleRate * 0.120, 1.0)))) {
        // The gate opens between lower_ and the threshold, which counts for at most 0.08: a
        // threshold of 0.02 gives the range 0.011 to 0.02, and one of 0.08 or more gives 0.044 to
        // 0.08.
        lower_ = threshold < 0.08f ? 0.55f * threshold : 0.044f;
        width_ = std::min(threshold, 0.08f) - lower_;
        // Keeps the division in gain defined for a threshold at or near 0.
        if (width_ <= 1e-6f) {
            width_ = 1e-6f;
        }
    }

    // Moves the envelope on by one sample, so it must be called exactly once per sample, in order.
    // The position k within the opening range is smoothed to avoid a hard switch: k = 0 gives
    // 0.06, 0.5 gives 0.53 and 1 gives 1.
    float gain(float y) {
        const float level = std::abs(y);
        const float c = envelope_ < level ? attack_ : release_;
        envelope_ = c * envelope_ + (1 - c) * level;
        const float k = std::clamp((envelope_ - lower_) / width_, 0.0f, 1.0f);
        return 0.06f + 0.94f * k * k * (3 - 2 * k);
    }

  private:
    float attack_;
    float release_;
    float lower_ = 0;
    float width_ = 1e-6f;
    float envelope_ = 0;
};

}  // namespace

// The three ranges join without a jump: 1547 frames give 128 and 1548 give 129, while 12299 / 12
// is already 1024.
int AudioProcessor::noiseWindowLength(qint64 frames) {
    if (frames <= 1547) {
        return 128;
    }
    if (frames < kShortSignal) {
        return static_cast<int>(frames / 12);
    }
    return 1024;
}

float AudioProcessor::noiseFloor(const std::vector<float>& filtered) {
    const auto n = static_cast<qint64>(filtered.size());
    if (n == 0) {
        return 0;
    }
    const qint64 length = noiseWindowLength(n);
    std::vector<float> rms;
    for (qint64 start = 0; start < n; start += length) {
        // The last window may be shorter, so its sum is divided by its real length; otherwise it
        // would look quieter than it is and pull the floor down.
        const qint64 end = std::min(n, start + length);
        double sum = 0;
        for (qint64 i = start; i < end; ++i) {
            sum += static_cast<double>(filtered[static_cast<size_t>(i)]) *
                   filtered[static_cast<size_t>(i)];
        }
        rms.push_back(static_cast<float>(std::sqrt(sum / static_cast<double>(end - start))));
    }
    std::sort(rms.begin(), rms.end());
    return rms[(rms.size() - 1) / 4];
}

// The output is written as the second pass proceeds, so an exception midway can leave a partial
// file behind; reencodeOrCopy removes it before it starts.
void AudioProcessor::processPcm(const QString& inputPath, const QString& outputPath,
                                const Config& config) {
    const Parameters p = parametersOf(config);

    // First pass: the high-passed signal's noise floor, per channel.
    auto input = AudioFile::open(inputPath);
    const int rate = input->sampleRate();
    const int channels = input->channelCount();
    std::vector<FloorMeter> meters(static_cast<size_t>(channels));
    qint64 total = 0;
    {
        std::vector<HighPass> filters(static_cast<size_t>(channels), HighPass(rate, true));
        PcmBuffer chunk;
        while (input->read(chunk, kChunkFrames) > 0) {
            total += chunk.frameCount();
            for (size_t c = 0; c < chunk.channels.size(); ++c) {
                // The filter works in place, so the meter sees the filtered signal, the same one
                // the gate judges in the second pass.
                filters[c].apply(chunk.channels[c]);
                meters[c].add(chunk.channels[c]);
            }
        }
    }
    // A one-frame signal is not filtered; its floor is its own level.
    const bool filtering = total != 1;
    std::vector<Gate> gates;
    for (int c = 0; c < channels; ++c) {
        float floor = meters[static_cast<size_t>(c)].floor();
        // HighPass turns a lone sample into 0, and the meter has seen only that, so the level is
        // read again from the unfiltered file.
        if (!filtering) {
            PcmBuffer one = AudioFile::readAll(inputPath);
            floor = one.frameCount() > 0 ? std::abs(one.channels[static_cast<size_t>(c)][0]) : 0;
        }
        // The higher of the configured level and 1.7 times the floor wins: with a gate of 0.0056,
        // a floor of 0.004 raises the threshold to 0.0068, while a floor of 0.002 leaves it alone.
        gates.emplace_back(rate, std::max(p.gate, 1.7f * floor));
    }

    // Second pass: filter, gate, gain, limit, write (float WAV for a ".wav" output, else AAC).
    std::unique_ptr<MovieWriter> writer;
    std::unique_ptr<WavWriter> wav;
    if (QFileInfo(outputPath).suffix().compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0) {
        wav = WavWriter::create(outputPath, rate, channels);
    } else {
        MovieWriterOptions options;
        options.container = containerFor(outputPath);
        options.audio = AudioTrackOptions{rate, channels, 192000};
        writer = MovieWriter::create(outputPath, options);
    }
    // Opening the file again starts at the first frame, and the new filters start without state,
    // so this pass repeats the signal that was measured.
    input = AudioFile::open(inputPath);
    std::vector<HighPass> filters(static_cast<size_t>(channels), HighPass(rate, filtering));
    PcmBuffer chunk;
    qint64 position = 0;
    std::vector<const float*> planes(static_cast<size_t>(channels));
    while (input->read(chunk, kChunkFrames) > 0) {
        for (size_t c = 0; c < chunk.channels.size(); ++c) {
            std::vector<float>& y = chunk.channels[c];
            filters[c].apply(y);
            Gate& gate = gates[c];
            for (float& v : y) {
                // The gate judges the sample before makeup gain, so changing that gain does not
                // shift the level at which the gate opens.
                float z = p.makeup * v * gate.gain(v);
                // Only the part above the knee is divided by the ratio: with ratio 3, 0.98 becomes
                // 0.68 + 0.30 / 3 = 0.78. The sign is put back afterwards.
                if (std::abs(z) > kLimiterKnee) {
                    z = std::copysign(kLimiterKnee + (std::abs(z) - kLimiterKnee) / p.ratio, z);
                }
                // Large gains can still exceed full scale after compression: 4.0 at ratio 3 comes
                // to about 1.79 and is cut to 1.
                v = std::clamp(z, -1.0f, 1.0f);
            }
            // Taken anew for each chunk, as the sample vectors may have moved their storage.
            planes[c] = y.data();
        }
        if (wav) {
            wav->appendPlanar(planes.data(), chunk.frameCount());
        } else if (writer->appendAudioSamples(chunk.interleaved(), MediaTime{position, rate}) !=
                   MovieWriter::AppendResult::Accepted) {
            writer->finish();  // throws the writer's error
            throw MediaError(QStringLiteral("writeFailed"),
                             QStringLiteral("The cleaned audio could not be written."));
        }
        // Counts the frames really read, not kChunkFrames, so that a short chunk does not push
        // later timestamps off.
        position += chunk.frameCount();
    }
    if (wav) {
        wav->finish();
    } else {
        writer->finish();
    }
}

void AudioProcessor::reencodeOrCopy(const QString& inputPath, const QString& outputPath,
                                    const Config& config) {
    // QFile::copy does not overwrite, so whatever is at the output path, such as a partial result
    // of processPcm, has to go first.
    removeExistingFile(outputPath);
    const MediaInfo info = MediaInfo::probe(inputPath);
    if (!info.hasAudio) {
        if (!QFile::copy(inputPath, outputPath)) {
            throw Error(QStringLiteral("copyFailed"),
                        QStringLiteral("The file \"%1\" could not be copied.").arg(inputPath));
        }
        return;
    }
    // AAC takes only its own sample rates; others are converted to 48 kHz.
    static constexpr int kAacRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                        22050, 16000, 12000, 11025, 8000,  7350};
    // A 44100 Hz input keeps its rate; one at 192000 Hz is read at 48000 Hz.
    const int rate = std::find(std::begin(kAacRates), std::end(kAacRates), info.audioSampleRate) !=
                             std::end(kAacRates)
                         ? info.audioSampleRate
                         : 48000;
    auto input = AudioFile::open(inputPath, rate, std::min(info.audioChannelCount, 8));
    const float gain = parametersOf(config).makeup;
    MovieWriterOptions options;
    options.container = MovieContainer::AppleM4A;
    options.audio = AudioTrackOptions{rate, input->channelCount(), 192000};
    std::unique_ptr<MovieWriter> writer;
    // createFailed passes through unchanged, and other media errors from creating the writer
    // become exportSessionUnavailable.
    try {
        writer = MovieWriter::create(outputPath, options);
    } catch (const MediaError& e) {
        if (e.caseName() == QLatin1String("createFailed")) {
            throw;
        }
        throw AudioProcessorError(AudioProcessorError::Case::exportSessionUnavailable);
    }
    PcmBuffer chunk;
    qint64 position = 0;
    while (input->read(chunk, kChunkFrames) > 0) {
        for (auto& channel : chunk.channels) {
            for (float& v : channel) {
                v = std::clamp(v * gain, -1.0f, 1.0f);
            }
        }
        const std::vector<float> samples = chunk.interleaved();
        if (writer->appendAudioSamples(samples, MediaTime{position, rate}) !=
            MovieWriter::AppendResult::Accepted) {
            // As in processPcm, finish comes first so that the writer's own error wins over the
            // general one below.
            writer->finish();
            throw MediaError(QStringLiteral("writeFailed"),
                             QStringLiteral("The audio could not be written."));
        }
        position += chunk.frameCount();
    }
    writer->finish();
}

void AudioProcessor::run(const QString& inputPath, const QString& outputPath,
                         const Config& config) {
    // Checked before anything is removed, so a missing input leaves an existing output untouched.
    if (!QFileInfo::exists(inputPath)) {
        throw AudioProcessorError(AudioProcessorError::Case::inputNotFound);
    }
    removeExistingFile(outputPath);
    // By the time the handler runs, unwinding has destroyed the writer and readers of processPcm.
    // The fallback is called outside the try, so its own errors reach the caller.
    try {
        processPcm(inputPath, outputPath, config);
        return;
    } catch (const std::exception& e) {
        // Includes a chunk buffer that cannot be allocated (std::bad_alloc).
        printLine(QStringLiteral("Microphone clean-up failed, re-encoding instead: ") +
                  QString::fromUtf8(e.what()));
    }
    reencodeOrCopy(inputPath, outputPath, config);
}

QFuture<void> AudioProcessor::process(const QString& inputPath, const QString& outputPath,
                                      const Config& config) const {
    // Paths and settings are captured by value and this is not captured, so the task may outlive
    // the caller's arguments and the processor. Nothing here checks for cancellation: a started
    // run goes on to its end.
    return QtConcurrent::run(&backgroundPool(),
                             [inputPath, outputPath, config](QPromise<void>& promise) {
                                 try {
                                     run(inputPath, outputPath, config);
                                 } catch (...) {
                                     promise.setException(std::current_exception());
                                 }
                             });
}

}  // namespace quillorbit
