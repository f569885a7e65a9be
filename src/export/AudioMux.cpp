/*
 * Joins the rendered movie and the optional sound in a staged file beside the destination, then
 * renames that file into place. `mux` measures both inputs, settles their lengths with
 * `commonLength` and tries a plain copy first. Only if that fails with a sound present does it run
 * `encodeAac` and remux once more. Cancellation is checked between the steps and polled by the
 * remuxer.
 */
#include "export/AudioMux.h"

#include "export/ExportCancellation.h"
#include "export/ExportError.h"
#include "export/ExportFileOps.h"
#include "platform/media/AudioFile.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaInfo.h"
#include "platform/media/MovieRemuxer.h"
#include "platform/media/MovieWriter.h"

#include <QFileInfo>

#include <cmath>
#include <optional>

namespace quillorbit {

namespace {

bool valid(double seconds) {
    return std::isfinite(seconds) && seconds > 0;
}

// The first `seconds` of the sound at `from` as AAC in an M4A file at `to`.
void encodeAac(const QString& from, const QString& to, double seconds,
               const ExportCancellation& cancellation) {
    const auto input = AudioFile::open(from);
    MovieWriterOptions options;
    options.container = MovieContainer::AppleM4A;
    options.audio = AudioTrackOptions{input->sampleRate(), input->channelCount(), 192000};
    const auto writer = MovieWriter::create(to, options);
    // Counted in sample frames: 2.5 s at 48000 Hz is 120000 frames, read as 14 chunks of 8192 and
    // a last one of 5312.
    const auto limit = static_cast<qint64>(std::llround(seconds * input->sampleRate()));
    PcmBuffer chunk;
    qint64 position = 0;
    while (position < limit) {
        cancellation.check();
        const qint64 n = input->read(chunk, std::min<qint64>(8192, limit - position));
        // Sound that ends before the limit simply ends the loop, so the limit may be far larger
        // than the file.
        if (n == 0) {
            break;
        }
        const std::vector<float> samples = chunk.interleaved();
        if (writer->appendAudioSamples(samples, MediaTime{position, input->sampleRate()}) ==
            MovieWriter::AppendResult::Failed) {
            break;  // finish() reports the writer's error
        }
        // Advances by what was really read, so the next chunk's timestamp follows on without a gap
        // even after a short read.
        position += n;
    }
    writer->finish();
}

}  // namespace

double AudioMux::commonLength(double a, double b) {
    if (valid(a) && valid(b)) {
        return std::min(a, b);
    }
    return valid(a) ? a : (valid(b) ? b : 0.0);
}

void AudioMux::mux(TemporaryExportFile renderedMovie, std::optional<TemporaryExportFile> sound,
                   const Request& request, ExportCancellation& cancellation) {
    const double f = MediaInfo::probe(renderedMovie.path()).duration;
    const double d = commonLength(request.renderedDuration, f);
    std::optional<MediaInfo> soundInfo;
    if (sound) {
        soundInfo = MediaInfo::probe(sound->path());
        if (!soundInfo->hasAudio) {
            sound.reset();
        }
    }
    cancellation.check();

    const QFileInfo destination(request.destination);
    // Named after the container, not the destination, so a leftover is known by its name.
    TemporaryExportFile staged(destination.absolutePath(), QStringLiteral(".quillorbit-export-"),
                               request.quickTime ? QStringLiteral("mov") : QStringLiteral("mp4"));
    RemuxOptions options;
    options.quickTime = request.quickTime;
    options.videoPath = renderedMovie.path();
    // An unknown length is left unset instead of being passed on as 0.
    options.videoDuration = valid(d) ? std::optional<double>(d) : std::nullopt;
    // With a rendered duration of 10, a probed 9.96 and 12 s of sound, d and a are both 9.96; with
    // 8 s of sound, a is 8.
    const double a = sound ? commonLength(d, soundInfo->duration) : 0;
    if (sound) {
        options.audioPath = sound->path();
        options.audioDuration = valid(a) ? std::optional<double>(a) : std::nullopt;
    }
    const auto cancelled = [&cancellation] { return cancellation.isCancelled(); };
    try {
        MovieRemuxer::remux(staged.path(), options, cancelled);
    } catch (const MediaError&) {
        // A cancelled remux can surface as a media error. Checking first reports it as a
        // cancellation and avoids starting a pointless re-encode.
        cancellation.check();
        if (!sound) {
            throw;
        }
        // The container cannot take the sound as it is: copy the video, re-encode the sound.
        TemporaryExportFile aac(request.temporaryFolder, QStringLiteral("aac-audio-"),
                                QStringLiteral("m4a"));
        // When no length is known, 1e9 seconds stands for "to the end of the sound".
        encodeAac(sound->path(), aac.path(), valid(a) ? a : 1e9, cancellation);
        // Only the path changes; the durations chosen above hold for the re-encoded sound as well.
        options.audioPath = aac.path();
        try {
            MovieRemuxer::remux(staged.path(), options, cancelled);
        } catch (const MediaError&) {
            cancellation.check();
            throw;
        }
    }
    cancellation.commit([&] { ExportFileOps::renameOver(staged.path(), request.destination); });
    // Must follow the commit: until the rename has succeeded, `staged` still owns the file and
    // removes it if an exception leaves this method.
    staged.release();
}

}  // namespace quillorbit
