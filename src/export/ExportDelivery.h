#pragma once

#include "export/CloudShareService.h"
#include "export/ExportDestination.h"
#include "model/ExportProfile.h"
#include "model/RecordingProject.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace quillorbit {

class ExportVM;
class HttpUploader;
class Pasteboard;

// What an export delivery works with; every member has a default.
struct ExportDeliveryServices {
    std::shared_ptr<Pasteboard> pasteboard;  // default: the system clipboard
    // The upload settings, read at each use; default: the environment.
    std::function<CloudShareService::Config()> uploadConfig;
    std::shared_ptr<HttpUploader> uploader;  // default: CloudShareService's own
    // Where clipboard exports stay for pasting, made ready by ExportTemporaryFolder::prepare
    // when a clipboard export starts; default: "Clipboard Exports" in the application's own
    // cache folder (ExportTemporaryFolder::ownCacheFolder). Files there older than a day are
    // removed at the next clipboard export.
    QString clipboardFolder;
    // Where uploads are rendered and their request body is built before they are sent, made
    // ready by ExportTemporaryFolder::prepare when an upload starts; default: the export's
    // private temporary folder (ExportTemporaryFolder::defaultPath).
    QString temporaryFolder;
    std::function<QDateTime()> now;  // default: the current time

    // A copy with every missing member set to its default.
    ExportDeliveryServices withDefaults() const;
};

// Hands an export to its destination: renders the project through the export controller and
// does what the destination needs afterwards, as one operation with one future.
//
// - file: the movie is written at the given file.
// - localSharePage: the movie is written at the given file, then a share package is made
//   beside it (off the main thread) and its page's link is put on the pasteboard.
// - clipboardFile: the clipboard folder is first cleared of files older than a day (off the
//   main thread), the movie is written there under a new name and offered on the pasteboard as
//   a file reference (a GIF as an image as well).
// - cloudLink: the movie is rendered to a temporary file, uploaded, and the returned link is
//   put on the pasteboard. The temporary file is removed once the upload has ended, however it
//   ends, even when this object is gone by then.
//
// The future's progress runs from 0 to 1000 over the whole delivery: rendering fills it, or
// its first half before an upload, whose transfer fills the rest. Cancelling the future stops
// the running step (the render at its next check, the upload's transfer); the future then
// finishes cancelled, once the step has really stopped, and nothing is put on the pasteboard.
// A failure fails the future with the step's error (ExportError, ClipboardError,
// CloudShareError, the policy's, transport's or file system's Error), whose message is meant
// for the user. One delivery at a time: a second start fails with
// ExportError::alreadyExporting(); while one runs, running() gives its future to anyone who
// wants to follow or stop it, and `ended` tells when it is over. Destroying the object cancels
// a running delivery.
//
// Threads: main thread only; the future finishes on the main thread.
class ExportDelivery : public QObject {
    Q_OBJECT

  public:
    struct Result {
        std::optional<QUrl> file;       // the movie the user keeps (none for an upload)
        std::optional<QUrl> sharePage;  // the share page's "index.html"
        std::optional<QUrl> link;       // the upload's share link
        // The recording's own sound could not be read: the movie carries none of it.
        bool missedRecordingSound = false;
    };
    struct Running {
        QFuture<Result> future;
        ExportDestination destination;
    };

    ExportDelivery(ExportVM& exportVM, ExportDeliveryServices services = {},
                   QObject* parent = nullptr);
    ~ExportDelivery() override;

    // The services with their defaults filled in.
    const ExportDeliveryServices& services() const { return services_; }
    // Whether the configured endpoint allows uploads (HttpEndpointPolicy's rule).
    bool isUploadAvailable() const;
    bool isRunning() const { return run_ != nullptr; }
    // The running delivery; none while idle.
    std::optional<Running> running() const;
    bool isUploading() const;

    // Delivers `project` rendered with `profile` to `destination`; `file` is the movie's
    // destination for `file` and `localSharePage` (ExportError::noOutputLocation() without one)
    // and is not used for the others. A cloud link needs an endpoint the policy allows
    // (CloudShareError missingEndpoint, else the policy's error) before anything is rendered.
    QFuture<Result> start(const RecordingProject& project, const ExportProfile& profile,
                          ExportDestination destination,
                          const std::optional<QUrl>& file = std::nullopt);

  signals:
    // A delivery to `destination` has started; running() gives its future.
    void started(quillorbit::ExportDestination destination);
    // The running delivery's progress moved, 0 to 1000 (as its future's).
    void progressChanged(int value);
    // The movie is at `file` (not for an upload): emitted as soon as it is, even when a later
    // step fails, so the caller can point at it.
    void fileWritten(const QUrl& file);
    // isRunning or isUploading changed.
    void stateChanged();
    // A delivery to `destination` is over, however it ended; `future` has finished.
    void ended(quillorbit::ExportDestination destination,
               const QFuture<quillorbit::ExportDelivery::Result>& future);

  private:
    struct Run;
    using RunPtr = std::shared_ptr<Run>;

    void render(const RunPtr& run, const QString& path);
    void rendered(const RunPtr& run, const QUrl& written);
    void prepareClipboardFolder(const RunPtr& run);
    void makeSharePackage(const RunPtr& run, const QUrl& written);
    void upload(const RunPtr& run, const QUrl& written);
    void uploaded(const RunPtr& run, const QFuture<QUrl>& upload);
    void setProgress(const RunPtr& run, int value);
    void stop(Run& run);
    void succeed(const RunPtr& run);
    void fail(const RunPtr& run, std::exception_ptr error);
    void end(const RunPtr& run);

    ExportVM& exportVM_;
    ExportDeliveryServices services_;
    RunPtr run_;  // the running delivery; main thread only
};

}  // namespace quillorbit
