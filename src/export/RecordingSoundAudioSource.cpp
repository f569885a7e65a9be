/*
 * Cuts the recording's own sound to the kept pieces of the timeline and encodes it to a temporary
 * M4A file. The source is decoded once from start to end in chunks; the parts that fall inside a
 * piece are appended at that piece's output position and the rest is dropped. This single pass
 * relies on the pieces being in source order. Unsuitable input yields no file, while a write
 * failure or a cancellation throws.
 */
#include "export/RecordingSoundAudioSource.h"

#include "export/ExportCancellation.h"
#include "export/RenderTimeline.h"
#include "export/TemporaryExportFile.h"
#include "model/RecordingProject.h"
#include "platform/media/AudioFile.h"
#include "platform/media/MediaError.h"
#include "platform/media/MovieWriter.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace quillorbit {

namespace {

// Frames asked for per read. It also sets how often cancellation is checked: at 48000 Hz, about
// every 0.17 seconds of sound.
constexpr qint64 kChunkFrames = 8192;

}  // namespace

std::optional<PreparedAudioFile> RecordingSoundAudioSource::prepareFinalAudioFile(
    const RecordingProject& project, const RenderTimeline& timeline,
    const ExportCancellation& cancellation, const QString& temporaryFolder) {
    const auto& pieces = timeline.segments();
    const bool retimed =
        std::any_of(pieces.begin(), pieces.end(), [](const auto& s) { return s.retimed(); });
    if (pieces.isEmpty() || retimed) {
        return std::nullopt;
    }
    const QUrl url = project.systemAudioFileURL.value_or(project.videoFileURL);
    if (!url.isLocalFile()) {
        return std::nullopt;
    }
    std::unique_ptr<AudioFile> input;
    try {
        input = AudioFile::open(url.toLocalFile());
    } catch (const MediaError&) {
        return std::nullopt;  // missing, silent or unreadable: no recording sound
    }
    const int rate = input->sampleRate();
    const int channels = input->channelCount();
    if (rate < 8000 || rate > 192000 || channels < 1 || channels > 8) {
        return std::nullopt;
    }

    TemporaryExportFile result(temporaryFolder, QStringLiteral("edited-audio-"),
                               QStringLiteral("m4a"));
    MovieWriterOptions options;
    options.container = MovieContainer::AppleM4A;
    options.audio = AudioTrackOptions{rate, channels, 192000};
    const auto writer = MovieWriter::create(result.path(), options);

    // Source frame ranges of the pieces and where each starts in the output.
    struct Range {
        qint64 begin;
        qint64 end;
        qint64 outputBegin;
    };
    std::vector<Range> ranges;
    for (const auto& s : pieces) {
        // Seconds become whole frames once, here, so pieces that share a boundary round to the
        // same frame, without gap or overlap. At 48000 Hz, a piece from 5 to 8 seconds placed at
        // output second 2 becomes 240000, 384000 and 96000.
        ranges.push_back(Range{std::llround(s.sourceStart * rate), std::llround(s.sourceEnd * rate),
                               std::llround(s.outputStart * rate)});
    }

    PcmBuffer chunk;
    qint64 position = 0;  // source frame of chunk's first sample
    bool wroteAny = false;
    size_t first = 0;  // first range not yet passed
    for (;;) {
        cancellation.check();
        qint64 n = 0;
        try {
            n = input->read(chunk, kChunkFrames);
        } catch (const MediaError&) {
            break;  // a damaged tail ends the sound early
        }
        // Once the last range has been passed, the remainder of the recording need not be decoded.
        if (n == 0 || first == ranges.size()) {
            break;
        }
        const std::vector<float> samples = chunk.interleaved();
        const qint64 chunkEnd = position + n;
        // One chunk can touch several short ranges, and a long range spans many chunks. For the
        // range 240000 to 384000 placed at 96000, a chunk covering 237568 to 245760 skips 2432
        // frames and writes 5760 at output frame 96000; the next chunk continues at 101760.
        for (size_t i = first; i < ranges.size() && ranges[i].begin < chunkEnd; ++i) {
            const qint64 from = std::max(position, ranges[i].begin);
            const qint64 to = std::min(chunkEnd, ranges[i].end);
            if (from >= to) {
                continue;
            }
            // Samples are interleaved, so frame counts are multiplied by the channel count to
            // index the float array.
            const auto offset = static_cast<size_t>((from - position) * channels);
            const auto count = static_cast<size_t>((to - from) * channels);
            const qint64 outputFrame = ranges[i].outputBegin + (from - ranges[i].begin);
            if (writer->appendAudioSamples(std::span<const float>(samples).subspan(offset, count),
                                           MediaTime{outputFrame, rate}) ==
                MovieWriter::AppendResult::Failed) {
                writer->finish();  // throws the writer's error
            }
            wroteAny = true;
        }
        // A range that reaches past this chunk stays first, so the next chunk carries on with it.
        while (first < ranges.size() && ranges[first].end <= chunkEnd) {
            ++first;
        }
        position = chunkEnd;
    }
    // Catches a cancellation set during the last chunk, before the file is finished and handed on.
    cancellation.check();
    if (!wroteAny) {
        writer->cancel();
        return std::nullopt;
    }
    writer->finish();
    return PreparedAudioFile::handOn(result);
}

}  // namespace quillorbit
