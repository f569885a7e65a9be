#pragma once

#include "platform/media/PcmBuffer.h"

#include <QString>

#include <limits>
#include <memory>

namespace quillorbit {

// Reads the first audio stream of any file FFmpeg can demux (within the media layer's format
// whitelist) as planar float, optionally converted to another rate and channel count, and
// writes planar float audio as AAC in M4A or as 32-bit float WAV. One thread at a time; every
// call blocks.
class AudioFile {
  public:
    // Opens `path` for reading. `sampleRate` and `channelCount` choose the output format; 0
    // keeps the file's own. Throws MediaError: "openFailed" (FFmpeg's message) when the file
    // cannot be opened, "noAudio" when it has no audio stream, "decoderFailed" when the audio
    // cannot be decoded.
    [[nodiscard]] static std::unique_ptr<AudioFile> open(const QString& path, int sampleRate = 0,
                                                         int channelCount = 0);
    ~AudioFile();
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    int sampleRate() const;    // of the samples read
    int channelCount() const;  // of the samples read
    // Length in frames at sampleRate() from the container's duration (0 when unknown); the
    // samples actually decoded may differ by a codec frame.
    qint64 estimatedFrameCount() const;

    // Replaces `out` with up to `maxFrames` (at least 1) of the next frames; returns how many.
    // 0 means the end of the stream. Throws MediaError "decoderFailed" on a read or decode
    // error, its message naming the file as damaged or not supported (MediaError::damaged);
    // std::bad_alloc when the buffer cannot be allocated.
    qint64 read(PcmBuffer& out, qint64 maxFrames);

    // Moves reading to `seconds` (a negative or non-finite time counts as 0): the next read
    // starts with the sample at that time, or with nothing past the end. Throws MediaError
    // "decoderFailed", named as for read(), when the file cannot seek.
    void seek(double seconds);

    // The whole stream, or its first `maxSeconds`, in one buffer.
    static PcmBuffer readAll(const QString& path, int sampleRate = 0, int channelCount = 0,
                             double maxSeconds = std::numeric_limits<double>::infinity());

    // Writes `audio` as AAC in an M4A file (replacing one that exists). Throws MediaError.
    static void writeM4a(const QString& path, const PcmBuffer& audio, qint64 bitRate = 192000);
    // Writes `audio` as a WAV file of 32-bit float samples. Throws MediaError.
    static void writeWav(const QString& path, const PcmBuffer& audio);

  private:
    struct State;
    explicit AudioFile(std::unique_ptr<State> state);
    bool decodeMore();
    std::unique_ptr<State> state_;
};

}  // namespace quillorbit
