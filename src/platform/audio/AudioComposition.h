#pragma once

#include "platform/audio/AudioGainEnvelope.h"

#include <QString>

#include <functional>
#include <vector>

namespace quillorbit {

// An offline audio edit: tracks of clips taken from media files, each clip a range of its
// file placed at a time on its track and played at a speed with the pitch kept; each track
// with a gain envelope. Rendering decodes every clip to one common format (48 kHz, float,
// stereo; libswresample), stretches clips whose speed is not 1 (libavfilter atempo, chained
// for factors outside 0.5...2), applies each track's gain sample by sample, sums the tracks,
// limits the sum to −1...1 and writes AAC in M4A or float WAV.
//
// Each track's gain follows the rule written in AudioGainEnvelope.h (the latest-started step
// or ramp decides; overlapping ramps do not add up). Building the composition only records
// what to do; files are opened when it is written.
// One thread at a time; the write functions block for as long as the work takes.
class AudioComposition {
  public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannelCount = 2;

    struct Clip {
        QString path;
        double sourceStart = 0;     // seconds into the file
        double sourceDuration = 0;  // seconds taken from the file
        double outputStart = 0;     // seconds on the track
        double speed = 1;           // tempo factor > 0; the clip lasts sourceDuration ÷ speed
    };

    // Called between blocks of about 0.17 s while writing; throws to stop (the partial output
    // file is then removed and the exception passes on unchanged).
    using CancelCheck = std::function<void()>;

    // Adds an empty track with unit gain; returns its index.
    int addTrack();
    int trackCount() const { return static_cast<int>(tracks_.size()); }

    // Places a clip. Throws Error "invalidClip" for a track that does not exist, a start
    // before 0, a duration that is not positive, a speed that is not positive, or any
    // non-finite value.
    void insertClip(int track, const Clip& clip);
    // The gain of a track (a track index that does not exist throws Error "invalidClip").
    AudioGainEnvelope& gain(int track);
    // Seconds from 0 to the end of the last clip of any track; 0 when there is none.
    double duration() const;

    // Writes the mix of [0, length) (negative: duration()) as AAC at `bitRate` in an M4A file,
    // replacing one that exists. Throws MediaError when a file cannot be read or the output
    // cannot be written; whatever `check` throws. No file is left at `path` after a failure.
    void writeM4a(const QString& path, double length, const CancelCheck& check = {},
                  qint64 bitRate = 192000) const;
    // The same as 32-bit float WAV (lossless; for intermediates).
    void writeWav(const QString& path, double length, const CancelCheck& check = {}) const;

  private:
    struct Track {
        std::vector<Clip> clips;
        AudioGainEnvelope gain;
    };
    using BlockSink = std::function<void(const float* const*, std::int64_t)>;
    void render(double length, const CancelCheck& check, const BlockSink& sink) const;

    std::vector<Track> tracks_;
};

}  // namespace quillorbit
