/*
 * Probes permissions, lists displays, runs the microphone meter and camera preview, and carries a
 * recording start through to its end. Probes go through runInBackground: the work uses copies of
 * the services, and the result callback writes the member flags and announces them with
 * emitChanged. Meter and preview each depend on four facts (layer on, access authorized, not
 * starting, visible), so a change to one of these has to be followed by the update functions. A
 * start passes through startRecording, prepareAndStart, startController and finishStart, with
 * cancelled_ checked along the way.
 */
#include "ui/home/SourcePickerModel.h"

#include "ui/common/FutureCallbacks.h"
#include "ui/home/AccessMessages.h"

#include <QGuiApplication>
#include <QTimer>

namespace quillorbit {

namespace {

// A set displays value means the listing worked, even when the list is empty; a failure leaves it
// nullopt and puts its text in error.
struct Listing {
    std::optional<QList<DisplayInfo>> displays;
    QString error;
};

// Turns exceptions into a Listing, so a failure reaches the result callback as a value. An Error
// gives its user message and a std::exception its what() text; other thrown types pass through.
Listing listWith(const std::function<QList<DisplayInfo>()>& list) {
    try {
        return {list(), {}};
    } catch (const Error& e) {
        return {std::nullopt, e.userMessage()};
    } catch (const std::exception& e) {
        return {std::nullopt, QString::fromUtf8(e.what())};
    }
}

struct ScreenCheck {
    Listing first;
    bool accessible = false;
    Listing second;
};

struct DeviceAccess {
    AccessStatus camera = AccessStatus::unknown;
    AccessStatus microphone = AccessStatus::unknown;
};

struct InputFlags {
    bool inputMonitoring = false;
    bool accessibility = false;
};

}  // namespace

// Access as read for one start. Each AfterRequest value equals the plain one unless that was
// notDetermined, in which case it holds a second probe; prepareAndStart passes both to atStart.
struct SourcePickerModel::StartAccess {
    AccessStatus microphone = AccessStatus::unknown;
    AccessStatus microphoneAfterRequest = AccessStatus::unknown;
    AccessStatus camera = AccessStatus::unknown;
    AccessStatus cameraAfterRequest = AccessStatus::unknown;
    InputFlags flags;
};

// The meter and the preview are made by factories in services_, so services_ has to be declared
// before them in the class: declaration order, not this list, sets the order of initialization.
// The connections re-evaluate both when the device or layer choice changes.
SourcePickerModel::SourcePickerModel(RecordingVM& recordingVM, SourcePickerServices services,
                                     QObject* parent)
    : QObject(parent),
      vm_(recordingVM),
      services_(std::move(services)),
      levelMonitor_(services_.makeLevelMonitor()),
      cameraPreview_(std::make_shared<CameraPreviewSession>(services_.makeCameraBackend())) {
    connect(&vm_, &RecordingVM::selectedMicrophoneIDChanged, this,
            &SourcePickerModel::updateMicrophoneMonitor);
    connect(&vm_, &RecordingVM::capturesMicChanged, this,
            &SourcePickerModel::updateMicrophoneMonitor);
    connect(&vm_, &RecordingVM::capturesWebcamChanged, this,
            &SourcePickerModel::updateCameraPreview);
    connect(&vm_, &RecordingVM::selectedCameraIDChanged, this,
            &SourcePickerModel::updateCameraPreview);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    // Permissions may have changed in the system settings while another
                    // application was active, so coming back repeats the probes, but only with the
                    // sheet showing.
                    if (state == Qt::ApplicationActive && visible_) {
                        appeared();
                    }
                });
    }
}

// The preview session is shared with the background work of startRecording and can outlive this
// object, so it is switched off explicitly.
SourcePickerModel::~SourcePickerModel() {
    levelMonitor_->stop();
    cameraPreview_->setRunning(false, std::nullopt);
}

SetupState SourcePickerModel::setupState() const {
    SetupState state;
    state.selectedDisplay = vm_.selectedDisplay();
    state.capturesSystemAudio = vm_.capturesSystemAudio();
    state.capturesMic = vm_.capturesMic();
    state.capturesWebcam = vm_.capturesWebcam();
    state.microphoneAuthorization = microphoneAuthorization_;
    state.cameraAuthorization = cameraAuthorization_;
    state.inputMonitoringAuthorized = inputMonitoringAuthorized_;
    state.accessibilityAuthorized = accessibilityAuthorized_;
    state.selectedMicrophoneName = vm_.selectedMicrophoneName();
    state.selectedCameraName = vm_.selectedCameraName();
    return state;
}

std::optional<QString> SourcePickerModel::message() const {
    return SetupTexts::messageLine(startError_, vm_.lastErrorMessage());
}

bool SourcePickerModel::hasUsage(PrivacyPermission permission) const {
    return PrivacyPermissions::hasUsageDescription(permission, services_.info);
}

void SourcePickerModel::setStartError(std::optional<QString> message) {
    startError_ = std::move(message);
    emitChanged();
}

// ---- Appearance ----------------------------------------------------------------------------

void SourcePickerModel::appeared() {
    // Set first, because the device callback goes through the update functions, which keep the
    // meter and preview off while this is false.
    visible_ = true;
    refreshDeviceAuthorization();
    checkPermission();
    readInputFlags();
}

void SourcePickerModel::disappeared() {
    // Cleared first, so the two updates below can only stop the meter and the preview.
    visible_ = false;
    updateMicrophoneMonitor();
    updateCameraPreview();
}

// ---- Screen-recording gate -----------------------------------------------------------------

void SourcePickerModel::checkPermission() {
    // Clears the message of an earlier attempt at once. Unless the usage check fails,
    // hasPermission_ keeps its old value until the background result is in.
    setStartError(std::nullopt);
    if (!hasUsage(PrivacyPermission::screenCapture)) {
        hasPermission_ = false;
        setStartError(AccessMessages::missingUsage(PrivacyPermission::screenCapture));
        return;
    }
    runInBackground(
        this,
        [list = services_.listDisplays, access = services_.access] {
            ScreenCheck check;
            check.first = listWith(list);
            if (!check.first.displays) {
                // Asking for access changes nothing on X11: the probe answers for both.
                check.accessible = access->screenRecording();
                // A failed listing with access granted is tried once more; if that fails too, the
                // second error is the one reported.
                if (check.accessible) {
                    check.second = listWith(list);
                }
            }
            return check;
        },
        [this](const ScreenCheck& check) {
            if (check.first.displays) {
                applyListing(*check.first.displays);
                return;
            }
            hasPermission_ = false;
            if (!check.accessible) {
                setStartError(AccessMessages::screenStillDisabled());
            } else if (check.second.displays) {
                applyListing(*check.second.displays);
            } else {
                setStartError(AccessMessages::screenListingFailed(check.second.error));
            }
        });
}

// Takes a successful listing, which may be empty. The selection stays when its displayID is still
// listed; otherwise the first display is chosen. With A selected and B, C listed, B becomes the
// selection; an empty list clears it and sets the no-displays message.
void SourcePickerModel::applyListing(const QList<DisplayInfo>& displays) {
    vm_.setDisplays(displays);
    const auto& selected = vm_.selectedDisplay();
    const bool kept =
        selected && std::any_of(displays.begin(), displays.end(), [&](const DisplayInfo& d) {
            return d.displayID == selected->displayID;
        });
    if (!kept) {
        vm_.setSelectedDisplay(displays.isEmpty() ? std::nullopt : std::optional(displays.first()));
    }
    vm_.setLastErrorMessage(displays.isEmpty() ? std::optional(AccessMessages::noDisplays())
                                               : std::nullopt);
    hasPermission_ = true;
    // A new id marks the preview as due for renewal even if the same display stays selected.
    displayPreviewRefreshID_ = QUuid::createUuid();
    emitChanged();
}

// ---- Device access -------------------------------------------------------------------------

void SourcePickerModel::refreshDeviceAuthorization() {
    runInBackground(
        this,
        [access = services_.access] {
            return DeviceAccess{access->camera(), access->microphone()};
        },
        [this](const DeviceAccess& a) {
            cameraAuthorization_ = a.camera;
            microphoneAuthorization_ = a.microphone;
            vm_.refreshMediaDevices();
            updateMicrophoneMonitor();
            updateCameraPreview();
            emitChanged();
        });
}

void SourcePickerModel::readInputFlags() {
    runInBackground(
        this,
        [access = services_.access] {
            return InputFlags{access->inputMonitoring(), access->accessibility()};
        },
        [this](const InputFlags& flags) {
            inputMonitoringAuthorized_ = flags.inputMonitoring;
            accessibilityAuthorized_ = flags.accessibility;
            emitChanged();
        });
}

void SourcePickerModel::updateMicrophoneMonitor() {
    if (vm_.capturesMic() && microphoneAuthorization_ == AccessStatus::authorized && !isStarting_ &&
        visible_) {
        // Also reached while the monitor is running: a changed microphone selection comes through
        // here and passes its new ID to start.
        levelMonitor_->start(vm_.selectedMicrophoneID());
    } else if (levelMonitor_->isRunning()) {
        levelMonitor_->stop();
    }
}

void SourcePickerModel::updateCameraPreview() {
    const bool running = vm_.capturesWebcam() && cameraAuthorization_ == AccessStatus::authorized &&
                         !isStarting_ && visible_;
    cameraPreview_->setRunning(running, vm_.selectedCameraID());
    emitChanged();
}

// The layer goes on before access is known; the request then switches it back off if access does
// not allow it.
void SourcePickerModel::setMicrophoneLayer(bool on) {
    vm_.setCapturesMic(on);
    if (on) {
        requestMicrophonePermission();
    } else {
        refreshDeviceAuthorization();
    }
}

void SourcePickerModel::setWebcamLayer(bool on) {
    vm_.setCapturesWebcam(on);
    if (on) {
        requestCameraPermission();
    } else {
        refreshDeviceAuthorization();
    }
}

// Completes a switch-on: probes access and lets whenSwitchedOn decide whether the layer may stay.
// If not, it is turned off again and the reason shown. A missing usage description turns it off
// without a probe.
void SourcePickerModel::requestMicrophonePermission() {
    if (!hasUsage(PrivacyPermission::microphone)) {
        vm_.setCapturesMic(false);
        setStartError(AccessMessages::missingUsage(PrivacyPermission::microphone));
        return;
    }
    runInBackground(
        this, [access = services_.access] { return access->microphone(); },
        [this](AccessStatus status) {
            microphoneAuthorization_ = status;
            vm_.refreshMediaDevices();
            const LayerDecision decision =
                AccessMessages::whenSwitchedOn(SetupDevice::microphone, true, status);
            if (!decision.layerOn) {
                vm_.setCapturesMic(false);
                setStartError(decision.message);
            }
            updateMicrophoneMonitor();
            emitChanged();
        });
}

void SourcePickerModel::requestCameraPermission() {
    if (!hasUsage(PrivacyPermission::camera)) {
        vm_.setCapturesWebcam(false);
        setStartError(AccessMessages::missingUsage(PrivacyPermission::camera));
        return;
    }
    runInBackground(
        this, [access = services_.access] { return access->camera(); },
        [this](AccessStatus status) {
            cameraAuthorization_ = status;
            vm_.refreshMediaDevices();
            const LayerDecision decision =
                AccessMessages::whenSwitchedOn(SetupDevice::camera, true, status);
            if (!decision.layerOn) {
                vm_.setCapturesWebcam(false);
                setStartError(decision.message);
            }
            updateCameraPreview();
        });
}

// Probes anew before choosing, since the stored status may be out of date. The choice matches
// SetupTexts::cameraSection: notDetermined asks for access, while another status opens the camera
// pane.
void SourcePickerModel::cameraAccessButton() {
    runInBackground(
        this, [access = services_.access] { return access->camera(); },
        [this](AccessStatus status) {
            cameraAuthorization_ = status;
            emitChanged();
            if (status == AccessStatus::notDetermined) {
                requestCameraPermission();
            } else {
                openPane(QStringLiteral("Privacy_Camera"),
                         &SourcePickerModel::refreshDeviceAuthorization);
            }
        });
}

// ---- Input monitoring and accessibility ----------------------------------------------------

void SourcePickerModel::requestKeyboardCapturePermission(bool openSettingsOnFailure) {
    requestInputAccess(false, openSettingsOnFailure);
}

void SourcePickerModel::requestAccessibilityPermission(bool openSettingsOnFailure) {
    requestInputAccess(true, openSettingsOnFailure);
}

// Serves both input permissions. A flag that is already true ends the call without a probe. One
// probe refreshes both flags, but only the requested one can raise the error: asking for input
// monitoring when just accessibility is granted shows the input monitoring message and, with
// openSettingsOnFailure, opens Privacy_ListenEvent.
void SourcePickerModel::requestInputAccess(bool accessibility, bool openSettingsOnFailure) {
    const PrivacyPermission permission =
        accessibility ? PrivacyPermission::accessibility : PrivacyPermission::inputMonitoring;
    bool& flag = accessibility ? accessibilityAuthorized_ : inputMonitoringAuthorized_;
    if (!hasUsage(permission)) {
        flag = false;
        setStartError(AccessMessages::missingUsage(permission));
        return;
    }
    if (flag) {
        return;
    }
    runInBackground(
        this,
        [access = services_.access] {
            return InputFlags{access->inputMonitoring(), access->accessibility()};
        },
        [this, accessibility, openSettingsOnFailure](const InputFlags& flags) {
            inputMonitoringAuthorized_ = flags.inputMonitoring;
            accessibilityAuthorized_ = flags.accessibility;
            if (!(accessibility ? flags.accessibility : flags.inputMonitoring)) {
                setStartError(accessibility ? AccessMessages::accessibilityStillDisabled()
                                            : AccessMessages::inputMonitoringStillDisabled());
                if (openSettingsOnFailure) {
                    openPane(accessibility ? QStringLiteral("Privacy_Accessibility")
                                           : QStringLiteral("Privacy_ListenEvent"),
                             &SourcePickerModel::readInputFlags);
                }
            }
            emitChanged();
        });
}

void SourcePickerModel::openInputMonitoringSettings() {
    openPane(QStringLiteral("Privacy_ListenEvent"), &SourcePickerModel::readInputFlags);
}

// Tries two pane names, the second only when the first does not open. openPane does not fit here,
// as it would emit settingsUnavailable after the first failure.
void SourcePickerModel::openScreenRecordingSettings() {
    const bool opened = services_.openSettingsPane(QStringLiteral("Privacy_ScreenCapture")) ||
                        services_.openSettingsPane(QStringLiteral("Privacy_ScreenRecording"));
    if (opened) {
        QTimer::singleShot(services_.recheckDelayMs, this, &SourcePickerModel::checkPermission);
    } else {
        emit settingsUnavailable(
            AccessMessages::remedyWithoutSettings(QStringLiteral("Privacy_ScreenCapture")));
    }
}

// Opens a settings pane and runs recheck once after recheckDelayMs. With this as the timer's
// context, the call is dropped if the model is destroyed first. When the pane does not open, no
// recheck is scheduled and the remedy text is emitted instead.
bool SourcePickerModel::openPane(const QString& anchor, void (SourcePickerModel::*recheck)()) {
    const bool opened = services_.openSettingsPane(anchor);
    if (opened) {
        QTimer::singleShot(services_.recheckDelayMs, this, recheck);
    } else {
        emit settingsUnavailable(AccessMessages::remedyWithoutSettings(anchor));
    }
    return opened;
}

// ---- Displays ------------------------------------------------------------------------------

void SourcePickerModel::selectDisplay(const DisplayInfo& display) {
    vm_.setSelectedDisplay(display);
    refreshScreenPreview();
}

void SourcePickerModel::refreshDisplays() {
    checkPermission();
    // The listing arrives later, so the preview is renewed right away and again by applyListing if
    // the listing succeeds.
    refreshScreenPreview();
}

void SourcePickerModel::refreshScreenPreview() {
    displayPreviewRefreshID_ = QUuid::createUuid();
    emitChanged();
}

// ---- Start and cancel ----------------------------------------------------------------------

void SourcePickerModel::startRecording() {
    if (isStarting_) {
        return;
    }
    // Set before the update calls below, which read it and therefore stop the meter and preview;
    // it also turns away a second start while this one runs.
    isStarting_ = true;
    cancelled_ = false;
    startFuture_.reset();
    // A camera node streams to one reader at a time: the preview lets go before the webcam
    // recorder opens it, and the level meter stops with it.
    updateMicrophoneMonitor();
    updateCameraPreview();
    setStartError(std::nullopt);
    runInBackground(
        this,
        [access = services_.access, camera = cameraPreview_] {
            // Waits for the preview to go idle; the shared pointer keeps the session alive
            // meanwhile. The controller is started only after this work has returned.
            camera->waitUntilIdle();
            StartAccess a;
            a.microphone = access->microphone();
            // Asking again is how a request looks here: the probe answers anew.
            a.microphoneAfterRequest =
                a.microphone == AccessStatus::notDetermined ? access->microphone() : a.microphone;
            a.camera = access->camera();
            a.cameraAfterRequest =
                a.camera == AccessStatus::notDetermined ? access->camera() : a.camera;
            a.flags = InputFlags{access->inputMonitoring(), access->accessibility()};
            return a;
        },
        [this](const StartAccess& a) { prepareAndStart(a); });
}

// Applies the probed access, then goes on to the hand-over or the controller. A layer that may not
// record is switched off and the start continues without it. startError_ holds one message, so a
// later one replaces an earlier: with microphone and camera both refused, the camera's message
// replaces the microphone's.
void SourcePickerModel::prepareAndStart(const StartAccess& a) {
    microphoneAuthorization_ = a.microphoneAfterRequest;
    cameraAuthorization_ = a.cameraAfterRequest;
    // No device refresh here: the controller's start lists the devices itself.
    if (vm_.capturesMic()) {
        const LayerDecision decision = AccessMessages::atStart(
            SetupDevice::microphone, hasUsage(PrivacyPermission::microphone), a.microphone,
            a.microphoneAfterRequest);
        if (!decision.layerOn) {
            vm_.setCapturesMic(false);
        }
        if (decision.message) {
            setStartError(decision.message);
        }
    }
    if (vm_.capturesWebcam()) {
        const LayerDecision decision =
            AccessMessages::atStart(SetupDevice::camera, hasUsage(PrivacyPermission::camera),
                                    a.camera, a.cameraAfterRequest);
        if (!decision.layerOn) {
            vm_.setCapturesWebcam(false);
        }
        if (decision.message) {
            setStartError(decision.message);
        }
    }
    // Missing input monitoring is reported but does not stop the start.
    if (!hasUsage(PrivacyPermission::inputMonitoring)) {
        inputMonitoringAuthorized_ = false;
        setStartError(AccessMessages::missingUsage(PrivacyPermission::inputMonitoring));
    } else if (!inputMonitoringAuthorized_) {
        inputMonitoringAuthorized_ = a.flags.inputMonitoring;
        accessibilityAuthorized_ = a.flags.accessibility;
        if (!a.flags.inputMonitoring) {
            setStartError(AccessMessages::inputMonitoringStillDisabled());
        }
    }
    emitChanged();
    // A cancel during the probing found no startFuture_ to abandon, so the start ends here before
    // the controller is called.
    if (cancelled_) {
        finishStart(false);
        return;
    }
    if (!screenHandOver_) {
        startController();
        return;
    }
    // The hand-over has to finish before the controller starts. A cancel may have come meanwhile,
    // so it is tested before a failure is shown.
    whenFinished(this, futureOf(screenHandOver_), [this](QFuture<void> handedOver) {
        if (cancelled_) {
            finishStart(false);
            return;
        }
        if (const QString failure = failureMessage(handedOver); !failure.isEmpty()) {
            setStartError(failure);
            finishStart(false);
            return;
        }
        startController();
    });
}

void SourcePickerModel::startController() {
    startFuture_ = vm_.startRecording();
    whenFinished(this, *startFuture_, [this](QFuture<void> f) {
        if (cancelled_) {
            return;  // the controller removes what the start brought up
        }
        const QString failure = failureMessage(f);
        if (failure.isEmpty()) {
            // Sent before finishStart: if it leads to disappeared(), visible_ is already false
            // when the refresh there runs, and the preview stays off.
            emit dismissRequested();
            finishStart(true);
        } else {
            setStartError(failure);
            finishStart(false);
        }
    });
}

// Clears isStarting_ first, so that the refresh can bring the meter and preview back if the sheet
// is still visible. startEnded goes out last, after the start's own state has been reset; false
// stands for a failure as well as a cancel.
void SourcePickerModel::finishStart(bool succeeded) {
    isStarting_ = false;
    startFuture_.reset();
    refreshDeviceAuthorization();
    emitChanged();
    emit startEnded(succeeded);
}

// Asks for dismissal whether or not a start is running. During a start it sets cancelled_, which
// the later steps check; abandonStart is called only once startController has stored a future. A
// repeated cancel does not abandon twice.
void SourcePickerModel::cancel() {
    if (isStarting_ && !cancelled_) {
        cancelled_ = true;
        if (startFuture_) {
            // The controller stops what the start brought up and removes its files; nothing
            // is published, so no editor opens on it.
            (void)vm_.abandonStart();
        }
    }
    emit dismissRequested();
}

}  // namespace quillorbit
