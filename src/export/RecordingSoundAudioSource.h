#pragma once

#include "export/ExportAudioSource.h"

namespace quillorbit {

// The export's sound until the full audio assembly (microphone, music, click and key sounds,
// volume automation) is plugged in: the recording's own sound alone — the system-audio file
// when the project names one, else the recorded movie's audio — cut along the render timeline
// at its own level and encoded as AAC in M4A.
//
// Limits, by design of this source: a timeline with a speed range (a piece whose speed is not
// 1) gives no audio, since re-timing sound needs time stretching this source does not do; the
// style's volumes and effect segments are not applied. A source file that is missing, has no
// sound or cannot be read also gives no audio (the track is left out, as for any degraded
// track); a failure to write the result fails the export.
class RecordingSoundAudioSource : public ExportAudioSource {
  public:
    std::optional<PreparedAudioFile> prepareFinalAudioFile(const RecordingProject& project,
                                                           const RenderTimeline& timeline,
                                                           const ExportCancellation& cancellation,
                                                           const QString& temporaryFolder) override;
};

}  // namespace quillorbit
