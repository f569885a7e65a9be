#pragma once

#include "export/TemporaryExportFile.h"

#include <QString>

#include <memory>
#include <optional>

namespace quillorbit {

class ExportCancellation;
class InUseLock;
class RenderTimeline;
struct RecordingProject;

// One finished audio file handed to the mux. Whoever receives it owns the file and removes it
// when done (wrap it in a TemporaryExportFile).
struct PreparedAudioFile {
    PreparedAudioFile(QString path, std::shared_ptr<const InUseLock> inUse = {})
        : path(std::move(path)), inUse(std::move(inUse)) {}

    QString path;
    // The file's in-use lock, held until the receiver adopts the file with it; none: unlocked.
    std::shared_ptr<const InUseLock> inUse;

    // Hands on the file of `file`, with its lock; the guard no longer removes it.
    static PreparedAudioFile handOn(TemporaryExportFile& file) {
        PreparedAudioFile prepared{file.path(), file.inUse()};
        file.release();
        return prepared;
    }
};

// Where a video export gets its sound: one audio file laid out in output time, so that its
// time 0 is the exported video's time 0 (cuts removed, speed ranges applied along the render
// timeline). The mux puts this file's first audio stream under the rendered video, cut at the
// video's end; shorter audio leaves silence at the end.
//
// Contract of prepareFinalAudioFile, which a video export calls once:
// - Runs on a thread of its own while the export renders the frames, and blocks that thread;
//   it must use only its arguments and its own state (no user interface, nothing of the
//   controller). The implementation object is used by one export at a time.
// - `project` is the sanitised copy being exported; `timeline` its render timeline (never
//   empty); `temporaryFolder` is where intermediate and result files go.
// - Returns none when there is no sound to add: the export then keeps a silent movie.
//   Otherwise the file exists, holds an audio stream in a format FFmpeg reads (AAC in M4A is
//   copied as it is; anything the container cannot hold is re-encoded to AAC), and belongs to
//   the caller.
// - Polls `cancellation` often (at least every few hundred milliseconds of work) and throws
//   ExportError::cancelled() once it is set. The export also sets it when the video fails, so
//   the sound stops then too.
// - On every exit, a failure or a cancellation included, leaves no intermediate file behind
//   (and no result file when it throws).
// - Throws an Error for a failure that must fail the export (it reaches the user unchanged);
//   a track that merely degrades is left out inside the implementation.
class ExportAudioSource {
  public:
    virtual ~ExportAudioSource() = default;
    virtual std::optional<PreparedAudioFile> prepareFinalAudioFile(
        const RecordingProject& project, const RenderTimeline& timeline,
        const ExportCancellation& cancellation, const QString& temporaryFolder) = 0;
    // After a call: true when the recording's own sound could not be read and was left out, so
    // the export carries no recording sound although the project has one.
    virtual bool lastMissedRecordingSound() const { return false; }
};

}  // namespace quillorbit
