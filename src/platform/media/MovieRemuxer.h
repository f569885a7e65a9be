#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace quillorbit {

// What one remux writes: the first video stream of one file and, optionally, the first audio
// stream of another, both copied packet for packet (no re-encoding) from time 0.
struct RemuxOptions {
    bool quickTime = false;  // a QuickTime movie; otherwise MPEG-4
    QString videoPath;
    std::optional<QString> audioPath;  // absent: a silent movie
    // Video packets presented at or after this many seconds are left out; absent: all.
    std::optional<double> videoDuration;
    // Audio packets ending after this many seconds are left out; absent: all.
    std::optional<double> audioDuration;
};

// Writes a movie from streams of other files by stream copy, as a regular (not fragmented)
// file with its index at the front ("+faststart"), so it plays while it downloads.
class MovieRemuxer {
  public:
    MovieRemuxer() = delete;

    // Writes `outputPath` (replacing a file there). `isCancelled` is polled between packets;
    // when it returns true the partial file is removed and MediaError "cancelled" thrown.
    // Throws MediaError "openFailed" for an input, "noVideo"/"noAudio" when a named input lacks
    // its stream, "unsupportedCodec" (FFmpeg's message) when the container cannot hold a
    // stream as it is, "writeFailed" for the output; the output is then removed. Blocks.
    static void remux(const QString& outputPath, const RemuxOptions& options,
                      const std::function<bool()>& isCancelled = {});
};

}  // namespace quillorbit
