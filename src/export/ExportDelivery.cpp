/*
 * Runs one delivery at a time: renders the project to a file, then leaves it in place, builds a
 * share page, copies it to the clipboard or uploads it. start() opens a Run and chooses the path;
 * render() and rendered() carry it on, with callbacks on this object's thread between the steps,
 * until succeed() or fail() finishes the promise through end(). The shared Run holds the
 * delivery's state, and its rendering and uploading flags tell stop() which work to cancel. The
 * caller stops a delivery by cancelling the returned future; steps that cannot be interrupted look
 * for that through check().
 */
#include "export/ExportDelivery.h"

#include "export/ClipboardError.h"
#include "export/ClipboardHelper.h"
#include "export/CloudShareError.h"
#include "export/ExportError.h"
#include "export/ExportProfileRules.h"
#include "export/ExportTemporaryFolder.h"
#include "export/ExportVM.h"
#include "export/LocalSharePackageService.h"
#include "export/TemporaryExportFile.h"
#include "platform/base/BackgroundPool.h"
#include "platform/desktop/SystemPasteboard.h"
#include "platform/net/HttpEndpointPolicy.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {

constexpr int kProgressEnd = 1000;
const QString kRenderPrefix = QStringLiteral("screen-recording-");

// Hands the finished `future` to `done` on `context`'s thread; nothing when `context` is gone.
template <class T, class Done>
void whenDone(QObject* context, const QFuture<T>& future, Done done) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, context, [watcher, done]() mutable {
        watcher->deleteLater();
        done(watcher->future());
    });
    // Set after connecting, so that the end of an already finished future is not missed.
    watcher->setFuture(future);
}

// Work on the thread pool whose failure travels in the result, not out of the pool's thread.
template <class T>
struct Outcome {
    // Stays at its default when error is set, so look at error first.
    T value{};
    std::exception_ptr error;
};

template <class Work>
auto inBackground(Work work) {
    using T = std::invoke_result_t<Work>;
    return QtConcurrent::run(&backgroundPool(), [work = std::move(work)]() mutable {
        Outcome<T> out;
        try {
            out.value = work();
        } catch (...) {
            out.error = std::current_exception();
        }
        return out;
    });
}

void putOnPasteboard(Pasteboard& pasteboard, const QUrl& link) {
    pasteboard.clear();
    if (!pasteboard.write({{}, link.toString(), {}})) {
        throw ClipboardError(ClipboardError::Case::copyFailed);
    }
}

}  // namespace

// Shared by run_ and by the callbacks of steps still to come, so it outlives end() until the last
// of them lets go.
struct ExportDelivery::Run {
    QPromise<Result> promise;
    RecordingProject project;
    ExportProfile profile;
    ExportDestination destination = ExportDestination::file;
    CloudShareService::Config uploadConfig;
    int renderShare = kProgressEnd;  // of the progress range; the upload has the rest
    // At most one of the two flags is set: rendering ends before the upload begins, and both stay
    // off in the steps between.
    bool rendering = false;
    bool uploading = false;
    QFuture<QUrl> upload;
    // An upload's rendered file, removed when the last holder lets go.
    std::shared_ptr<TemporaryExportFile> temporary;
    Result result;

    // Throws ExportError::cancelled() once the caller cancelled the delivery.
    void check() const {
        if (promise.isCanceled()) {
            throw ExportError::cancelled();
        }
    }
};

// Fills in only what is unset, in a copy. After it pasteboard, uploadConfig and now can be used
// without a test; uploader is passed on as given.
ExportDeliveryServices ExportDeliveryServices::withDefaults() const {
    ExportDeliveryServices s = *this;
    if (!s.pasteboard) {
        s.pasteboard = std::make_shared<SystemPasteboard>();
    }
    if (!s.uploadConfig) {
        s.uploadConfig = [] { return CloudShareService::Config::environment(); };
    }
    if (s.clipboardFolder.isEmpty()) {
        const QString own = ExportTemporaryFolder::ownCacheFolder();
        if (!own.isEmpty()) {
            s.clipboardFolder = QDir(own).filePath(QStringLiteral("Clipboard Exports"));
        }
    }
    if (s.temporaryFolder.isEmpty()) {
        s.temporaryFolder = ExportTemporaryFolder::defaultPath();
    }
    if (!s.now) {
        s.now = [] { return QDateTime::currentDateTimeUtc(); };
    }
    return s;
}

ExportDelivery::ExportDelivery(ExportVM& exportVM, ExportDeliveryServices services, QObject* parent)
    : QObject(parent), exportVM_(exportVM), services_(services.withDefaults()) {
    connect(&exportVM_, &ExportVM::progressChanged, this, [this](double fraction) {
        if (run_ && run_->rendering) {
            // With a renderShare of 500, a fraction of 0.5 gives 250; with the full 1000 it gives
            // 500. The clamp keeps a fraction outside 0 to 1 from leaving the render's share.
            const double share = std::clamp(fraction, 0.0, 1.0) * run_->renderShare;
            setProgress(run_, static_cast<int>(std::floor(share)));
        }
    });
}

ExportDelivery::~ExportDelivery() {
    // The callbacks go with this object, so the render or upload would otherwise run on with
    // nobody to take its result.
    if (run_) {
        stop(*run_);
    }
}

bool ExportDelivery::isUploadAvailable() const {
    return HttpEndpointPolicy::isUploadAvailable(services_.uploadConfig().uploadEndpoint);
}

std::optional<ExportDelivery::Running> ExportDelivery::running() const {
    if (!run_) {
        return std::nullopt;
    }
    return Running{run_->promise.future(), run_->destination};
}

bool ExportDelivery::isUploading() const {
    return run_ && run_->uploading;
}

QFuture<ExportDelivery::Result> ExportDelivery::start(const RecordingProject& project,
                                                      const ExportProfile& profile,
                                                      ExportDestination destination,
                                                      const std::optional<QUrl>& file) {
    if (run_) {
        // The refusal is reported in the future it returns and leaves the running delivery alone;
        // no signal is sent.
        return QtFuture::makeExceptionalFuture<Result>(
            std::make_exception_ptr(ExportError::alreadyExporting()));
    }
    auto run = std::make_shared<Run>();
    run->project = project;
    run->profile = profile;
    run->destination = destination;
    run->promise.setProgressRange(0, kProgressEnd);
    run->promise.start();
    QFuture<Result> future = run->promise.future();
    // Set before the signals, so a slot that calls start() again is refused.
    run_ = run;

    // The caller cancels through the future.
    auto* watcher = new QFutureWatcher<Result>(this);
    // A weak pointer, so that this watcher does not keep the Run alive by itself.
    connect(watcher, &QFutureWatcher<Result>::canceled, this,
            [this, weak = std::weak_ptr<Run>(run)] {
                if (const RunPtr r = weak.lock()) {
                    stop(*r);
                }
            });
    connect(watcher, &QFutureWatcher<Result>::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(future);
    emit stateChanged();
    emit started(destination);

    // Failures of the first steps go through fail() as later ones do, so the caller finds them in
    // the future and ended follows started.
    try {
        switch (destination) {
            case ExportDestination::file:
            case ExportDestination::localSharePage:
                if (!file || !file->isLocalFile()) {
                    throw ExportError::noOutputLocation();
                }
                render(run, file->toLocalFile());
                break;
            case ExportDestination::clipboardFile:
                prepareClipboardFolder(run);
                break;
            case ExportDestination::cloudLink: {
                // Kept in the Run, so the upload later uses the very configuration checked here.
                // Both checks come before rendering, which would be wasted on an endpoint that is
                // refused.
                run->uploadConfig = services_.uploadConfig();
                if (!run->uploadConfig.uploadEndpoint) {
                    throw CloudShareError(CloudShareError::Case::missingEndpoint);
                }
                // A token may go with any upload: only an endpoint it may travel to will do.
                HttpEndpointPolicy::checkUploadTarget(*run->uploadConfig.uploadEndpoint, true);
                // Half the range for rendering; upload() maps its own progress onto the other 500.
                run->renderShare = kProgressEnd / 2;
                run->temporary = std::make_shared<TemporaryExportFile>(
                    ExportTemporaryFolder::prepare(services_.temporaryFolder), kRenderPrefix,
                    ExportProfileRules::extension(profile.format));
                render(run, run->temporary->path());
                break;
            }
        }
    } catch (...) {
        fail(run, std::current_exception());
    }
    return future;
}

void ExportDelivery::render(const RunPtr& run, const QString& path) {
    // Catches a cancellation that came before this point, when stop() had nothing running to
    // cancel.
    run->check();
    exportVM_.setOutputURL(QUrl::fromLocalFile(path));
    run->rendering = true;
    whenDone(this, exportVM_.startExport(run->project, run->profile), [this, run](QFuture<QUrl> f) {
        run->rendering = false;
        QUrl written;
        try {
            f.waitForFinished();  // rethrows the export's failure
            // An export cancelled without an exception has no result, and result() must not be
            // asked for one.
            if (f.resultCount() == 0) {
                throw ExportError::cancelled();
            }
            written = f.result();
        } catch (...) {
            fail(run, std::current_exception());
            return;
        }
        rendered(run, written);
    });
}

void ExportDelivery::rendered(const RunPtr& run, const QUrl& written) {
    // Read now, before another export on exportVM_ can replace the answer.
    run->result.missedRecordingSound = exportVM_.lastExportMissedRecordingSound();
    // An upload's rendered file is temporary and is not announced. Elsewhere the file is told of
    // before the check below, as it exists even when a later step fails or the delivery is
    // cancelled.
    if (run->destination != ExportDestination::cloudLink) {
        run->result.file = written;
        emit fileWritten(written);
    }
    try {
        run->check();
        switch (run->destination) {
            case ExportDestination::file:
                succeed(run);
                return;
            case ExportDestination::localSharePage:
                makeSharePackage(run, written);
                return;
            case ExportDestination::clipboardFile:
                if (run->profile.format == ExportFormat::gif) {
                    ClipboardHelper::copyGIFToClipboard(written, *services_.pasteboard);
                } else {
                    ClipboardHelper::copyVideoToClipboard(written, *services_.pasteboard);
                }
                succeed(run);
                return;
            case ExportDestination::cloudLink:
                upload(run, written);
                return;
        }
    } catch (...) {
        fail(run, std::current_exception());
    }
}

void ExportDelivery::prepareClipboardFolder(const RunPtr& run) {
    const QString folder = services_.clipboardFolder;
    const QDateTime dayAgo = services_.now().addDays(-1);
    auto housekeeping = inBackground([folder, dayAgo] {
        ExportTemporaryFolder::prepare(folder);
        QDirIterator it(folder, QDir::Files | QDir::Hidden);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            // With now at Tuesday 12:00, a file last changed on Monday at 11:59 is removed and one
            // from 12:00 stays.
            if (info.lastModified() < dayAgo) {
                QFile::remove(info.filePath());  // best effort
            }
        }
        return true;
    });
    whenDone(this, housekeeping, [this, run, folder](const QFuture<Outcome<bool>>& f) {
        try {
            if (const std::exception_ptr error = f.result().error) {
                std::rethrow_exception(error);
            }
            // A new name, kept there for pasting.
            const QString path =
                TemporaryExportFile(folder, kRenderPrefix,
                                    ExportProfileRules::extension(run->profile.format))
                    .release();
            // render() looks for a cancellation first, since the housekeeping itself does not
            // notice one.
            render(run, path);
        } catch (...) {
            fail(run, std::current_exception());
        }
    });
}

void ExportDelivery::makeSharePackage(const RunPtr& run, const QUrl& written) {
    auto package = inBackground([written, project = run->project] {
        return LocalSharePackageService::createPackage(written, project);
    });
    whenDone(this, package, [this, run](const QFuture<Outcome<QUrl>>& f) {
        try {
            const Outcome<QUrl> out = f.result();
            if (out.error) {
                std::rethrow_exception(out.error);
            }
            // A cancellation during packaging is seen here, before the clipboard's contents are
            // replaced.
            run->check();
            putOnPasteboard(*services_.pasteboard, out.value);
            run->result.sharePage = out.value;
            succeed(run);
        } catch (...) {
            fail(run, std::current_exception());
        }
    });
}

void ExportDelivery::upload(const RunPtr& run, const QUrl& written) {
    const CloudShareService service(run->uploadConfig, services_.uploader,
                                    services_.temporaryFolder);
    run->upload = service.uploadAsync(written);
    // The rendered file goes once the upload has ended, however it ends, delivery or not.
    (void)QtConcurrent::run(
        &CloudShareService::transferPool(),
        [upload = run->upload, temporary = std::move(run->temporary)]() mutable {
            // The file's guard was moved here from the Run, so the file stays for the upload even
            // if this object is destroyed first. A failure is ignored here, as uploaded() deals
            // with it.
            try {
                upload.waitForFinished();
            } catch (...) {
            }
            temporary.reset();
        });
    run->uploading = true;
    emit stateChanged();
    auto* watcher = new QFutureWatcher<QUrl>(this);
    connect(watcher, &QFutureWatcher<QUrl>::progressValueChanged, this, [this, run](int value) {
        // With a renderShare of 500, an upload value of 400 gives 500 + 400 * 500 / 1000 = 700.
        const int rest = kProgressEnd - run->renderShare;
        setProgress(run, run->renderShare + value * rest / kProgressEnd);
    });
    connect(watcher, &QFutureWatcher<QUrl>::finished, this, [this, run, watcher] {
        watcher->deleteLater();
        uploaded(run, watcher->future());
    });
    watcher->setFuture(run->upload);
}

void ExportDelivery::uploaded(const RunPtr& run, const QFuture<QUrl>& upload) {
    run->uploading = false;
    emit stateChanged();
    QUrl link;
    try {
        // A copy, because waitForFinished() is not const; it shares the same state.
        QFuture<QUrl> f = upload;
        f.waitForFinished();  // rethrows the upload's failure
        // A cancelled future may still hold a result, so the count alone would not do.
        if (f.isCanceled() || f.resultCount() == 0) {
            throw ExportError::cancelled();
        }
        link = f.result();
        run->check();
        putOnPasteboard(*services_.pasteboard, link);
    } catch (...) {
        fail(run, std::current_exception());
        return;
    }
    // Filled only once the link is on the clipboard; a failed copy fails the delivery.
    run->result.link = link;
    succeed(run);
}

void ExportDelivery::setProgress(const RunPtr& run, int value) {
    // The promise keeps only rises; only they are told.
    if (value <= run->promise.future().progressValue()) {
        return;
    }
    run->promise.setProgressValue(value);
    emit progressChanged(value);
}

void ExportDelivery::stop(Run& run) {
    if (run.uploading) {
        run.upload.cancel();
    } else if (run.rendering) {
        exportVM_.cancelExport();
    }
    // Other steps are short; they check for the cancellation when they end.
}

void ExportDelivery::succeed(const RunPtr& run) {
    // Brings the value to the end even where the last step reported less.
    setProgress(run, kProgressEnd);
    run->promise.addResult(run->result);
    end(run);
}

void ExportDelivery::fail(const RunPtr& run, std::exception_ptr error) {
    run->promise.setException(error);
    end(run);
}

void ExportDelivery::end(const RunPtr& run) {
    run->promise.finish();
    // Cleared before the signals, so that a slot may start the next delivery at once. run is a
    // reference still used below, so callers must pass their own pointer and not run_ itself.
    if (run_ == run) {
        run_.reset();
    }
    emit stateChanged();
    emit ended(run->destination, run->promise.future());
}

}  // namespace quillorbit
