#include "recording/RecordingVM.h"

#include "model/JsonFile.h"
#include "model/JsonReader.h"
#include "model/StylePreset.h"
#include "platform/base/Console.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <charconv>

namespace quillorbit {

namespace {

QString vmMessage(RecordingVMError::Case c) {
    switch (c) {
        case RecordingVMError::Case::noDisplaySelected:
            return QStringLiteral("Choose a display before starting the recording.");
        case RecordingVMError::Case::alreadyRecording:
            return QStringLiteral("A recording is already in progress.");
    }
    return {};
}

QString vmCaseName(RecordingVMError::Case c) {
    return c == RecordingVMError::Case::noDisplaySelected ? QStringLiteral("noDisplaySelected")
                                                          : QStringLiteral("alreadyRecording");
}

// The message shown to people for a failure.
QString localizedDescription(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.userMessage();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("An unknown error occurred.");
    }
}

// The failure's plain form for console lines: its case name and message.
QString plainDescription(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.caseName() == e.userMessage()
                   ? e.caseName()
                   : e.caseName() + QStringLiteral(": ") + e.userMessage();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Calls `next(future)` on `context`'s thread once `future` has finished, failed or been
// cancelled; nothing is called when `context` is gone by then.
template <class T, class F>
void whenFinished(QObject* context, const QFuture<T>& future, F next) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, context,
                     [watcher, next = std::move(next)]() mutable {
                         watcher->deleteLater();
                         next(watcher->future());
                     });
    watcher->setFuture(future);
}

// The failure held by a finished future, or null when it succeeded.
template <class T>
std::exception_ptr failureOf(QFuture<T> future) {
    if (future.isCanceled() && future.resultCount() == 0) {
        try {
            future.waitForFinished();
        } catch (...) {
            return std::current_exception();
        }
        return std::make_exception_ptr(
            Error(QStringLiteral("cancelled"), QStringLiteral("The operation was cancelled.")));
    }
    try {
        future.waitForFinished();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

template <class T>
QFuture<T> failedFuture(std::exception_ptr error) {
    QPromise<T> promise;
    promise.start();
    promise.setException(error);
    promise.finish();
    return promise.future();
}

template <class Future>
struct FutureValue;
template <class T>
struct FutureValue<QFuture<T>> {
    using type = T;
};

// The future `start()` returns, or a failed one when it throws before returning.
template <class F>
auto futureOf(F start) -> decltype(start()) {
    using Future = decltype(start());
    try {
        return start();
    } catch (...) {
        return failedFuture<typename FutureValue<Future>::type>(std::current_exception());
    }
}

QFuture<void> readyFuture() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

// Seconds as the shortest decimal that reads back as the same number, always with a
// fraction ("12.5", "10.0").
QString secondsText(double seconds) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (std::isfinite(seconds) && !text.contains(QLatin1Char('.')) &&
        !text.contains(QLatin1Char('e'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

void removeFileQuietly(const QString& path) {
    QFile::remove(path);
}

}  // namespace

RecordingVMError::RecordingVMError(Case c) : Error(vmCaseName(c), vmMessage(c)), case_(c) {}

struct RecordingVM::StartRun {
    QPromise<void> promise;
    QString moviePath;
    QString cursorPath;
    QString micPath;
    QString webcamPath;
    QString keysPath;
    CaptureEngine::Config settings;
};

struct RecordingVM::StopRun {
    QPromise<void> promise;
    std::optional<QString> moviePath;
    std::exception_ptr captureError;
    QString cursorPath;
    std::optional<QString> keysPath;
    std::optional<QString> micPath;
    std::optional<QString> webcamPath;
};

RecordingVM::RecordingVM(RecordingServices services, bool microphoneAuthorized, QObject* parent)
    : QObject(parent), services_(std::move(services)), capturesMic_(microphoneAuthorized) {
    microphoneDevices_ = services_.environment->microphoneOptions();
    cameraDevices_ = services_.environment->cameraOptions();
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (!isPaused_) {
            publish(recordingDuration_, recordingDuration_ + 1,
                    &RecordingVM::recordingDurationChanged);
        }
    });
}

RecordingVM::~RecordingVM() = default;

template <class T>
void RecordingVM::publish(T& field, T value, void (RecordingVM::*changed)()) {
    if (field == value) {
        return;
    }
    field = std::move(value);
    emit(this->*changed)();
}

void RecordingVM::setSelectedDisplay(std::optional<DisplayInfo> d) {
    publish(selectedDisplay_, std::move(d), &RecordingVM::selectedDisplayChanged);
}
void RecordingVM::setDisplays(QList<DisplayInfo> d) {
    publish(displays_, std::move(d), &RecordingVM::displaysChanged);
}
void RecordingVM::setCapturesMic(bool on) {
    publish(capturesMic_, on, &RecordingVM::capturesMicChanged);
}
void RecordingVM::setCapturesSystemAudio(bool on) {
    publish(capturesSystemAudio_, on, &RecordingVM::capturesSystemAudioChanged);
}
void RecordingVM::setCapturesWebcam(bool on) {
    publish(capturesWebcam_, on, &RecordingVM::capturesWebcamChanged);
}
void RecordingVM::setGeneratesSubtitles(bool on) {
    publish(generatesSubtitles_, on, &RecordingVM::generatesSubtitlesChanged);
}
void RecordingVM::setSelectedMicrophoneID(const QString& id) {
    publish(selectedMicrophoneID_, id, &RecordingVM::selectedMicrophoneIDChanged);
}
void RecordingVM::setSelectedCameraID(const QString& id) {
    publish(selectedCameraID_, id, &RecordingVM::selectedCameraIDChanged);
}
void RecordingVM::setCropRect(std::optional<Rect> r) {
    publish(cropRect_, std::move(r), &RecordingVM::cropRectChanged);
}
void RecordingVM::setHideDesktopIcons(bool on) {
    publish(hideDesktopIcons_, on, &RecordingVM::hideDesktopIconsChanged);
}
void RecordingVM::setLastErrorMessage(std::optional<QString> m) {
    publish(lastErrorMessage_, std::move(m), &RecordingVM::lastErrorMessageChanged);
}
// Documents compare by identity alone, so a new version of the same project is always
// published.
void RecordingVM::setFinishedProject(const RecordingProject& project) {
    finishedProject_ = project;
    emit finishedProjectChanged();
}

void RecordingVM::setSpeakerNotes(const QString& notes) {
    publish(speakerNotes_, notes, &RecordingVM::speakerNotesChanged);
}

void RecordingVM::setDurationTickInterval(int milliseconds) {
    timer_.setInterval(milliseconds);
}

void RecordingVM::refreshMediaDevices() {
    publish(microphoneDevices_, services_.environment->microphoneOptions(),
            &RecordingVM::microphoneDevicesChanged);
    publish(cameraDevices_, services_.environment->cameraOptions(),
            &RecordingVM::cameraDevicesChanged);
    const auto listed = [](const QList<MediaDeviceOption>& options, const QString& id) {
        return std::any_of(options.begin(), options.end(),
                           [&](const MediaDeviceOption& o) { return o.id == id; });
    };
    if (!listed(microphoneDevices_, selectedMicrophoneID_)) {
        setSelectedMicrophoneID(QStringLiteral("default"));
    }
    if (!listed(cameraDevices_, selectedCameraID_)) {
        setSelectedCameraID(QStringLiteral("default"));
    }
}

QString RecordingVM::selectedMicrophoneName() const {
    for (const MediaDeviceOption& o : microphoneDevices_) {
        if (o.id == selectedMicrophoneID_) {
            return o.name;
        }
    }
    return QStringLiteral("Default Microphone");
}

QString RecordingVM::selectedCameraName() const {
    for (const MediaDeviceOption& o : cameraDevices_) {
        if (o.id == selectedCameraID_) {
            return o.name;
        }
    }
    return QStringLiteral("Default Camera");
}

std::optional<QString> RecordingVM::existingRecordedMediaPath(const std::optional<QString>& path) {
    if (!path || path->isEmpty() || !QFileInfo::exists(*path)) {
        return std::nullopt;
    }
    return path;
}

// ---- Start ---------------------------------------------------------------------------------

QFuture<void> RecordingVM::startRecording() {
    auto run = std::make_shared<StartRun>();
    run->promise.start();
    QFuture<void> future = run->promise.future();
    const auto refuse = [&](std::exception_ptr error) {
        run->promise.setException(error);
        run->promise.finish();
        return future;
    };

    setLastErrorMessage(std::nullopt);
    if (isRecording_ || captureEngine_ || isStarting_) {
        const RecordingVMError error(RecordingVMError::Case::alreadyRecording);
        setLastErrorMessage(error.userMessage());
        return refuse(std::make_exception_ptr(error));
    }
    if (!services_.environment->hasUsageDescription(PrivacyPermission::screenCapture)) {
        return refuse(std::make_exception_ptr(
            MissingPrivacyUsageDescriptionError(PrivacyPermission::screenCapture)));
    }
    if (!selectedDisplay_) {
        const RecordingVMError error(RecordingVMError::Case::noDisplaySelected);
        setLastErrorMessage(error.userMessage());
        return refuse(std::make_exception_ptr(error));
    }

    isStarting_ = true;
    startFuture_ = future;
    if (generatesSubtitles_) {
        whenFinished(this, services_.transcription->requestAuthorizationIfNeeded(),
                     [this, run](QFuture<bool> f) {
                         const bool authorized = !failureOf(f) && f.resultCount() > 0 && f.result();
                         if (!authorized) {
                             setGeneratesSubtitles(false);
                             setLastErrorMessage(QStringLiteral(
                                 "Speech recognition is unavailable, so auto subtitles were "
                                 "disabled for this recording."));
                         }
                         startAfterAuthorization(run);
                     });
    } else {
        startAfterAuthorization(run);
    }
    return future;
}

void RecordingVM::startAfterAuthorization(const std::shared_ptr<StartRun>& run) {
    QString folder;
    const QUuid id = QUuid::createUuid();
    try {
        folder = services_.environment->createMediaFolder(id);
    } catch (...) {
        finishStart(run, std::current_exception());
        return;
    }

    projectDir_ = folder;
    currentProjectID_ = id;
    const QDir dir(folder);
    run->moviePath = dir.filePath(QStringLiteral("raw_video.mov"));
    run->cursorPath = dir.filePath(QStringLiteral("cursor_data.json"));
    run->micPath = dir.filePath(QStringLiteral("mic_audio.m4a"));
    run->webcamPath = dir.filePath(QStringLiteral("webcam.mov"));
    run->keysPath = dir.filePath(QStringLiteral("key_events.json"));
    keysPath_ = run->keysPath;
    activeWebcamPath_.reset();
    micAudioActive_ = false;
    activeSystemAudioCapture_ = false;

    refreshMediaDevices();

    run->settings.display = *selectedDisplay_;
    run->settings.captureRect = cropRect_;
    run->settings.minimumFrameRate = 30;
    run->settings.maximumFrameRate = 60;
    run->settings.excludesCurrentProcess = true;
    startCapture(run, capturesSystemAudio_, false);
}

void RecordingVM::startCapture(const std::shared_ptr<StartRun>& run, bool withAudio, bool isRetry) {
    captureEngine_ = services_.makeScreenRecording(run->moviePath);
    run->settings.capturesAudio = withAudio;
    QFuture<void> started;
    try {
        started = captureEngine_->start(run->settings);
    } catch (...) {
        started = failedFuture<void>(std::current_exception());
    }
    whenFinished(this, started, [this, run, isRetry](QFuture<void> f) {
        if (const std::exception_ptr error = failureOf(f)) {
            captureFailed(run, error, isRetry);
        } else {
            captureStarted(run, isRetry);
        }
    });
}

void RecordingVM::captureFailed(const std::shared_ptr<StartRun>& run, std::exception_ptr error,
                                bool isRetry) {
    if (!isRetry && run->settings.capturesAudio) {
        printLine(
            QStringLiteral("Failed to start system audio capture, retrying screen-only capture: ") +
            plainDescription(error));
        removeFileQuietly(run->moviePath);
        startCapture(run, false, true);
        return;
    }
    captureEngine_.reset();
    if (projectDir_) {
        QDir(*projectDir_).removeRecursively();
    }
    projectDir_.reset();
    currentProjectID_.reset();
    setLastErrorMessage(localizedDescription(error));
    finishStart(run, error);
}

void RecordingVM::captureStarted(const std::shared_ptr<StartRun>& run, bool isRetry) {
    if (isRetry) {
        setCapturesSystemAudio(false);
        activeSystemAudioCapture_ = false;
        setLastErrorMessage(QStringLiteral(
            "System audio could not start, so this recording continued with screen video only."));
    } else {
        activeSystemAudioCapture_ = capturesSystemAudio_;
    }

    publish(isRecording_, true, &RecordingVM::isRecordingChanged);
    publish(isPaused_, false, &RecordingVM::isPausedChanged);
    startTime_ = QDateTime::currentDateTimeUtc();
    publish(recordingDuration_, 0.0, &RecordingVM::recordingDurationChanged);
    startDurationTimer();
    printLine(QStringLiteral("Recording started: ") + run->moviePath);

    const DisplayInfo& display = run->settings.display;
    const Rect captureRect = cropRect_.value_or(Rect(0, 0, display.width(), display.height()));
    const QRect frame = display.frame;
    services_.cursorTracker->start(run->cursorPath, captureRect,
                                   Rect(frame.x(), frame.y(), frame.width(), frame.height()));
    if (keysPath_) {
        services_.keyboardMonitor->start(*keysPath_);
    }
    try {
        if (hideDesktopIcons_) {
            services_.desktopIcons->hideIcons();
        } else {
            // Items an interrupted recording left hidden come back (hiding does so itself).
            services_.desktopIcons->restoreIcons();
        }
    } catch (const std::exception&) {
        // The recording goes on with the icons as they are.
    }
    startMicrophone(run);
}

void RecordingVM::startMicrophone(const std::shared_ptr<StartRun>& run) {
    if (!capturesMic_) {
        startWebcam(run);
        return;
    }
    if (!services_.environment->hasUsageDescription(PrivacyPermission::microphone)) {
        micAudioActive_ = false;
        setCapturesMic(false);
        const QString message =
            PrivacyPermissions::missingUsageMessage(PrivacyPermission::microphone);
        setLastErrorMessage(message);
        printLine(message);
        startWebcam(run);
        return;
    }
    whenFinished(
        this, services_.environment->requestMicrophoneAccess(), [this, run](QFuture<bool> f) {
            const bool granted = !failureOf(f) && f.resultCount() > 0 && f.result();
            if (!granted) {
                micAudioActive_ = false;
                setCapturesMic(false);
                setLastErrorMessage(
                    QStringLiteral("Microphone permission is disabled. Recording will continue "
                                   "without microphone audio."));
                startWebcam(run);
                return;
            }
            const std::optional<CaptureDevice> device = services_.environment->resolveDevice(
                selectedMicrophoneID_, CaptureMediaType::Audio);
            auto microphone = services_.microphone;
            const QString path = run->micPath;
            whenFinished(this, futureOf([&] { return microphone->start(path, device); }),
                         [this, run](QFuture<void> started) {
                             if (const std::exception_ptr error = failureOf(started)) {
                                 micAudioActive_ = false;
                                 setCapturesMic(false);
                                 setLastErrorMessage(
                                     QStringLiteral("Microphone recording could not start: ") +
                                     localizedDescription(error));
                                 printLine(QStringLiteral("Failed to start microphone capture: ") +
                                           plainDescription(error));
                             } else {
                                 micAudioActive_ = true;
                             }
                             startWebcam(run);
                         });
        });
}

void RecordingVM::startWebcam(const std::shared_ptr<StartRun>& run) {
    if (!capturesWebcam_) {
        finishStart(run);
        return;
    }
    if (!services_.environment->hasUsageDescription(PrivacyPermission::camera)) {
        activeWebcamPath_.reset();
        setCapturesWebcam(false);
        const QString message = PrivacyPermissions::missingUsageMessage(PrivacyPermission::camera);
        setLastErrorMessage(message);
        printLine(message);
        finishStart(run);
        return;
    }
    const std::optional<CaptureDevice> device =
        services_.environment->resolveDevice(selectedCameraID_, CaptureMediaType::Video);
    auto webcam = services_.webcam;
    const QString path = run->webcamPath;
    whenFinished(this, futureOf([&] { return webcam->start(path, device); }),
                 [this, run](QFuture<void> started) {
                     if (const std::exception_ptr error = failureOf(started)) {
                         activeWebcamPath_.reset();
                         setCapturesWebcam(false);
                         setLastErrorMessage(QStringLiteral("Webcam recording could not start: ") +
                                             localizedDescription(error));
                         printLine(QStringLiteral("Failed to start webcam capture: ") +
                                   plainDescription(error));
                     } else {
                         activeWebcamPath_ = run->webcamPath;
                     }
                     finishStart(run);
                 });
}

void RecordingVM::finishStart(const std::shared_ptr<StartRun>& run, std::exception_ptr error) {
    isStarting_ = false;
    if (error) {
        run->promise.setException(error);
    }
    run->promise.finish();
}

void RecordingVM::startDurationTimer() {
    timer_.start();
}

// ---- Pause ---------------------------------------------------------------------------------

void RecordingVM::togglePause() {
    if (!isRecording_ && !captureEngine_) {
        return;
    }
    publish(isPaused_, !isPaused_, &RecordingVM::isPausedChanged);
    if (isPaused_) {
        timer_.stop();
        if (captureEngine_) {
            captureEngine_->pause();
        }
        services_.cursorTracker->pause();
        services_.keyboardMonitor->pause();
        services_.microphone->pause();
        services_.webcam->pause();
    } else {
        if (captureEngine_) {
            captureEngine_->resume();
        }
        services_.cursorTracker->resume();
        services_.keyboardMonitor->resume();
        services_.microphone->resume();
        services_.webcam->resume();
        startDurationTimer();
    }
}

// ---- Stop ----------------------------------------------------------------------------------

QFuture<void> RecordingVM::stopRecording() {
    if (isStopping_ || (!isRecording_ && !captureEngine_)) {
        return readyFuture();
    }
    auto run = std::make_shared<StopRun>();
    run->promise.start();
    stopFuture_ = run->promise.future();

    publish(isStopping_, true, &RecordingVM::isStoppingChanged);
    timer_.stop();
    publish(isRecording_, false, &RecordingVM::isRecordingChanged);
    publish(isPaused_, false, &RecordingVM::isPausedChanged);

    if (!captureEngine_) {
        stopSideTracks(run);
        return stopFuture_;
    }
    QFuture<QString> stopped;
    try {
        stopped = captureEngine_->stop();
    } catch (...) {
        stopped = failedFuture<QString>(std::current_exception());
    }
    whenFinished(this, stopped, [this, run](QFuture<QString> f) {
        if (const std::exception_ptr error = failureOf(f)) {
            run->captureError = error;
            const QString description = localizedDescription(error);
            setLastErrorMessage(description);
            printLine(QStringLiteral("Recording stop failed: ") + description);
        } else if (f.resultCount() > 0) {
            run->moviePath = f.result();
        }
        stopSideTracks(run);
    });
    return stopFuture_;
}

void RecordingVM::stopSideTracks(const std::shared_ptr<StopRun>& run) {
    run->cursorPath = services_.cursorTracker->stop();
    run->keysPath = services_.keyboardMonitor->stop();
    if (!micAudioActive_) {
        stopWebcam(run);
        return;
    }
    auto microphone = services_.microphone;
    whenFinished(this, futureOf([&] { return microphone->stop(); }),
                 [this, run](QFuture<std::optional<QString>> f) {
                     if (!failureOf(f) && f.resultCount() > 0) {
                         run->micPath = f.result();
                     }
                     stopWebcam(run);
                 });
}

void RecordingVM::stopWebcam(const std::shared_ptr<StopRun>& run) {
    auto webcam = services_.webcam;
    whenFinished(this, futureOf([&] { return webcam->stop(); }),
                 [this, run](QFuture<std::optional<QString>> f) {
                     std::optional<QString> path;
                     if (!failureOf(f) && f.resultCount() > 0) {
                         path = f.result();
                     }
                     run->webcamPath = existingRecordedMediaPath(path ? path : activeWebcamPath_);
                     finishStop(run);
                 });
}

void RecordingVM::finishStop(const std::shared_ptr<StopRun>& run) {
    if (hideDesktopIcons_) {
        try {
            services_.desktopIcons->restoreIcons();
        } catch (const std::exception&) {
            // Ignored: the backup keeps what is still hidden for the next run.
        }
    }
    if (!run->moviePath) {
        resetAfterStop();
        publish(isStopping_, false, &RecordingVM::isStoppingChanged);
        if (run->captureError) {
            run->promise.setException(run->captureError);
        }
        run->promise.finish();
        return;
    }
    auto environment = services_.environment;
    const QString movie = *run->moviePath;
    whenFinished(this,
                 QtConcurrent::run([environment, movie] { return environment->probeMovie(movie); }),
                 [this, run](QFuture<MovieFacts> f) {
                     MovieFacts facts;
                     if (!failureOf(f) && f.resultCount() > 0) {
                         facts = f.result();
                     }
                     saveFinishedProject(run, facts);
                 });
}

void RecordingVM::saveFinishedProject(const std::shared_ptr<StopRun>& run,
                                      const MovieFacts& facts) {
    const QString moviePath = *run->moviePath;
    double seconds = 0;
    if (facts.durationSeconds && std::isfinite(*facts.durationSeconds)) {
        seconds = *facts.durationSeconds;
    } else {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        seconds = startTime_.value_or(now).msecsTo(now) / 1000.0;
    }
    const bool systemAudio = activeSystemAudioCapture_ && facts.audioTrackCount > 0;
    const QString captionsPath = QDir(projectDir_.value_or(QFileInfo(moviePath).absolutePath()))
                                     .filePath(QStringLiteral("captions.json"));
    const bool wantsCaptions = generatesSubtitles_;

    RecordingProject project;
    project.id = currentProjectID_.value_or(QUuid::createUuid());
    project.createdAt = QDateTime::currentDateTimeUtc();
    project.modifiedAt = QDateTime::currentDateTimeUtc();
    project.title = QStringLiteral("New Recording");
    project.videoFileURL = QUrl::fromLocalFile(moviePath);
    project.cursorDataFileURL = QUrl::fromLocalFile(run->cursorPath);
    if (run->keysPath) {
        project.keyEventsFileURL = QUrl::fromLocalFile(*run->keysPath);
    }
    if (run->micPath) {
        project.micAudioFileURL = QUrl::fromLocalFile(*run->micPath);
    }
    if (systemAudio) {
        project.systemAudioFileURL = QUrl::fromLocalFile(moviePath);
    }
    if (run->webcamPath) {
        project.webcamFileURL = QUrl::fromLocalFile(*run->webcamPath);
    }
    project.duration = MediaTime::fromSeconds(seconds);
    if (cropRect_) {
        project.sourceRect = *cropRect_;
    } else if (selectedDisplay_) {
        project.sourceRect = Rect(0, 0, selectedDisplay_->width(), selectedDisplay_->height());
    } else {
        project.sourceRect = Rect(0, 0, 1920, 1080);
    }
    project.displayID = selectedDisplay_ ? selectedDisplay_->displayID : 0;
    const QString notes = speakerNotes_.trimmed();
    if (!notes.isEmpty()) {
        project.speakerNotes = notes;
    }
    project.cropRect = cropRect_;
    project.style = StylePreset();
    project.hideDesktopIcons = hideDesktopIcons_;
    project.showKeyboardShortcuts = run->keysPath.has_value();
    project.webcamEnabled = run->webcamPath.has_value();
    project.subtitlesEnabled = false;
    project.systemAudioEnabled = systemAudio;

    try {
        writeProject(project);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        setLastErrorMessage(
            QStringLiteral("Recording finished, but saving project metadata failed: ") +
            localizedDescription(error));
        printLine(QStringLiteral("Failed to save finalized project: ") + plainDescription(error));
    }
    setFinishedProject(project);
    printLine(QStringLiteral("Recording finalized: %1, duration: %2s")
                  .arg(moviePath, secondsText(seconds)));

    if (wantsCaptions) {
        generateCaptionsAfterSaving(project, run->micPath.value_or(moviePath), captionsPath);
    }
    resetAfterStop();
    publish(isStopping_, false, &RecordingVM::isStoppingChanged);
    run->promise.finish();
}

void RecordingVM::resetAfterStop() {
    currentProjectID_.reset();
    projectDir_.reset();
    captureEngine_.reset();
    activeWebcamPath_.reset();
    micAudioActive_ = false;
    activeSystemAudioCapture_ = false;
}

QFuture<void> RecordingVM::stopBeforeQuit() {
    if (isStopping_) {
        return stopFuture_;
    }
    if (isRecording_ || captureEngine_) {
        return stopRecording();
    }
    if (!isStarting_) {
        return readyFuture();
    }
    // A start is under way: let it finish, then stop what it started.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    whenFinished(this, startFuture_, [this, promise](QFuture<void>) {
        whenFinished(this, stopRecording(), [promise](QFuture<void> stopped) {
            if (const std::exception_ptr error = failureOf(stopped)) {
                promise->setException(error);
            }
            promise->finish();
        });
    });
    return promise->future();
}

// ---- Saving and captions -------------------------------------------------------------------

void RecordingVM::writeProject(const RecordingProject& project) const {
    RecordingProject copy = project;
    copy.sanitizeForUse();
    copy.writeFile(services_.environment->documentPath(project.id));
}

void RecordingVM::generateCaptionsAfterSaving(const RecordingProject& project,
                                              const QString& audioPath, const QString& outputPath) {
    whenFinished(
        this, generateCaptionsIfNeeded(audioPath, outputPath),
        [this, project](QFuture<std::optional<QString>> f) {
            if (failureOf(f) || f.resultCount() == 0 || !f.result()) {
                return;
            }
            const QString captions = *f.result();
            RecordingProject updated = project;
            try {
                // Start from the saved document so edits saved meanwhile are kept.
                const QString documentPath = services_.environment->documentPath(project.id);
                if (QFileInfo::exists(documentPath)) {
                    updated = RecordingProject::readFile(documentPath);
                    updated.sanitizeForUse();
                }
                updated.captionsFileURL = QUrl::fromLocalFile(captions);
                updated.subtitlesEnabled = true;
                updated.modifiedAt = QDateTime::currentDateTimeUtc();
                writeProject(updated);
            } catch (...) {
                const std::exception_ptr error = std::current_exception();
                setLastErrorMessage(
                    QStringLiteral("Captions finished, but updating project metadata failed: ") +
                    localizedDescription(error));
                printLine(QStringLiteral("Failed to save caption metadata: ") +
                          plainDescription(error));
                return;
            }
            if (finishedProject_ && finishedProject_->id == project.id) {
                setFinishedProject(updated);
            }
        });
}

QFuture<std::optional<QString>> RecordingVM::generateCaptionsIfNeeded(const QString& audioPath,
                                                                      const QString& outputPath) {
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    QFuture<std::optional<QString>> future = promise->future();
    const auto finish = [promise](std::optional<QString> result) {
        promise->addResult(std::move(result));
        promise->finish();
    };
    if (!generatesSubtitles_ || audioPath.isEmpty() || !QFileInfo::exists(audioPath)) {
        finish(std::nullopt);
        return future;
    }
    QFuture<QList<CaptionSegment>> transcribed;
    try {
        transcribed = services_.transcription->transcribe(audioPath, QLocale());
    } catch (...) {
        transcribed = failedFuture<QList<CaptionSegment>>(std::current_exception());
    }
    auto transcription = services_.transcription;
    whenFinished(
        this, transcribed, [transcription, outputPath, finish](QFuture<QList<CaptionSegment>> f) {
            const auto report = [&](const std::exception_ptr& error) {
                if (localizedDescription(error).contains(QStringLiteral("No speech detected"),
                                                         Qt::CaseInsensitive)) {
                    printLine(QStringLiteral("No speech detected; captions skipped."));
                } else {
                    printLine(QStringLiteral("Failed to generate captions: ") +
                              plainDescription(error));
                }
                finish(std::nullopt);
            };
            if (const std::exception_ptr error = failureOf(f)) {
                report(error);
                return;
            }
            const QList<CaptionSegment> segments =
                f.resultCount() > 0 ? f.result() : QList<CaptionSegment>();
            if (segments.isEmpty()) {
                finish(std::nullopt);
                return;
            }
            try {
                QJsonArray array;
                for (const CaptionSegment& segment : segments) {
                    array.append(segment.toJson());
                }
                JsonFile::write(outputPath, QJsonDocument(array).toJson(QJsonDocument::Compact));
            } catch (...) {
                report(std::current_exception());
                return;
            }
            const QString base =
                outputPath.left(outputPath.size() - QFileInfo(outputPath).suffix().size());
            try {
                transcription->writeSRT(segments, base + QStringLiteral("srt"));
            } catch (const std::exception&) {
            }
            try {
                transcription->writeVTT(segments, base + QStringLiteral("vtt"));
            } catch (const std::exception&) {
            }
            finish(outputPath);
        });
    return future;
}

}  // namespace quillorbit
