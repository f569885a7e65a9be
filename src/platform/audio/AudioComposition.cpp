/*
 * Mixes tracks of clips into one stereo stream, block by block, and encodes it. Clips and gains
 * are stored in seconds, and render() turns the clip times into frames, sets up one renderer per
 * track and hands each finished block to a sink. The two write functions differ only in that sink:
 * one interleaves for the movie writer, the other passes the planes on. Nothing is rendered before
 * a write function is called.
 */
#include "platform/audio/AudioComposition.h"

#include "platform/audio/AudioTrackRenderer.h"
#include "platform/base/Error.h"
#include "platform/base/MediaTime.h"
#include "platform/media/MediaError.h"
#include "platform/media/MovieWriter.h"
#include "platform/media/WavWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace quillorbit {

namespace {

// 8192 frames at 48000 per second last about 0.171 s. Every scratch buffer in render() has this
// size, so no block may be longer.
constexpr std::int64_t kBlockFrames = 8192;

// Rounds to the nearest frame: 0.00002 s is 0.96 frames and gives 1, while 0.00001 s is 0.48 and
// gives 0.
std::int64_t framesOf(double seconds) {
    return static_cast<std::int64_t>(std::llround(seconds * AudioComposition::kSampleRate));
}

Error invalidClip() {
    return Error(QStringLiteral("invalidClip"),
                 QStringLiteral("The audio clip's track, range or speed is invalid."));
}

}  // namespace

int AudioComposition::addTrack() {
    tracks_.emplace_back();
    return static_cast<int>(tracks_.size()) - 1;
}

void AudioComposition::insertClip(int track, const Clip& clip) {
    // The finite tests are needed beside the comparisons, because infinity would pass `> 0`. With
    // this check the division by speed in duration() and render() never meets zero.
    const bool valid = track >= 0 && track < trackCount() && std::isfinite(clip.sourceStart) &&
                       std::isfinite(clip.sourceDuration) && std::isfinite(clip.outputStart) &&
                       std::isfinite(clip.speed) && clip.sourceStart >= 0 &&
                       clip.outputStart >= 0 && clip.sourceDuration > 0 && clip.speed > 0;
    if (!valid) {
        throw invalidClip();
    }
    tracks_[static_cast<size_t>(track)].clips.push_back(clip);
}

// The reference points into tracks_, so a later addTrack() may reallocate the vector and leave it
// dangling.
AudioGainEnvelope& AudioComposition::gain(int track) {
    if (track < 0 || track >= trackCount()) {
        throw invalidClip();
    }
    return tracks_[static_cast<size_t>(track)].gain;
}

double AudioComposition::duration() const {
    double end = 0;
    for (const Track& t : tracks_) {
        for (const Clip& c : t.clips) {
            // A clip of 10 s at speed 2 placed at 3 s ends at 3 + 10 / 2 = 8 s.
            end = std::max(end, c.outputStart + c.sourceDuration / c.speed);
        }
    }
    return end;
}

void AudioComposition::render(double length, const CancelCheck& check,
                              const BlockSink& sink) const {
    // A length of 0 gives no blocks at all, so the sink is never called.
    const std::int64_t total = framesOf(length < 0 ? duration() : length);
    std::vector<std::unique_ptr<AudioTrackRenderer>> renderers;
    for (const Track& t : tracks_) {
        std::vector<AudioClipPlacement> placements;
        for (const Clip& c : t.clips) {
            AudioClipPlacement p;
            p.path = c.path;
            p.sourceStart = framesOf(c.sourceStart);
            p.sourceFrames = framesOf(c.sourceDuration);
            p.outputStart = framesOf(c.outputStart);
            // Derived from the seconds, not from the rounded sourceFrames, so rounding happens
            // once: 1 s at speed 1.5 gives 32000 frames.
            p.outputFrames = framesOf(c.sourceDuration / c.speed);
            p.speed = c.speed;
            placements.push_back(p);
        }
        // A track without clips gets a renderer too, which keeps renderers and tracks_ on the same
        // index for the gain lookup below.
        renderers.push_back(std::make_unique<AudioTrackRenderer>(std::move(placements), kSampleRate,
                                                                 kChannelCount));
    }
    std::array<std::vector<float>, kChannelCount> mix;
    std::array<std::vector<float>, kChannelCount> track;
    for (int c = 0; c < kChannelCount; ++c) {
        mix[static_cast<size_t>(c)].resize(kBlockFrames);
        track[static_cast<size_t>(c)].resize(kBlockFrames);
    }
    std::vector<float> gains(kBlockFrames);
    // These pointers stay valid for the whole loop because the buffers are not resized after this
    // point.
    std::array<float*, kChannelCount> trackPlanes{track[0].data(), track[1].data()};
    std::array<const float*, kChannelCount> mixPlanes{mix[0].data(), mix[1].data()};
    for (std::int64_t first = 0; first < total; first += kBlockFrames) {
        if (check) {
            check();
        }
        // The last block may be short: a total of 20000 frames is rendered as 8192, 8192 and 3616.
        const std::int64_t n = std::min(kBlockFrames, total - first);
        for (auto& ch : mix) {
            std::fill(ch.begin(), ch.begin() + n, 0.0f);
        }
        for (size_t t = 0; t < renderers.size(); ++t) {
            // On false the track adds nothing to this block, and its scratch planes are not read.
            if (!renderers[t]->render(first, n, trackPlanes.data())) {
                continue;
            }
            const AudioGainEnvelope& envelope = tracks_[t].gain;
            const bool unity = envelope.isUnity();
            if (!unity) {
                // The envelope is read at the absolute output frame, so gain times count from the
                // start of the track, not of a clip.
                envelope.fill(first, kSampleRate, gains.data(), n);
            }
            for (size_t c = 0; c < mix.size(); ++c) {
                float* out = mix[c].data();
                const float* in = track[c].data();
                if (unity) {
                    for (std::int64_t i = 0; i < n; ++i) {
                        out[i] += in[i];
                    }
                } else {
                    for (std::int64_t i = 0; i < n; ++i) {
                        out[i] += in[i] * gains[static_cast<size_t>(i)];
                    }
                }
            }
        }
        // Limiting waits until all tracks are summed: 0.8 + 0.7 - 0.9 passes as 0.6, whereas
        // limiting after each track would give 0.1.
        for (auto& ch : mix) {
            for (std::int64_t i = 0; i < n; ++i) {
                ch[static_cast<size_t>(i)] = std::clamp(ch[static_cast<size_t>(i)], -1.0f, 1.0f);
            }
        }
        // The planes are overwritten by the next block, so a sink has to use or copy them before
        // it returns.
        sink(mixPlanes.data(), n);
    }
}

void AudioComposition::writeM4a(const QString& path, double length, const CancelCheck& check,
                                qint64 bitRate) const {
    MovieWriterOptions options;
    options.container = MovieContainer::AppleM4A;
    options.audio = AudioTrackOptions{kSampleRate, kChannelCount, bitRate};
    auto writer = MovieWriter::create(path, options);
    std::vector<float> interleaved;
    std::int64_t written = 0;
    try {
        render(length, check, [&](const float* const* planes, std::int64_t n) {
            // Sized to this block, so a short last block carries no samples left from the one
            // before. Frame i, channel c goes to i * 2 + c: frame 3 of the second channel lands at
            // 7.
            interleaved.resize(static_cast<size_t>(n * kChannelCount));
            for (std::int64_t i = 0; i < n; ++i) {
                for (int c = 0; c < kChannelCount; ++c) {
                    interleaved[static_cast<size_t>(i * kChannelCount + c)] = planes[c][i];
                }
            }
            // The timestamp is the count of frames already accepted over the sample rate, so
            // blocks adjoin exactly: 0, 8192, 16384 and so on.
            if (writer->appendAudioSamples(interleaved, MediaTime{written, kSampleRate}) !=
                MovieWriter::AppendResult::Accepted) {
                writer->finish();  // throws the writer's own error when it failed
                throw MediaError(QStringLiteral("writeFailed"),
                                 QStringLiteral("The audio could not be written."));
            }
            written += n;
        });
        writer->finish();
    } catch (...) {
        // Reached for a decoding error, an exception from `check` and a failed finish() alike; the
        // bare rethrow keeps the exception's type.
        writer->cancel();  // removes the file
        throw;
    }
}

void AudioComposition::writeWav(const QString& path, double length,
                                const CancelCheck& check) const {
    auto writer = WavWriter::create(path, kSampleRate, kChannelCount);
    render(length, check,
           [&](const float* const* planes, std::int64_t n) { writer->appendPlanar(planes, n); });
    writer->finish();  // the writer removes its file unless this succeeds
}

}  // namespace quillorbit
