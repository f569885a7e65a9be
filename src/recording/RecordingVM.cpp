/*
 * Holds the choices for a screen recording as observable state and carries the recording from
 * start through pause to its end. startRecording() checks the preconditions and hands over to
 * RecordingStart; stopRecording() and discardRecording() meet in endRecording(), which passes the
 * session to RecordingStop. The flags for starting, recording and stopping, together with
 * session_, decide which of these calls may act. A stop or an abandon that comes during a start
 * waits for that start to finish. Device lists are read in the background, and only the newest
 * refresh may publish them.
 */
#include "recording/RecordingVM.h"

#include "model/JsonReader.h"
#include "platform/base/FutureSupport.h"
#include "platform/base/SteadyClock.h"
#include "recording/RecordingStart.h"
#include "recording/RecordingStop.h"

#include <QFileInfo>

#include <algorithm>

namespace quillorbit {

namespace {

using VMCase = RecordingVMError::Case;

// A new case needs a row here and in the message table below, since the error's constructor looks
// the same case up in both.
constexpr EnumName<VMCase> kRecordingCases[] = {
    {VMCase::noDisplaySelected, "noDisplaySelected"},
    {VMCase::alreadyRecording, "alreadyRecording"},
};

constexpr EnumName<VMCase> kRecordingMessages[] = {
    {VMCase::noDisplaySelected, "Choose a display before starting the recording."},
    {VMCase::alreadyRecording, "A recording is already in progress."},
};

// Brings both lists back from the background as one result, so one generation check decides on the
// two together.
struct DeviceLists {
    QList<MediaDeviceOption> microphones;
    QList<MediaDeviceOption> cameras;
};

}  // namespace

RecordingVMError::RecordingVMError(Case c)
    : Error(enumName<Case>(kRecordingCases, c), enumName<Case>(kRecordingMessages, c)), case_(c) {}

RecordingVM::RecordingVM(RecordingServices services, bool microphoneAuthorized, QObject* parent)
    : QObject(parent), services_(std::move(services)), capturesMic_(microphoneAuthorized) {
    timer_.setInterval(1000);
    // The duration is a count of ticks, not a measured time. Pausing stops the timer and resuming
    // begins a whole interval, so the part of a second before a pause adds nothing.
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (!isPaused_) {
            publish(recordingDuration_, recordingDuration_ + 1,
                    &RecordingVM::recordingDurationChanged);
        }
    });
    (void)refreshMediaDevices();
}

RecordingVM::~RecordingVM() = default;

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
void RecordingVM::setSpeakerNotes(const QString& notes) {
    publish(speakerNotes_, notes, &RecordingVM::speakerNotesChanged);
}

// Documents compare by identity alone, so a new version of the same project is always
// published.
void RecordingVM::setFinishedProject(const RecordingProject& project) {
    finishedProject_ = project;
    emit finishedProjectChanged();
}

RecordingStartSettings RecordingVM::startSettings() const {
    RecordingStartSettings settings;
    // The crop wins over the display, and the display over the fixed size: with no crop, a 2560 by
    // 1440 display gives (0, 0, 2560, 1440). cropRect is also passed on by itself below, so a
    // chosen crop can be told from a whole display.
    if (cropRect_) {
        settings.sourceRect = *cropRect_;
    } else if (selectedDisplay_) {
        settings.sourceRect = Rect(0, 0, selectedDisplay_->width(), selectedDisplay_->height());
    } else {
        settings.sourceRect = Rect(0, 0, 1920, 1080);
    }
    settings.displayID = selectedDisplay_ ? selectedDisplay_->displayID : 0;
    settings.cropRect = cropRect_;
    settings.speakerNotes = RecordingStartSettings::keptNotes(speakerNotes_);
    settings.hideDesktopIcons = hideDesktopIcons_;
    return settings;
}

void RecordingVM::setStopReport(std::optional<RecordingStopReport> report) {
    publish(stopReport_, std::move(report), &RecordingVM::stopReportChanged);
}

void RecordingVM::clearFinishedProject() {
    if (!finishedProject_) {
        return;
    }
    finishedProject_.reset();
    emit finishedProjectChanged();
}

// The old report goes first, so slots of isRecordingChanged no longer find it. They still see the
// previous isPaused_, which is published last.
void RecordingVM::setRecordingState(bool recording, bool paused) {
    // What the last stop had to say is of no use once the next recording runs.
    if (recording) {
        setStopReport(std::nullopt);
    }
    publish(isRecording_, recording, &RecordingVM::isRecordingChanged);
    publish(isPaused_, paused, &RecordingVM::isPausedChanged);
}

void RecordingVM::setStopping(bool stopping) {
    publish(isStopping_, stopping, &RecordingVM::isStoppingChanged);
}

// Each tick adds one whatever the interval: at 10 ms the duration grows by 100 in a real second.
void RecordingVM::setDurationTickInterval(int milliseconds) {
    timer_.setInterval(milliseconds);
}

void RecordingVM::startDurationTimer() {
    timer_.start();
}

// ---- Devices -------------------------------------------------------------------------------

QFuture<void> RecordingVM::refreshMediaDevices() {
    // Refreshes may finish in another order than they began. If the second returns before the
    // first, the first finds generation 1 against a counter of 2 and its older lists are dropped.
    const quint64 generation = ++deviceListGeneration_;
    // Taken out of the member here so that the background work captures no `this`.
    auto environment = services_.environment;
    // QPromise can only be moved; the shared pointer lets a copyable callback hold it.
    auto listed = std::make_shared<QPromise<void>>();
    listed->start();
    whenFinished(
        this, runInBackground([environment] {
            return DeviceLists{environment->microphoneOptions(), environment->cameraOptions()};
        }),
        [this, generation, listed](QFuture<DeviceLists> f) {
            // A later refresh has the newer lists.
            if (generation == deviceListGeneration_ && !failureOf(f) && f.resultCount() > 0) {
                DeviceLists lists = f.result();
                publishDeviceLists(std::move(lists.microphones), std::move(lists.cameras));
            }
            // Reached for a failed or outdated listing too: the future says that the refresh is
            // over, not that the lists changed.
            listed->finish();
        });
    return listed->future();
}

// The lists are stored before the selections are checked, because listedSelection() is given the
// stored lists. A selected device that has gone falls back to "default", and its return does not
// select it again.
void RecordingVM::publishDeviceLists(QList<MediaDeviceOption> microphones,
                                     QList<MediaDeviceOption> cameras) {
    publish(microphoneDevices_, std::move(microphones), &RecordingVM::microphoneDevicesChanged);
    publish(cameraDevices_, std::move(cameras), &RecordingVM::cameraDevicesChanged);
    setSelectedMicrophoneID(listedSelection(microphoneDevices_, selectedMicrophoneID_));
    setSelectedCameraID(listedSelection(cameraDevices_, selectedCameraID_));
}

QString RecordingVM::listedSelection(const QList<MediaDeviceOption>& options, const QString& id) {
    const bool listed = std::any_of(options.begin(), options.end(),
                                    [&](const MediaDeviceOption& o) { return o.id == id; });
    return listed ? id : QStringLiteral("default");
}

// The fallback name also serves while the list is empty, as before the first refresh has
// delivered.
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

// Gives the path back only if something exists there now; a directory passes as well, a link whose
// target is gone does not.
std::optional<QString> RecordingVM::existingRecordedMediaPath(const std::optional<QString>& path) {
    if (!path || path->isEmpty() || !QFileInfo::exists(*path)) {
        return std::nullopt;
    }
    return path;
}

// ---- Start, pause, stop --------------------------------------------------------------------

QFuture<void> RecordingVM::startRecording() {
    setLastErrorMessage(std::nullopt);
    // The capture engine is tested beside isRecording_ because an engine can be up without a
    // recording having been announced.
    if (isRecording_ || session_.captureEngine || isStarting_ || isStopping_) {
        const RecordingVMError error(RecordingVMError::Case::alreadyRecording);
        setLastErrorMessage(error.userMessage());
        return failedFuture<void>(std::make_exception_ptr(error));
    }
    if (!services_.environment->hasUsageDescription(PrivacyPermission::screenCapture)) {
        return failedFuture<void>(std::make_exception_ptr(
            MissingPrivacyUsageDescriptionError(PrivacyPermission::screenCapture)));
    }
    if (!selectedDisplay_) {
        const RecordingVMError error(RecordingVMError::Case::noDisplaySelected);
        setLastErrorMessage(error.userMessage());
        return failedFuture<void>(std::make_exception_ptr(error));
    }
    // Set before begin(), so a call that comes back in while it runs finds a start under way.
    // endRecording() raises the same counter, so the number given to this start stops matching
    // once the recording is ended.
    isStarting_ = true;
    startAbandoned_ = false;
    startFuture_ = RecordingStart::begin(*this, ++generation_);
    return startFuture_;
}

// Only a recording that is announced pauses: the start sets the pause state as it announces
// the recording, and starts each later track in the state the controller has then.
void RecordingVM::togglePause() {
    if (!isRecording_) {
        return;
    }
    // Flipped before the branch, which therefore reads the new state: true means that the tracks
    // have to pause now.
    publish(isPaused_, !isPaused_, &RecordingVM::isPausedChanged);
    if (isPaused_) {
        timer_.stop();
        pauseTracks();
    } else {
        resumeTracks();
        startDurationTimer();
    }
}

// The tracks of timed samples are cut at one moment of the capture clock, so they stay in step
// whatever each still has on its way.
void RecordingVM::pauseTracks() {
    // Read once and shared: a reading for each call would put every track's mark a little later
    // than the one before. The cursor tracker and keyboard monitor take no time and are simply
    // told in the same pass.
    const qint64 at = steadyNanoseconds();
    session_.pausedAtNs = at;
    if (session_.captureEngine) {
        session_.captureEngine->pause(at);
    }
    services_.cursorTracker->pause();
    services_.keyboardMonitor->pause();
    services_.microphone->pause(at);
    services_.webcam->pause(at);
}

// Mirrors pauseTracks() with one new reading. Paused at 5 s and resumed at 8 s, every track given
// times gets the same two marks, 3 s apart.
void RecordingVM::resumeTracks() {
    const qint64 at = steadyNanoseconds();
    session_.pausedAtNs.reset();
    if (session_.captureEngine) {
        session_.captureEngine->resume(at);
    }
    services_.cursorTracker->resume();
    services_.keyboardMonitor->resume();
    services_.microphone->resume(at);
    services_.webcam->resume(at);
}

void RecordingVM::forgetKeyPress(quint32 nativeKeycode, quint64 time) {
    services_.keyboardMonitor->forgetKeyPress(nativeKeycode, time);
}

QFuture<void> RecordingVM::stopRecording() {
    if (isStarting_) {
        // The stop waits for the start, so nothing the start still brings up is left running.
        if (!heldStopFuture_.isValid() || heldStopFuture_.isFinished()) {
            auto held = std::make_shared<QPromise<void>>();
            held->start();
            heldStopFuture_ = held->future();
            // isStarting_ must be false by the time startFuture_ finishes. Otherwise the inner
            // stopRecording() would return heldStopFuture_ itself, which would then wait for its
            // own end. How the start went is ignored here; only a failure of the stop is passed
            // on.
            whenFinished(this, startFuture_, [this, held](QFuture<void>) {
                whenFinished(this, stopRecording(), [held](QFuture<void> stopped) {
                    if (const std::exception_ptr error = failureOf(stopped)) {
                        // Has to come before finish(), after which a promise takes no exception.
                        held->setException(error);
                    }
                    held->finish();
                });
            });
        }
        return heldStopFuture_;
    }
    // A stop already running gives a ready future, not that stop's own; stopBeforeQuit() is the
    // call that waits for it.
    if (isStopping_ || (!isRecording_ && !session_.captureEngine)) {
        return readyFuture();
    }
    return endRecording(RecordingStop::Ending::save);
}

// Like a stop during a start, but what came up is discarded. On this waiting path the future
// finishes without an error even if the start or the discard failed.
QFuture<void> RecordingVM::abandonStart() {
    if (!isStarting_) {
        return discardRecording();
    }
    startAbandoned_ = true;
    auto discarded = std::make_shared<QPromise<void>>();
    discarded->start();
    whenFinished(this, startFuture_, [this, discarded](QFuture<void>) {
        startAbandoned_ = false;
        whenFinished(this, discardRecording(), [discarded](QFuture<void>) { discarded->finish(); });
    });
    return discarded->future();
}

QFuture<void> RecordingVM::discardRecording() {
    // Unlike stopRecording(), a project directory alone is enough to act on, so a start that got
    // no further than that can still be discarded.
    if (isStopping_ || (!isRecording_ && !session_.captureEngine && !session_.projectDir)) {
        return readyFuture();
    }
    return endRecording(RecordingStop::Ending::discard);
}

QFuture<void> RecordingVM::endRecording(RecordingStop::Ending ending) {
    ++generation_;
    // Raised before isRecording_ falls, so a slot run by either signal still finds
    // startRecording() refusing.
    setStopping(true);
    timer_.stop();
    // The tracks are stopped one after the other; paused together first, they all end at that
    // moment, which each is told as it stops.
    if (isRecording_ && !isPaused_) {
        // When already paused, the earlier mark stands: paused at 10 s and stopped at 14 s,
        // session_.pausedAtNs stays at 10 s. This must precede the exchange below, which empties
        // session_.
        pauseTracks();
    }
    setRecordingState(false, false);
    // The stop takes over the whole session and an empty one is left behind, so from here on
    // isStopping_ alone keeps a new start out.
    stopFuture_ = RecordingStop::begin(*this, std::exchange(session_, RecordingSession()), ending);
    return stopFuture_;
}

// Joins a running stop whether it saves or discards; otherwise it saves, waiting first for a start
// under way.
QFuture<void> RecordingVM::stopBeforeQuit() {
    if (isStopping_) {
        return stopFuture_;
    }
    return stopRecording();
}

}  // namespace quillorbit
