/*
 * Mixes placed pieces of audio files into the blocks a caller asks for in rising order. render()
 * clears the block, turns the placements that start before its end into active clips, and lets
 * fill() pull frames from each clip's decoder, through a stretcher where the speed calls for one,
 * and add them to the output. A clip that is over gives its decoder to a small idle pool, where
 * takeSource() looks first when a later clip begins.
 */
#include "platform/audio/AudioTrackRenderer.h"

#include "platform/audio/TempoStretcher.h"
#include "platform/media/AudioFile.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {
constexpr std::int64_t kReadFrames = 16384;
}

// A decoder with its place in the file. It can outlive the clip it was opened for: takeSource()
// may give it to a later clip that starts at or after `position`.
struct AudioTrackRenderer::Source {
    QString path;
    std::unique_ptr<AudioFile> file;
    std::int64_t position = 0;  // next frame `file` gives
    bool ended = false;
    bool mono = false;  // the file gives one channel, copied to every channel
    PcmBuffer scratch;

    std::int64_t read(std::int64_t frames, int channelCount) {
        const std::int64_t n = file->read(scratch, frames);
        if (mono) {
            const std::vector<float> only = scratch.channels[0];
            scratch.channels.resize(static_cast<size_t>(channelCount), only);
        }
        return n;
    }
};

// A clip that has begun and is not over. Decoded frames gather in `ready` and leave from
// `readyOffset` on, since one decoder or stretcher step need not give just as many as a block
// needs.
struct AudioTrackRenderer::ActiveClip {
    AudioClipPlacement placement;
    std::unique_ptr<Source> source;
    std::unique_ptr<TempoStretcher> stretcher;
    std::int64_t sourceLeft = 0;  // frames still to read from the source
    std::int64_t outputDone = 0;  // frames laid on the track so far
    bool inputDone = false;
    PcmBuffer ready;  // output not yet laid
    size_t readyOffset = 0;

    size_t available() const {
        return ready.channels.empty() ? 0 : ready.channels[0].size() - readyOffset;
    }
};

AudioTrackRenderer::AudioTrackRenderer(std::vector<AudioClipPlacement> clips, int sampleRate,
                                       int channelCount)
    : clips_(std::move(clips)), sampleRate_(sampleRate), channelCount_(channelCount) {
    // render() walks the list once with nextClip_, which works only in order of start.
    std::stable_sort(clips_.begin(), clips_.end(),
                     [](const AudioClipPlacement& a, const AudioClipPlacement& b) {
                         return a.outputStart < b.outputStart;
                     });
}

AudioTrackRenderer::~AudioTrackRenderer() = default;

std::unique_ptr<AudioTrackRenderer::Source> AudioTrackRenderer::takeSource(const QString& path,
                                                                           std::int64_t start) {
    std::unique_ptr<Source> source;
    for (auto it = idle_.begin(); it != idle_.end(); ++it) {
        // Decoders are not wound back, so only one at or before `start` will do.
        if ((*it)->path == path && (*it)->position <= start && !(*it)->ended) {
            source = std::move(*it);
            idle_.erase(it);
            break;
        }
    }
    if (!source) {
        source = std::make_unique<Source>();
        source->path = path;
        // A mono file goes to every channel at full level (the converter's own mono-to-stereo
        // matrix would lower it by 3 dB); other channel counts are converted.
        source->file = AudioFile::open(path, sampleRate_, 0);
        if (source->file->channelCount() != 1 && source->file->channelCount() != channelCount_) {
            source->file = AudioFile::open(path, sampleRate_, channelCount_);
        }
        source->mono = source->file->channelCount() == 1 && channelCount_ > 1;
    }
    // Skip forward to the clip's first frame.
    while (source->position < start && !source->ended) {
        // With position 0 and start 40000 the reads ask for 16384, 16384 and 7232 frames, so the
        // skip does not pass the clip's first frame.
        const std::int64_t n =
            source->file->read(source->scratch, std::min(kReadFrames, start - source->position));
        if (n == 0) {
            source->ended = true;
        }
        source->position += n;
    }
    return source;
}

// Adds up to `count` frames of the clip to `channels`, beginning at index `at`. render() calls it
// with a count above zero, so the loop runs at least once for a new clip and `ready` has its
// channels before they are indexed.
void AudioTrackRenderer::fill(ActiveClip& clip, std::int64_t count, float* const* channels,
                              std::int64_t at) {
    // Produce until `count` frames are ready or the clip's input is used up.
    while (clip.available() < static_cast<size_t>(count) && !clip.inputDone) {
        Source& src = *clip.source;
        std::int64_t n = 0;
        if (clip.sourceLeft > 0 && !src.ended) {
            n = src.read(std::min(kReadFrames, clip.sourceLeft), channelCount_);
            src.position += n;
            clip.sourceLeft -= n;
            if (n == 0) {
                src.ended = true;
            }
        }
        if (clip.ready.channels.empty()) {
            clip.ready.channels.resize(static_cast<size_t>(channelCount_));
            clip.ready.sampleRate = sampleRate_;
        }
        if (n > 0) {
            if (clip.stretcher) {
                clip.stretcher->push(src.scratch, clip.ready);
            } else {
                for (size_t c = 0; c < clip.ready.channels.size(); ++c) {
                    auto& ch = clip.ready.channels[c];
                    ch.insert(ch.end(), src.scratch.channels[c].begin(),
                              src.scratch.channels[c].end());
                }
            }
        }
        // The stretcher may hold back sound that only finish() gives out. inputDone then ends the
        // loop, so finish() is called once per clip.
        if (n == 0 || clip.sourceLeft == 0) {
            if (clip.stretcher) {
                clip.stretcher->finish(clip.ready);
            }
            clip.inputDone = true;
        }
    }
    const auto take =
        static_cast<std::int64_t>(std::min(static_cast<size_t>(count), clip.available()));
    for (int c = 0; c < channelCount_; ++c) {
        const float* from = clip.ready.channels[static_cast<size_t>(c)].data() + clip.readyOffset;
        float* to = channels[c] + at;
        for (std::int64_t i = 0; i < take; ++i) {
            // Added, not assigned, because overlapping clips share the block that render() zeroed.
            to[i] += from[i];
        }
    }
    clip.readyOffset += static_cast<size_t>(take);
    // The used front is cut off only once it makes up at least half the buffer, so an erase moves
    // no more samples than it drops: with 16384 held, an offset of 4096 waits and one of 8192 is
    // erased.
    if (clip.readyOffset > 0 && clip.readyOffset * 2 >= clip.ready.channels[0].size()) {
        for (auto& ch : clip.ready.channels) {
            ch.erase(ch.begin(), ch.begin() + static_cast<std::ptrdiff_t>(clip.readyOffset));
        }
        clip.readyOffset = 0;
    }
    clip.outputDone += count;  // a shortfall stays silent
}

bool AudioTrackRenderer::render(std::int64_t first, std::int64_t count, float* const* channels) {
    for (int c = 0; c < channelCount_; ++c) {
        std::fill(channels[c], channels[c] + count, 0.0f);
    }
    const std::int64_t end = first + count;
    // Start the clips that begin before the block's end.
    while (nextClip_ < clips_.size() && clips_[nextClip_].outputStart < end) {
        const AudioClipPlacement& p = clips_[nextClip_++];
        // nextClip_ has moved on already, so a clip dropped here does not come back. With `first`
        // at 48000, a clip of 48000 frames from 0 is dropped and opens no file.
        if (p.outputFrames <= 0 || p.outputStart + p.outputFrames <= first) {
            continue;  // empty, or already behind
        }
        auto clip = std::make_unique<ActiveClip>();
        clip->placement = p;
        clip->source = takeSource(p.path, p.sourceStart);
        clip->sourceLeft = std::max<std::int64_t>(p.sourceFrames, 0);
        if (std::abs(p.speed - 1.0) > 1e-9) {
            clip->stretcher = TempoStretcher::create(sampleRate_, channelCount_, p.speed);
        }
        active_.push_back(std::move(clip));
    }
    bool audible = false;
    for (auto& clip : active_) {
        const AudioClipPlacement& p = clip->placement;
        const std::int64_t from = std::max(first, p.outputStart + clip->outputDone);
        // Cutting at the clip's end drops whatever the stretcher made beyond outputFrames. A block
        // from 1000 to 2000 and a clip 1500 long from 0, rendered up to 1000, give 500 frames laid
        // at index 0.
        const std::int64_t to = std::min(end, p.outputStart + p.outputFrames);
        if (to > from) {
            if (from > p.outputStart + clip->outputDone) {
                clip->outputDone = from - p.outputStart;  // joined late: nothing before
            }
            fill(*clip, to - from, channels, from - first);
            audible = true;
        }
    }
    // Finished clips hand their decoder on.
    for (auto it = active_.begin(); it != active_.end();) {
        const AudioClipPlacement& p = (*it)->placement;
        if ((*it)->outputDone >= p.outputFrames || p.outputStart + p.outputFrames <= end) {
            idle_.push_back(std::move((*it)->source));
            it = active_.erase(it);
        } else {
            ++it;
        }
    }
    if (idle_.size() > 4) {
        // The oldest go first; the last four handed back stay open.
        idle_.erase(idle_.begin(), idle_.end() - 4);
    }
    return audible;
}

}  // namespace quillorbit
