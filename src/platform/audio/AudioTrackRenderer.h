#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace quillorbit {

class AudioFile;
class TempoStretcher;

// One piece of a source file placed on a track. Frames are at the track's rate.
struct AudioClipPlacement {
    QString path;
    std::int64_t sourceStart = 0;   // first frame of the file (after conversion to the rate)
    std::int64_t sourceFrames = 0;  // frames taken from the file
    std::int64_t outputStart = 0;   // first frame on the track
    std::int64_t outputFrames = 0;  // frames on the track (sourceFrames ÷ speed, rounded)
    double speed = 1;               // tempo factor; pitch is kept
};

// Streams one track of a composition block by block, in ascending order of time: decodes each
// clip's source range (converted to the track's rate and channel count), stretches it with a
// TempoStretcher when its speed is not 1, and lays it at its place; gaps are silent and clips
// that overlap are summed. A clip whose file ends early is silent for the rest of its length;
// its stretched output is cut or padded to exactly `outputFrames`. Decoders are reused from
// one clip to the next when the next clip starts later in the same file, so the pieces of a
// recording in source order are decoded in one pass. One thread at a time; blocks.
class AudioTrackRenderer {
  public:
    AudioTrackRenderer(std::vector<AudioClipPlacement> clips, int sampleRate, int channelCount);
    ~AudioTrackRenderer();
    AudioTrackRenderer(const AudioTrackRenderer&) = delete;
    AudioTrackRenderer& operator=(const AudioTrackRenderer&) = delete;

    // Writes the track's frames [first, first + count) into `channels` (one array of `count`
    // floats per channel, overwritten). `first` must not go back from one call to the next.
    // Throws MediaError when a file cannot be opened or decoded or the stretcher fails.
    // Returns false when the block is silent (no clip overlaps it).
    bool render(std::int64_t first, std::int64_t count, float* const* channels);

  private:
    struct Source;
    struct ActiveClip;
    std::unique_ptr<Source> takeSource(const QString& path, std::int64_t start);
    void fill(ActiveClip& clip, std::int64_t count, float* const* channels, std::int64_t at);

    std::vector<AudioClipPlacement> clips_;  // sorted by outputStart
    size_t nextClip_ = 0;
    std::vector<std::unique_ptr<ActiveClip>> active_;
    std::vector<std::unique_ptr<Source>> idle_;  // decoders of finished clips
    int sampleRate_;
    int channelCount_;
};

}  // namespace quillorbit
