#pragma once

#include "export/ExportAudioSource.h"
#include "export/ExportFrameCompositor.h"
#include "model/ExportProfile.h"
#include "model/RecordingProject.h"
#include "processing/cursor/DisplayBoundsProvider.h"

#include <QFuture>
#include <QObject>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillorbit {

class ExportCancellation;

// What an ExportVM works with; every member has a default.
struct ExportServices {
    // Makes the compositors of the exported frames; default: the frame renderer.
    std::function<std::unique_ptr<ExportFrameCompositor>()> makeCompositor;
    // How many frames are composed at once, each by a compositor of its own; 0: a quarter of
    // the processor cores, 1 to 4.
    int compositorCount = 0;
    // The sound of a movie export; default: ExportAudioAssembler.
    std::shared_ptr<ExportAudioSource> audio;
    // Bounds of the recorded display for the cursor mapping; default: none known.
    std::shared_ptr<const DisplayBoundsProvider> displays;
    // Where intermediate sound files go, made ready by ExportTemporaryFolder::prepare when an
    // export starts (an export into an unsafe one fails with its error); default: the export's
    // private temporary folder (ExportTemporaryFolder::defaultPath).
    QString temporaryFolder;
};

// The export controller of one open project: renders the edited timeline, frame by frame
// through its own renderer, into an MPEG-4 or QuickTime movie with H.264 or HEVC video and
// the project's sound, at the destination in `outputURL`.
//
// One export at a time: while one runs (from startExport until its future finishes)
// `isExporting` is true and another start fails with ExportError::alreadyExporting(). A cancel
// stops the running export at its next check; the controller stays busy until the export has
// really stopped (writer stopped, intermediates removed), and the export ends with
// ExportError::cancelled(), never as a success. Each export has its own cancellation, so a
// late cancel never reaches a later export. A file already at the destination is replaced only
// by a finished export.
//
// Threads: every member is for the main thread. The export runs on the controller's own
// worker thread; progress and the end of an export come back queued to the main thread.
class ExportVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isExporting READ isExporting NOTIFY isExportingChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)

  public:
    explicit ExportVM(QObject* parent = nullptr);
    explicit ExportVM(ExportServices services, QObject* parent = nullptr);
    // Cancels a running export and waits until it has stopped.
    ~ExportVM() override;

    bool isExporting() const { return isExporting_; }
    // 0…1; rises while frames are rendered, 1 once the destination holds the file.
    double progress() const { return progress_; }

    // The profile chosen in the export sheet; startExport takes its profile explicitly.
    const ExportProfile& selectedProfile() const { return selectedProfile_; }
    void setSelectedProfile(const ExportProfile& profile);
    const std::optional<QUrl>& outputURL() const { return outputURL_; }
    void setOutputURL(const std::optional<QUrl>& url);
    // The project the editor hands over before the export sheet opens.
    const std::optional<RecordingProject>& project() const { return project_; }
    void setProject(const std::optional<RecordingProject>& project) { project_ = project; }

    // Exports a sanitised copy of `project` with a sanitised copy of `profile` to
    // `outputURL`. The future gives the destination's URL, or fails with
    // ExportError::noOutputLocation() (no local destination; nothing changes),
    // ExportError::alreadyExporting(), ExportError::cancelled(), or the export's error. A `gif`
    // profile is written by GifWriter, without sound. It finishes on the main thread after
    // `isExporting` has returned to false.
    QFuture<QUrl> startExport(const RecordingProject& project, const ExportProfile& profile);

    // True when the last finished movie export carries no recording sound because the
    // recording's own sound could not be read (the export was still delivered). Valid once the
    // export's future has finished.
    bool lastExportMissedRecordingSound() const { return lastExportMissedRecordingSound_; }

    // Asks the running export to stop; progress returns to 0 at once. Does nothing when no
    // export runs or the running one has already saved its file.
    void cancelExport();

    // "QuillOrbit Exports" in the user's videos folder (not created here).
    static QString defaultExportFolder();

  signals:
    void isExportingChanged(bool isExporting);
    void progressChanged(double progress);
    void selectedProfileChanged();
    void outputURLChanged();

  private:
    QUrl runExport(const RecordingProject& project, const ExportProfile& profile,
                   const QString& destination, ExportCancellation& cancellation,
                   quint64 generation);
    void postProgress(quint64 generation, double value);
    void setProgress(double value);
    void setExporting(bool value);

    ExportServices services_;
    // Owned by this controller alone (none shared with the preview); one export at a time.
    std::vector<std::unique_ptr<ExportFrameCompositor>> compositors_;
    QThreadPool pool_;  // one worker thread: the running export

    // Main thread only.
    bool isExporting_ = false;
    double progress_ = 0;
    ExportProfile selectedProfile_;
    std::optional<QUrl> outputURL_;
    std::optional<RecordingProject> project_;
    quint64 generation_ = 0;        // of the latest export; older posts are dropped
    bool cancelRequested_ = false;  // for the running export: later progress posts are dropped
    bool lastExportMissedRecordingSound_ = false;
    std::shared_ptr<ExportCancellation> cancellation_;  // of the running export
};

}  // namespace quillorbit
