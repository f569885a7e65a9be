/*
 * Runs exports one at a time on a worker thread while the controller's visible state stays with
 * the main thread. startExport copies its inputs, marks the controller busy and queues runExport.
 * For a movie, that renders the picture while a second thread prepares the sound, then muxes both
 * into the destination; a GIF takes a shorter path through its own writer. Progress travels back
 * as queued calls tagged with the export's generation, and the end of the export clears the busy
 * state before the caller's future finishes.
 */
#include "export/ExportVM.h"

#include "export/AudioMux.h"
#include "export/ExportAudioAssembler.h"
#include "export/ExportCancellation.h"
#include "export/ExportError.h"
#include "export/ExportLeftovers.h"
#include "export/ExportProfileRules.h"
#include "export/ExportTemporaryFolder.h"
#include "export/GifWriter.h"
#include "export/TemporaryExportFile.h"
#include "export/VideoWriter.h"
#include "platform/base/FutureSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QStandardPaths>
#include <algorithm>
#include <thread>

namespace quillorbit {

namespace {

// What a finished export hands back to the main thread.
struct ExportOutcome {
    QUrl url;
    bool missedRecordingSound = false;
};

// Fills in the members the caller left empty and keeps the rest. It runs in the constructor's
// initialiser list, so the constructor body can call makeCompositor and rely on a positive count.
ExportServices withDefaults(ExportServices s) {
    if (!s.makeCompositor) {
        s.makeCompositor = [] { return std::make_unique<RendererFrameCompositor>(); };
    }
    if (s.compositorCount <= 0) {
        // Integer division rounds down: 6 cores give 1, 12 give 3, 32 give 8 and are held at 4. An
        // unknown core count is reported as 0 and becomes 1.
        s.compositorCount =
            std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 4, 1, 4);
    }
    if (!s.audio) {
        s.audio = std::make_shared<ExportAudioAssembler>();
    }
    if (s.temporaryFolder.isEmpty()) {
        s.temporaryFolder = ExportTemporaryFolder::defaultPath();
    }
    return s;
}

}  // namespace

ExportVM::ExportVM(QObject* parent) : ExportVM(ExportServices{}, parent) {}

ExportVM::ExportVM(ExportServices services, QObject* parent)
    : QObject(parent),
      services_(withDefaults(std::move(services))),
      selectedProfile_(ExportProfile::web1080p()) {
    // With one thread, two exports cannot use the shared compositors at the same moment.
    pool_.setMaxThreadCount(1);
    for (int i = 0; i < services_.compositorCount; ++i) {
        compositors_.push_back(services_.makeCompositor());
    }
}

// The worker uses this object, its services and its compositors, so destruction must wait for it.
// Cancelling first keeps that wait from lasting as long as the whole export.
ExportVM::~ExportVM() {
    if (cancellation_) {
        cancellation_->cancel();
    }
    pool_.waitForDone();
}

void ExportVM::setSelectedProfile(const ExportProfile& profile) {
    if (!(profile == selectedProfile_)) {
        selectedProfile_ = profile;
        emit selectedProfileChanged();
    }
}

void ExportVM::setOutputURL(const std::optional<QUrl>& url) {
    if (url != outputURL_) {
        outputURL_ = url;
        emit outputURLChanged();
    }
}

QString ExportVM::defaultExportFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation))
        .filePath(QStringLiteral("QuillOrbit Exports"));
}

QFuture<QUrl> ExportVM::startExport(const RecordingProject& project, const ExportProfile& profile) {
    // Both refusals come before any state changes, so a refused start leaves the running export,
    // its progress and its cancellation untouched.
    if (!outputURL_ || !outputURL_->isLocalFile() || outputURL_->toLocalFile().isEmpty()) {
        return failedFuture<QUrl>(std::make_exception_ptr(ExportError::noOutputLocation()));
    }
    if (isExporting_) {
        return failedFuture<QUrl>(std::make_exception_ptr(ExportError::alreadyExporting()));
    }
    // The worker gets these copies by value, so later changes to the caller's project, the profile
    // or outputURL_ do not reach a running export.
    RecordingProject sanitized = project;
    sanitized.sanitizeForUse();
    const ExportProfile safeProfile = ExportProfileRules::sanitizedProfile(profile);
    const QString destination = QFileInfo(outputURL_->toLocalFile()).absoluteFilePath();

    // The new generation is set before the work is queued; progress posts still waiting from an
    // earlier export no longer match it and are dropped.
    const quint64 generation = ++generation_;
    cancelRequested_ = false;
    cancellation_ = std::make_shared<ExportCancellation>();
    setExporting(true);
    setProgress(0);

    auto promise = std::make_shared<QPromise<QUrl>>();
    QFuture<QUrl> future = promise->future();
    promise->start();
    const std::shared_ptr<ExportCancellation> cancellation = cancellation_;
    QFuture<ExportOutcome> work =
        runInPool(pool_, [this, cancellation, generation, sanitized, safeProfile, destination] {
            ExportOutcome outcome;
            outcome.url = runExport(sanitized, safeProfile, destination, *cancellation, generation);
            // A GIF export does not ask the audio source for sound, so its flag could still
            // describe an earlier movie. For a movie it is read after runExport has returned, when
            // the sound thread has been joined.
            outcome.missedRecordingSound = safeProfile.format != ExportFormat::gif &&
                                           services_.audio->lastMissedRecordingSound();
            return outcome;
        });
    // Back on the main thread: the controller is idle again before the caller learns the
    // outcome. A controller destroyed meanwhile drops the hand-off; the promise then ends
    // cancelled when it goes away.
    whenFinished(this, std::move(work), [this, promise, generation](QFuture<ExportOutcome> done) {
        const std::exception_ptr error = failureOf(done);
        if (generation == generation_) {
            cancellation_.reset();
            if (!error) {
                // A failed or cancelled export skips this, so the flag keeps describing the last
                // one that succeeded.
                lastExportMissedRecordingSound_ = done.result().missedRecordingSound;
                setProgress(1);
            }
            setExporting(false);
        }
        if (error) {
            promise->setException(error);
        } else {
            promise->addResult(done.result().url);
        }
        // Finishing last means that code waiting on the future finds the controller idle and may
        // start the next export straight away.
        promise->finish();
    });
    return future;
}

void ExportVM::cancelExport() {
    if (!isExporting_ || !cancellation_) {
        return;
    }
    // When the cancellation refuses, progress stays as it is, since the export will still end as a
    // success.
    if (cancellation_->cancel()) {
        // Set before the reset to 0, so posts already queued cannot raise the progress again.
        // isExporting_ stays true until the worker has stopped.
        cancelRequested_ = true;
        setProgress(0);
    }
}

QUrl ExportVM::runExport(const RecordingProject& project, const ExportProfile& profile,
                         const QString& destination, ExportCancellation& cancellation,
                         quint64 generation) {
    const QString folder = QFileInfo(destination).absolutePath();
    QDir().mkpath(folder);
    const QString temporary = ExportTemporaryFolder::prepare(services_.temporaryFolder);
    // What killed or crashed exports left beside this destination and in the temporary folder.
    ExportLeftovers::removeEarlierRuns(folder, temporary);
    std::vector<ExportFrameCompositor*> compositors;
    // The writers get plain pointers; ownership stays with compositors_, which outlives the run
    // because the destructor waits for the pool.
    for (const auto& c : compositors_) {
        compositors.push_back(c.get());
    }
    VideoWriter::Services services{compositors, services_.displays.get()};
    if (profile.format == ExportFormat::gif) {
        GifWriter::write(project, profile, destination, services, cancellation,
                         [this, generation](double p) { postProgress(generation, p); });
        return QUrl::fromLocalFile(destination);
    }
    const VideoWriter::Plan plan = VideoWriter::plan(project, profile);

    // The sound is prepared on a thread of its own while the frames are rendered.
    std::optional<TemporaryExportFile> sound;
    std::exception_ptr soundError;
    // Declared after sound and soundError, which it writes to: locals are destroyed in reverse
    // order, so when an exception leaves this function the thread is joined before those two go
    // away.
    std::jthread soundThread([&] {
        try {
            if (auto prepared = services_.audio->prepareFinalAudioFile(project, plan.timeline,
                                                                       cancellation, temporary)) {
                // An empty result leaves sound unset, and the mux is then given no sound file.
                sound.emplace(TemporaryExportFile::adopt(prepared->path, prepared->inUse));
            }
        } catch (...) {
            // An exception leaving a thread's function would end the program, so it is kept here
            // and rethrown on the worker after the join.
            soundError = std::current_exception();
        }
    });

    std::optional<TemporaryExportFile> movie;
    try {
        movie.emplace(
            VideoWriter::render(project, profile, plan, folder, services, cancellation,
                                [this, generation](double p) { postProgress(generation, p); }));
    } catch (...) {
        // Unwinding joins the sound thread, which would otherwise hold back the error until the
        // sound was complete. The rendering error is the one reported; soundError is not looked at
        // on this path.
        cancellation.cancel();  // the export has failed: stop the sound as well
        throw;
    }
    // The join must come before soundError and sound are read, as the other thread may still be
    // writing them.
    soundThread.join();
    if (soundError) {
        std::rethrow_exception(soundError);
    }
    const AudioMux::Request request{destination, profile.format == ExportFormat::mov,
                                    plan.outputDuration, temporary};
    AudioMux::mux(std::move(*movie), std::move(sound), request, cancellation);
    return QUrl::fromLocalFile(destination);
}

// Called while the export runs on its worker. The checks sit inside the queued call so that they
// see the state at delivery: if the user cancels at 0.60 while 0.61 is waiting, the 0.61 is
// dropped.
void ExportVM::postProgress(quint64 generation, double value) {
    QMetaObject::invokeMethod(
        this,
        [this, generation, value] {
            if (generation == generation_ && isExporting_ && !cancelRequested_) {
                setProgress(value);
            }
        },
        Qt::QueuedConnection);
}

void ExportVM::setProgress(double value) {
    // Equal values emit nothing, so cancelling at 0 or posting the same progress twice sends no
    // signal.
    if (value != progress_) {
        progress_ = value;
        emit progressChanged(value);
    }
}

void ExportVM::setExporting(bool value) {
    if (value != isExporting_) {
        isExporting_ = value;
        emit isExportingChanged(value);
    }
}

}  // namespace quillorbit
