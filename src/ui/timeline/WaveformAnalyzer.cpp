/*
 * Turns an audio file into a list of bar heights from 0 to 1. analyze() reads the file in blocks
 * and feeds each frame to a Binner, which keeps the loudest frame of every bin and scales the bins
 * by their peak at the end. addFrame() counts its index from the position reached so far, so
 * advance() must follow each block.
 */
#include "ui/timeline/WaveformAnalyzer.h"

#include "platform/base/Error.h"
#include "platform/media/AudioFile.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {
constexpr qint64 kReadFrames = 8192;
}

int WaveformAnalyzer::binCount(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) {
        return kMinBins;
    }
    const double bins = std::ceil(seconds * kBinsPerSecond);
    // Clamped while still a double, since a very long duration would not fit an int.
    return static_cast<int>(std::clamp(bins, double(kMinBins), double(kMaxBins)));
}

// At least one frame and one bin, so that addFrame() does not divide by zero and normalised()
// finds a peak.
WaveformAnalyzer::Binner::Binner(qint64 expectedFrames, int bins)
    : expectedFrames_(std::max<qint64>(expectedFrames, 1)), bins_(std::max(bins, 1), 0.0F) {}

void WaveformAnalyzer::Binner::addFrame(const float* const* channels, int channelCount,
                                        qint64 index) {
    if (channelCount <= 0) {
        return;
    }
    double sum = 0;
    for (int c = 0; c < channelCount; ++c) {
        const double v = std::clamp(double(channels[c][index]), -1.0, 1.0);
        sum += std::isfinite(v) ? v * v : 0;
    }
    const auto rms = static_cast<float>(std::sqrt(sum / channelCount));
    // With 1000 expected frames and 10 bins, frame 250 gives 2.5 and lands in bin 2. Frames beyond
    // the expected count go into the last bin.
    const double ratio = double(position_ + index) / double(expectedFrames_);
    const qsizetype last = bins_.size() - 1;
    const auto bin =
        static_cast<qsizetype>(std::clamp(ratio * double(bins_.size()), 0.0, double(last)));
    bins_[bin] = std::max(bins_[bin], rms);
}

QList<float> WaveformAnalyzer::Binner::normalised() const {
    const float peak = *std::max_element(bins_.begin(), bins_.end());
    // A peak below kFloor is not used as the divisor, so near silence is not blown up to full
    // height.
    const float divisor = peak <= kFloor ? kFloor : peak;
    QList<float> out;
    out.reserve(bins_.size());
    for (float v : bins_) {
        const double q = std::clamp(double(v) / divisor, 0.0, 1.0);
        out.append(static_cast<float>(std::pow(q, kPower)));
    }
    return out;
}

// Gives nullopt when cancelled and an empty waveform when there is no audio or no expected frames;
// other errors from opening are passed on.
std::optional<RawWaveform> WaveformAnalyzer::analyze(const QString& path,
                                                     const std::atomic_bool& cancelled) {
    std::unique_ptr<AudioFile> file;
    try {
        file = AudioFile::open(path);
    } catch (const Error& e) {
        if (e.caseName() == QLatin1String("noAudio")) {
            return RawWaveform{};
        }
        throw;
    }
    const int rate = file->sampleRate() > 0 ? file->sampleRate() : 44100;
    const qint64 expected = file->estimatedFrameCount();
    const double seconds = double(expected) / rate;
    if (expected <= 0 || !std::isfinite(seconds)) {
        return RawWaveform{};
    }
    const int bins = binCount(seconds);
    Binner binner(expected, bins);
    PcmBuffer buffer;
    std::vector<const float*> channels;
    while (true) {
        if (cancelled.load(std::memory_order_relaxed)) {
            return std::nullopt;
        }
        const qint64 n = file->read(buffer, kReadFrames);
        if (n <= 0) {
            break;
        }
        // Every decoded buffer moves the position on by its length, even one without
        // channels, so that later audio is never placed early.
        channels.clear();
        for (const auto& ch : buffer.channels) {
            if (static_cast<qint64>(ch.size()) >= n) {
                channels.push_back(ch.data());
            }
        }
        // A block with a channel shorter than n is left out whole, as addFrame() would read past
        // that channel's end.
        if (!channels.empty() && channels.size() == buffer.channels.size()) {
            for (qint64 i = 0; i < n; ++i) {
                binner.addFrame(channels.data(), static_cast<int>(channels.size()), i);
            }
        }
        binner.advance(n);
    }
    return RawWaveform{binner.normalised(), seconds};
}

}  // namespace quillorbit
