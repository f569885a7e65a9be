#pragma once

#include "export/AudioVolumeAutomation.h"
#include "export/ExportAudioSource.h"
#include "export/TemporaryExportFile.h"
#include "platform/audio/AudioComposition.h"

#include <QList>

#include <atomic>
#include <optional>
#include <vector>

namespace quillorbit {

// The export's sound: the recording's own sound and the microphone cut and re-timed along the
// render timeline (pitch kept at other speeds), the microphone optionally cleaned, the music
// bed (looped to length, with its fades and caption ducking or its automation), and the click
// and key sound tracks, each track with its volume automation from the effect segments, mixed
// into one AAC track in M4A ("mixed-audio-<UUID>.m4a").
//
// Tracks are described as clips of their source files and rendered once, in the mixdown, so
// the sources are decoded once and AAC is encoded once; only the microphone's clean-up needs
// intermediates (the edited microphone as float WAV, cleaned into "mic-denoised-<UUID>.wav").
// A single track at full volume from the start is handed on without a mixdown: the
// recording's or microphone's edited sound ("edited-audio-<UUID>.m4a"), the music
// ("music-<UUID>.m4a"), the cleaned microphone or an effect track's WAV as it is.
//
// Failures: the recording's sound, the microphone, its clean-up and the music degrade (the
// track is left out, or the microphone stays uncleaned); a failing click or key track or
// mixdown fails the assembly. A cancellation is never taken for a track's failure: it ends the
// assembly with ExportError::cancelled(). Every intermediate file is removed on every exit.
//
// Implements the mux's ExportAudioSource contract (blocking, on the export's worker thread,
// one export at a time). lastMissedRecordingSound() tells, after a call, whether the
// recording's own sound had to be left out because it could not be read.
class ExportAudioAssembler : public ExportAudioSource {
  public:
    std::optional<PreparedAudioFile> prepareFinalAudioFile(const RecordingProject& project,
                                                           const RenderTimeline& timeline,
                                                           const ExportCancellation& cancellation,
                                                           const QString& temporaryFolder) override;
    bool lastMissedRecordingSound() const override { return missedRecordingSound_; }

    // One track of the assembly (exposed for tests).
    struct Track {
        std::vector<AudioComposition::Clip> clips;
        QList<AudioVolumeRange> automation;     // the track's gain over output time
        std::optional<AudioGainEnvelope> gain;  // the music's own envelope, in place of steps
        QString singlePrefix;  // name of its file when handed on alone ("edited-audio-", …)
        std::optional<QString> readyFile;  // a finished file that is the track as it is
    };

    // The clips that lay `path` (of `sourceSeconds`) along the timeline: each piece's source
    // range, cut at the file's end, at its output start and speed (speeds within 0.001 of 1
    // play unscaled). Empty when nothing is left.
    static std::vector<AudioComposition::Clip> editedClips(const QString& path,
                                                           double sourceSeconds,
                                                           const RenderTimeline& timeline);
    // The music's clips: from 0, copies of its `musicSeconds` back to back while `loop` (else
    // one), the last cut at `duration`.
    static std::vector<AudioComposition::Clip> musicClips(const QString& path, double musicSeconds,
                                                          double duration, bool loop);

  private:
    std::atomic<bool> missedRecordingSound_ = false;
};

}  // namespace quillorbit
