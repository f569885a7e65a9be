/*
 * Brings one recording up as a chain of asynchronous steps, each starting the next once its
 * background task or service future has ended. Results go into the controller and its session,
 * while the object itself carries the paths, devices and capture settings from step to step. The
 * pending callback holds the shared pointer that keeps the object alive, and it calls current()
 * before touching the controller. A failure up to the start of the display capture ends the
 * sequence with an error, apart from the retry without system audio. After that, a microphone or
 * webcam that fails is reported and dropped, and the chain still runs on to finish().
 */
#include "recording/RecordingStart.h"

#include "platform/base/Console.h"
#include "platform/base/ExceptionBoundary.h"
#include "platform/base/FutureSupport.h"
#include "platform/base/SteadyClock.h"
#include "recording/RecordingVM.h"

#include <QDir>
#include <QFile>

namespace quillorbit {

namespace {

// A track starts in the controller's pause state of the moment its start began. A pause or
// resume that came while it was starting may have reached it before it could take it, so once
// started it takes the state the controller has now when that differs.
// Tracks of timed samples take the mark's moment; the input tracks take effect at once.
template <class Track>
void followPause(Track& track, bool startedPaused, bool pausedNow) {
    // A track started unpaused whose controller was paused meanwhile has startedPaused false and
    // pausedNow true, so it gets pause(). A pause and a resume that both fell within the start
    // leave the two equal, and nothing is sent.
    if (pausedNow == startedPaused) {
        return;
    }
    // Chosen at compile time by whether pause() accepts a moment: MediaTrackService takes the
    // first branch, InputTrackService the second. Only the chosen branch is compiled for a track
    // type, so the differing signatures do not clash.
    if constexpr (requires { track.pause(qint64{}); }) {
        const qint64 now = steadyNanoseconds();
        pausedNow ? track.pause(now) : track.resume(now);
    } else {
        pausedNow ? track.pause() : track.resume();
    }
}

}  // namespace

RecordingStart::RecordingStart(RecordingVM& vm, quint64 generation)
    : vm_(&vm), generation_(generation) {}

QFuture<void> RecordingStart::begin(RecordingVM& vm, quint64 generation) {
    // A shared pointer must own the object before authorize() runs, because the steps call
    // shared_from_this(). The constructor is private, which rules out std::make_shared.
    // `generation` must be the controller's present one, since authorize() uses current() without
    // a null check.
    std::shared_ptr<RecordingStart> start(new RecordingStart(vm, generation));
    start->promise_.start();
    QFuture<void> future = start->promise_.future();
    start->authorize();
    return future;
}

// The QPointer turns null when the controller is destroyed, and the generation differs once a
// later operation has raised it. Code running straight on from a successful check may use the
// result unchecked; after any wait it has to be asked for again.
RecordingVM* RecordingStart::current() const {
    return vm_ && vm_->generation_ == generation_ ? vm_.data() : nullptr;
}

void RecordingStart::authorize() {
    RecordingVM* vm = current();
    if (!vm->generatesSubtitles_) {
        prepare();
        return;
    }
    whenFinished(
        vm, futureOf([&] { return vm->services_.transcription->requestAuthorizationIfNeeded(); }),
        [self = shared_from_this()](QFuture<bool> f) {
            RecordingVM* vm = self->current();
            if (!vm) {
                // Returning without finish() lets the last reference go, and QPromise's destructor
                // then cancels and finishes the future, so nobody waits on it for ever.
                return;
            }
            // The order matters: result() rethrows a stored exception and needs a result to exist,
            // so both are ruled out first. A failed, cancelled or empty answer counts as a
            // refusal, which costs the subtitles but not the recording.
            const bool authorized = !failureOf(f) && f.resultCount() > 0 && f.result();
            if (!authorized) {
                vm->setGeneratesSubtitles(false);
                vm->setLastErrorMessage(
                    QStringLiteral("Speech recognition is unavailable, so auto subtitles were "
                                   "disabled for this recording."));
            }
            self->prepare();
        });
}

// The media folder, the device lists and the chosen devices come from the disk, the sound
// server and the camera nodes: one background task.
void RecordingStart::prepare() {
    RecordingVM* vm = current();
    // Nothing has been created at this point, so an abandoned start can end without leaving a
    // folder behind.
    if (vm->startAbandoned_) {
        finish();
        return;
    }
    projectID_ = QUuid::createUuid();
    // The worker gets copies of all it needs and never reads the controller, which belongs to the
    // main thread. An empty micID or cameraID means that the track is not wanted.
    auto environment = vm->services_.environment;
    const QUuid id = projectID_;
    const std::optional<QString> micID =
        vm->capturesMic_ ? std::optional(vm->selectedMicrophoneID_) : std::nullopt;
    const std::optional<QString> cameraID =
        vm->capturesWebcam_ ? std::optional(vm->selectedCameraID_) : std::nullopt;
    const RecordingStartSettings settings = vm->startSettings();
    whenFinished(vm, runInBackground([environment, id, micID, cameraID, settings] {
                     Prepared found;
                     // The folder comes first because the settings file goes into it. An Error
                     // thrown here leaves the task and reaches finish(error) through the future.
                     found.folder = environment->createMediaFolder(id);
                     // Kept for the recovery of a recording cut off before its document is
                     // written; like a checkpoint, a failure to write it is printed.
                     try {
                         settings.writeFile(found.folder);
                     } catch (const Error& e) {
                         printLine(QStringLiteral("Recording settings could not be saved to %1: %2")
                                       .arg(RecordingStartSettings::filePath(found.folder),
                                            e.userMessage()));
                     }
                     found.microphones = environment->microphoneOptions();
                     found.cameras = environment->cameraOptions();
                     // The choice is matched against the list just read, not the one the
                     // controller published earlier. Without a micID no device is resolved and
                     // `microphone` stays empty.
                     if (micID) {
                         found.microphone = environment->resolveDevice(
                             RecordingVM::listedSelection(found.microphones, *micID),
                             CaptureMediaType::Audio);
                     }
                     if (cameraID) {
                         found.camera = environment->resolveDevice(
                             RecordingVM::listedSelection(found.cameras, *cameraID),
                             CaptureMediaType::Video);
                     }
                     return found;
                 }),
                 [self = shared_from_this()](QFuture<Prepared> f) {
                     if (!self->current()) {
                         return;
                     }
                     if (const std::exception_ptr error = failureOf(f)) {
                         self->finish(error);
                         return;
                     }
                     self->prepared(f.result());
                 });
}

void RecordingStart::prepared(const Prepared& found) {
    RecordingVM* vm = current();
    RecordingSession& session = vm->session_;
    // The session learns the folder before startAbandoned_ is checked below, so that the
    // controller can find it and remove it when the start was given up during the preparation.
    session.projectDir = found.folder;
    session.projectID = projectID_;
    const QDir dir(found.folder);
    moviePath_ = dir.filePath(QStringLiteral("raw_video.mov"));
    cursorPath_ = dir.filePath(QStringLiteral("cursor_data.json"));
    micPath_ = dir.filePath(QStringLiteral("mic_audio.m4a"));
    webcamPath_ = dir.filePath(QStringLiteral("webcam.mov"));
    keysPath_ = dir.filePath(QStringLiteral("key_events.json"));
    session.keysPath = keysPath_;
    session.cursorPath = cursorPath_;
    // These describe tracks that really run, so they are cleared here and set only when the track
    // concerned has started.
    session.activeWebcamPath.reset();
    session.micAudioActive = false;
    session.activeSystemAudioCapture = false;
    microphone_ = found.microphone;
    camera_ = found.camera;

    vm->publishDeviceLists(found.microphones, found.cameras);

    // The display must have been chosen before the start, as the optional is dereferenced
    // unchecked. Both capture attempts share these settings; only capturesAudio is set anew for
    // each.
    settings_.display = *vm->selectedDisplay_;
    settings_.captureRect = vm->cropRect_;
    settings_.maximumFrameRate = 60;
    if (vm->startAbandoned_) {
        finish();  // the controller removes the folder
        return;
    }
    startCapture(vm->capturesSystemAudio_, false);
}

void RecordingStart::startCapture(bool withAudio, bool isRetry) {
    RecordingVM* vm = current();
    // A capture service can be started only once, so each attempt makes its own, and on a retry
    // the assignment destroys the failed one. From here until it is reset, the session counts as a
    // recording in progress.
    vm->session_.captureEngine = vm->services_.makeScreenRecording(moviePath_);
    settings_.capturesAudio = withAudio;
    ScreenCaptureService* engine = vm->session_.captureEngine.get();
    whenFinished(vm, futureOf([&] { return engine->start(settings_); }),
                 [self = shared_from_this(), isRetry](QFuture<void> f) {
                     if (!self->current()) {
                         return;
                     }
                     if (const std::exception_ptr error = failureOf(f)) {
                         self->captureFailed(error, isRetry);
                     } else {
                         self->captureStarted(isRetry);
                     }
                 });
}

void RecordingStart::captureFailed(const std::exception_ptr& error, bool isRetry) {
    RecordingVM* vm = current();
    // At most one retry is made. A failure with system audio leads to startCapture(false, true),
    // and a second failure arrives with isRetry set and gives up; a capture that had no audio to
    // drop gives up at once.
    if (!isRetry && settings_.capturesAudio && !vm->startAbandoned_) {
        printLine(
            QStringLiteral("Failed to start system audio capture, retrying screen-only capture: ") +
            errorPlainText(error));
        const QString movie = moviePath_;
        // The retry writes to the same path, so whatever the first attempt left there is deleted
        // before it starts. The outcome of the deletion is not looked at.
        whenFinished(vm, runInBackground([movie] { QFile::remove(movie); }),
                     [self = shared_from_this()](QFuture<void>) {
                         if (self->current()) {
                             self->startCapture(false, true);
                         }
                     });
        return;
    }
    RecordingSession& session = vm->session_;
    // Dropping the engine first ends the session's claim to a recording in progress before the
    // slower folder removal begins.
    session.captureEngine.reset();
    // The exchange hands the folder to the worker and clears it in the session in one step, so the
    // session no longer names a folder that is about to vanish.
    const std::optional<QString> folder = std::exchange(session.projectDir, std::nullopt);
    session.projectID.reset();
    whenFinished(vm, runInBackground([folder] {
                     if (folder) {
                         QDir(*folder).removeRecursively();
                     }
                 }),
                 [self = shared_from_this(), error](QFuture<void>) {
                     // The error is published only after the removal, so whoever waits on the
                     // future finds the cleanup done.
                     if (RecordingVM* vm = self->current()) {
                         vm->setLastErrorMessage(errorMessage(error));
                         self->finish(error);
                     }
                 });
}

void RecordingStart::captureStarted(bool isRetry) {
    RecordingVM* vm = current();
    if (vm->startAbandoned_) {
        finish();  // the controller stops the capture and removes the folder
        return;
    }
    if (isRetry) {
        // The setting is switched off in the controller too, so that it agrees with the movie
        // being recorded, which has no system audio.
        vm->setCapturesSystemAudio(false);
        vm->session_.activeSystemAudioCapture = false;
        vm->setLastErrorMessage(QStringLiteral(
            "System audio could not start, so this recording continued with screen video only."));
    } else {
        vm->session_.activeSystemAudioCapture = vm->capturesSystemAudio_;
    }
    // The recording is announced here, before the other tracks exist. A pause can therefore arrive
    // during any later step, which is why each of them reads isPaused_ as it begins and compares
    // it again once its track runs.
    vm->setRecordingState(true, false);
    vm->session_.startTime = QDateTime::currentDateTimeUtc();
    vm->publish(vm->recordingDuration_, 0.0, &RecordingVM::recordingDurationChanged);
    vm->startDurationTimer();
    printLine(QStringLiteral("Recording started: ") + moviePath_);
    startInputTracks();
}

// The cursor and key tracks set up their display connections and the Desktop icons are
// hidden, or those an interrupted recording left hidden are brought back, in the background;
// this application's own input is watched from the main thread.
void RecordingStart::startInputTracks() {
    RecordingVM* vm = current();
    const DisplayInfo& display = settings_.display;
    // Without a crop the captured area is the whole display, measured from its own corner. For a
    // display whose frame begins at x = 1920, captureRect starts at 0 while displayBounds starts
    // at 1920.
    const Rect captureRect = vm->cropRect_.value_or(Rect(0, 0, display.width(), display.height()));
    const QRect frame = display.frame;
    const Rect displayBounds(frame.x(), frame.y(), frame.width(), frame.height());
    const RecordingServices& services = vm->services_;
    auto cursor = services.cursorTracker;
    auto keys = services.keyboardMonitor;
    auto icons = services.desktopIcons;
    const bool hideIcons = vm->hideDesktopIcons_;
    const bool paused = vm->isPaused_;
    // The paths are copied by name because plain use of the members would capture `this` and read
    // them from the worker. The copied service pointers keep the trackers alive even if the
    // controller goes away meanwhile.
    whenFinished(vm, runInBackground([=, cursorPath = cursorPath_, keysPath = keysPath_] {
                     cursor->start(cursorPath, captureRect, displayBounds, paused);
                     keys->start(keysPath, captureRect, displayBounds, paused);
                     // The recording goes on with the icons as they are.
                     if (hideIcons) {
                         // Caught here so that trouble with the icons cannot fail a task whose two
                         // tracks are already running.
                         try {
                             icons->hideIcons();
                         } catch (...) {
                             printLine(QStringLiteral("Desktop icons could not be hidden: ") +
                                       errorPlainText(std::current_exception()));
                         }
                     } else {
                         // Items an interrupted recording left hidden come back (hiding does
                         // so itself).
                         try {
                             icons->restoreIcons();
                         } catch (...) {
                             printLine(QStringLiteral("Desktop icons could not be restored: ") +
                                       errorPlainText(std::current_exception()));
                         }
                     }
                 }),
                 [self = shared_from_this(), cursor, keys, paused](QFuture<void>) {
                     RecordingVM* vm = self->current();
                     if (!vm) {
                         return;
                     }
                     vm->session_.inputTracksStarted = true;
                     // `paused` is the value the tracks were started with, not the present one, so
                     // a pause made while the background task ran is passed on now.
                     followPause(*cursor, paused, vm->isPaused_);
                     followPause(*keys, paused, vm->isPaused_);
                     cursor->watchInAppEvents();
                     keys->watchInAppEvents();
                     self->startMicrophone();
                 });
}

void RecordingStart::startMicrophone() {
    RecordingVM* vm = current();
    if (vm->startAbandoned_) {
        finish();
        return;
    }
    if (!vm->capturesMic_) {
        startWebcam();
        return;
    }
    // Checked before access is requested, so the user is not asked when the usage description is
    // absent. The chain then goes on to the webcam, as it does after each microphone failure.
    if (!vm->services_.environment->hasUsageDescription(PrivacyPermission::microphone)) {
        vm->session_.micAudioActive = false;
        vm->setCapturesMic(false);
        const QString message =
            PrivacyPermissions::missingUsageMessage(PrivacyPermission::microphone);
        vm->setLastErrorMessage(message);
        printLine(message);
        startWebcam();
        return;
    }
    whenFinished(vm, futureOf([&] { return vm->services_.environment->requestMicrophoneAccess(); }),
                 [self = shared_from_this()](QFuture<bool> f) {
                     RecordingVM* vm = self->current();
                     if (!vm) {
                         return;
                     }
                     if (failureOf(f) || f.resultCount() == 0 || !f.result()) {
                         vm->session_.micAudioActive = false;
                         vm->setCapturesMic(false);
                         vm->setLastErrorMessage(QStringLiteral(
                             "Microphone permission is disabled. Recording will continue "
                             "without microphone audio."));
                         self->startWebcam();
                         return;
                     }
                     self->startMicrophoneRecorder();
                 });
}

void RecordingStart::startMicrophoneRecorder() {
    RecordingVM* vm = current();
    auto microphone = vm->services_.microphone;
    // The same snapshot goes to start() and to followPause(); reading isPaused_ afresh for the
    // latter's startedPaused would hide a change made during the start.
    const bool paused = vm->isPaused_;
    whenFinished(
        vm, futureOf([&] { return microphone->start(micPath_, microphone_, paused); }),
        [self = shared_from_this(), microphone, paused](QFuture<void> started) {
            RecordingVM* vm = self->current();
            if (!vm) {
                return;
            }
            // A machine without a microphone passes an empty microphone_, and a start that fails
            // for want of a device ends here like any other failure.
            if (const std::exception_ptr error = failureOf(started)) {
                vm->session_.micAudioActive = false;
                vm->setCapturesMic(false);
                vm->setLastErrorMessage(QStringLiteral("Microphone recording could not start: ") +
                                        errorMessage(error));
                printLine(QStringLiteral("Failed to start microphone capture: ") +
                          errorPlainText(error));
            } else {
                vm->session_.micAudioActive = true;
                followPause(*microphone, paused, vm->isPaused_);
            }
            self->startWebcam();
        });
}

void RecordingStart::startWebcam() {
    RecordingVM* vm = current();
    // The webcam is the last step, so an unwanted one and an abandoned start both simply end the
    // sequence without an error.
    if (!vm->capturesWebcam_ || vm->startAbandoned_) {
        finish();
        return;
    }
    if (!vm->services_.environment->hasUsageDescription(PrivacyPermission::camera)) {
        vm->session_.activeWebcamPath.reset();
        vm->setCapturesWebcam(false);
        const QString message = PrivacyPermissions::missingUsageMessage(PrivacyPermission::camera);
        vm->setLastErrorMessage(message);
        printLine(message);
        finish();
        return;
    }
    auto webcam = vm->services_.webcam;
    const bool paused = vm->isPaused_;
    whenFinished(
        vm, futureOf([&] { return webcam->start(webcamPath_, camera_, paused); }),
        [self = shared_from_this(), webcam, paused](QFuture<void> started) {
            RecordingVM* vm = self->current();
            if (!vm) {
                return;
            }
            if (const std::exception_ptr error = failureOf(started)) {
                vm->session_.activeWebcamPath.reset();
                vm->setCapturesWebcam(false);
                vm->setLastErrorMessage(QStringLiteral("Webcam recording could not start: ") +
                                        errorMessage(error));
                printLine(QStringLiteral("Failed to start webcam capture: ") +
                          errorPlainText(error));
            } else {
                // Set only now, so a webcam that never started leaves no path in the session.
                vm->session_.activeWebcamPath = self->webcamPath_;
                followPause(*webcam, paused, vm->isPaused_);
            }
            self->finish();
        });
}

void RecordingStart::finish(const std::exception_ptr& error) {
    // A superseded start must not clear the flag of the newer operation, so isStarting_ is touched
    // only while this one is current. It is cleared before the promise finishes, so code waiting
    // on the future already sees the start as over.
    if (RecordingVM* vm = current()) {
        vm->isStarting_ = false;
    }
    if (error) {
        // Storing the exception does not finish the future by itself, so finish() follows in both
        // cases.
        promise_.setException(error);
    }
    promise_.finish();
}

}  // namespace quillorbit
