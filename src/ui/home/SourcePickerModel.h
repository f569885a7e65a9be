#pragma once

#include "platform/audio/MicrophoneLevelMonitor.h"
#include "platform/capture/CameraPreviewSession.h"
#include "recording/RecordingVM.h"
#include "ui/home/SetupTexts.h"
#include "ui/home/SourcePickerServices.h"

#include <QFuture>
#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace quillorbit {

// The state and operations of the recording setup sheet. It writes the recording controller's
// choices directly and starts the recording through it. Every access probe and display listing
// runs off the main thread; results come back to the main thread and are dropped when the
// model is gone. Main thread only.
class SourcePickerModel : public QObject {
    Q_OBJECT

  public:
    SourcePickerModel(RecordingVM& recordingVM, SourcePickerServices services,
                      QObject* parent = nullptr);
    ~SourcePickerModel() override;

    RecordingVM& recordingVM() const { return vm_; }
    const SourcePickerServices& services() const { return services_; }
    MicrophoneLevelMonitor& levelMonitor() const { return *levelMonitor_; }
    CameraPreviewSession& cameraPreview() const { return *cameraPreview_; }

    bool hasPermission() const { return hasPermission_; }
    bool isStarting() const { return isStarting_; }
    const std::optional<QString>& startError() const { return startError_; }
    QUuid displayPreviewRefreshID() const { return displayPreviewRefreshID_; }
    AccessStatus cameraAuthorization() const { return cameraAuthorization_; }
    AccessStatus microphoneAuthorization() const { return microphoneAuthorization_; }
    bool inputMonitoringAuthorized() const { return inputMonitoringAuthorized_; }
    bool accessibilityAuthorized() const { return accessibilityAuthorized_; }
    SetupState setupState() const;
    // The message line: the start error, else the controller's message.
    std::optional<QString> message() const;
    bool canStart() const { return vm_.selectedDisplay().has_value() && !isStarting_; }

    // The sheet came on screen, or the application became active again: read every access
    // and list the displays.
    void appeared();
    // The sheet left the screen: the live previews stop.
    void disappeared();

    void checkPermission();
    void refreshDeviceAuthorization();
    void readInputFlags();
    void startRecording();
    // Runs after the access preparation and before the controller is asked to start: clears
    // the screen for the recording's first frame. A failure ends the start with its message.
    void setScreenHandOver(std::function<QFuture<void>()> handOver) {
        screenHandOver_ = std::move(handOver);
    }
    // Closes the sheet. A start under way is abandoned: when the controller has not been asked
    // yet, no capture begins; otherwise the capture is stopped as soon as it runs and its files
    // are removed.
    void cancel();

    // The layer switches: on asks for the access at once, off reads access again.
    void setMicrophoneLayer(bool on);
    void setWebcamLayer(bool on);
    void requestMicrophonePermission();
    void requestCameraPermission();
    void requestKeyboardCapturePermission(bool openSettingsOnFailure);
    void requestAccessibilityPermission(bool openSettingsOnFailure);
    void openInputMonitoringSettings();
    // The camera section's button: asks again, or opens the camera settings.
    void cameraAccessButton();
    void openScreenRecordingSettings();

    void selectDisplay(const DisplayInfo& display);
    void refreshDisplays();
    void refreshScreenPreview();

  signals:
    // Any of the sheet's own state changed.
    void changed();
    // The sheet should close.
    void dismissRequested();
    // No settings application opened; `explanation` says what to do instead.
    void settingsUnavailable(const QString& explanation);
    // A start attempt ended (succeeded or not) while the sheet was still waiting for it.
    void startEnded(bool succeeded);

  private:
    struct StartAccess;
    void applyListing(const QList<DisplayInfo>& displays);
    void listingFailed();
    void prepareAndStart(const StartAccess& access);
    void startController();
    void finishStart(bool succeeded);
    void updateMicrophoneMonitor();
    void updateCameraPreview();
    // Input monitoring or accessibility: probes again and explains a refusal.
    void requestInputAccess(bool accessibility, bool openSettingsOnFailure);
    void setStartError(std::optional<QString> message);
    bool hasUsage(PrivacyPermission permission) const;
    // Opens a settings pane; reads access again later when it opened, else explains.
    bool openPane(const QString& anchor, void (SourcePickerModel::*recheck)());
    void emitChanged() { emit changed(); }

    RecordingVM& vm_;
    SourcePickerServices services_;
    std::shared_ptr<MicrophoneLevelMonitor> levelMonitor_;
    std::shared_ptr<CameraPreviewSession> cameraPreview_;

    bool hasPermission_ = false;
    bool isStarting_ = false;
    bool cancelled_ = false;
    bool visible_ = false;
    std::optional<QString> startError_;
    std::optional<QFuture<void>> startFuture_;  // the controller's start, once asked
    std::function<QFuture<void>()> screenHandOver_;
    QUuid displayPreviewRefreshID_ = QUuid::createUuid();
    AccessStatus cameraAuthorization_ = AccessStatus::notDetermined;
    AccessStatus microphoneAuthorization_ = AccessStatus::notDetermined;
    bool inputMonitoringAuthorized_ = false;
    bool accessibilityAuthorized_ = false;
};

}  // namespace quillorbit
