#pragma once

#include "model/Geometry.h"
#include "model/RecordingProject.h"
#include "model/RecordingStartSettings.h"
#include "platform/base/Error.h"
#include "recording/RecordingServices.h"
#include "recording/RecordingSession.h"
#include "recording/RecordingStop.h"
#include "recording/RecordingStopReport.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QTimer>
#include <QUuid>

#include <memory>
#include <optional>
#include <utility>

namespace quillorbit {

// Errors of the recording controller itself.
class RecordingVMError : public Error {
  public:
    enum class Case { noDisplaySelected, alreadyRecording };
    explicit RecordingVMError(Case c);
    Case errorCase() const { return case_; }

  private:
    Case case_;
};

// The recording controller: holds every recording choice, starts, pauses, resumes and stops
// one recording across all recorders, saves the finished project and makes its captions
// afterwards. Lives on the main thread; every property and operation belongs to it, and every
// published change happens there. Device I/O and file writes run as background work of the
// start (RecordingStart), the stop (RecordingStop) and the captions (CaptionStep), whose
// results come back to the main thread. The services it drives are injected and owned for its
// whole life; only the screen recording is made anew for each start.
class RecordingVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    Q_PROPERTY(double recordingDuration READ recordingDuration NOTIFY recordingDurationChanged)
    Q_PROPERTY(bool capturesMic READ capturesMic WRITE setCapturesMic NOTIFY capturesMicChanged)
    Q_PROPERTY(bool capturesSystemAudio READ capturesSystemAudio WRITE setCapturesSystemAudio NOTIFY
                   capturesSystemAudioChanged)
    Q_PROPERTY(bool capturesWebcam READ capturesWebcam WRITE setCapturesWebcam NOTIFY
                   capturesWebcamChanged)
    Q_PROPERTY(bool generatesSubtitles READ generatesSubtitles WRITE setGeneratesSubtitles NOTIFY
                   generatesSubtitlesChanged)
    Q_PROPERTY(QString selectedMicrophoneID READ selectedMicrophoneID WRITE setSelectedMicrophoneID
                   NOTIFY selectedMicrophoneIDChanged)
    Q_PROPERTY(QString selectedCameraID READ selectedCameraID WRITE setSelectedCameraID NOTIFY
                   selectedCameraIDChanged)
    Q_PROPERTY(bool hideDesktopIcons READ hideDesktopIcons WRITE setHideDesktopIcons NOTIFY
                   hideDesktopIconsChanged)
    Q_PROPERTY(bool isStopping READ isStopping NOTIFY isStoppingChanged)
    Q_PROPERTY(
        QString speakerNotes READ speakerNotes WRITE setSpeakerNotes NOTIFY speakerNotesChanged)

  public:
    // `microphoneAuthorized`: whether microphone access is already granted, which makes the
    // microphone switch start on.
    RecordingVM(RecordingServices services, bool microphoneAuthorized, QObject* parent = nullptr);
    ~RecordingVM() override;

    bool isRecording() const { return isRecording_; }
    bool isPaused() const { return isPaused_; }
    double recordingDuration() const { return recordingDuration_; }
    const std::optional<DisplayInfo>& selectedDisplay() const { return selectedDisplay_; }
    void setSelectedDisplay(std::optional<DisplayInfo> display);
    const QList<DisplayInfo>& displays() const { return displays_; }
    void setDisplays(QList<DisplayInfo> displays);
    bool capturesMic() const { return capturesMic_; }
    void setCapturesMic(bool on);
    bool capturesSystemAudio() const { return capturesSystemAudio_; }
    void setCapturesSystemAudio(bool on);
    bool capturesWebcam() const { return capturesWebcam_; }
    void setCapturesWebcam(bool on);
    bool generatesSubtitles() const { return generatesSubtitles_; }
    void setGeneratesSubtitles(bool on);
    const QList<MediaDeviceOption>& microphoneDevices() const { return microphoneDevices_; }
    const QList<MediaDeviceOption>& cameraDevices() const { return cameraDevices_; }
    QString selectedMicrophoneID() const { return selectedMicrophoneID_; }
    void setSelectedMicrophoneID(const QString& id);
    QString selectedCameraID() const { return selectedCameraID_; }
    void setSelectedCameraID(const QString& id);
    const std::optional<Rect>& cropRect() const { return cropRect_; }
    void setCropRect(std::optional<Rect> rect);
    bool hideDesktopIcons() const { return hideDesktopIcons_; }
    void setHideDesktopIcons(bool on);
    const std::optional<QString>& lastErrorMessage() const { return lastErrorMessage_; }
    void setLastErrorMessage(std::optional<QString> message);
    bool isStopping() const { return isStopping_; }
    QString speakerNotes() const { return speakerNotes_; }
    void setSpeakerNotes(const QString& notes);
    // What the last stop has to tell the user (problems of its recorders, what became of the
    // speaker notes, a project that could not be saved and where the recording is kept), or
    // nothing when it went well. Published once the stop is done, before its project; it
    // stands until the next recording starts. The one source the views show it from.
    const std::optional<RecordingStopReport>& stopReport() const { return stopReport_; }
    const std::optional<RecordingProject>& finishedProject() const { return finishedProject_; }
    // The home screen is done with the finished project (its editor closed, or it was
    // deleted); captions still being made for it no longer publish it again.
    void clearFinishedProject();

    // Re-reads both device lists off the main thread; once they are back they are published
    // and a selection whose device is gone becomes "default". The future finishes then. The
    // controller lists the devices once at creation the same way.
    QFuture<void> refreshMediaDevices();
    QString selectedMicrophoneName() const;
    QString selectedCameraName() const;

    // Starts a recording. The future finishes once the display capture and every side track
    // that could start are running, or fails with RecordingVMError,
    // MissingPrivacyUsageDescriptionError, a folder error or the display capture's error.
    QFuture<void> startRecording();
    // Stops the recording, saves its project and publishes it in `finishedProject`; fails only
    // with the display capture's stop error (after the controller is reset). Every track ends
    // at the moment the stop begins. A stop while a
    // start is under way waits for that start and then stops what it started. Problems of
    // the tracks (sound left out, a stream that ended early, a file that could not be written)
    // and of the save are published in `stopReport` and, one a line, in `lastErrorMessage`.
    QFuture<void> stopRecording();
    // Pauses or resumes every track; nothing happens unless `isRecording` (so not while a
    // start is still bringing up the display capture). A track that starts while the
    // recording is paused starts paused.
    void togglePause();
    // A key press this application took as its own command (a shortcut), named by its native
    // key code and the window system's time, is no key event of the recording.
    void forgetKeyPress(quint32 nativeKeycode, quint64 time);
    // For quitting: stops a recording that is starting or running and saves its project, so no
    // recording is lost; finishes at once when there is none.
    QFuture<void> stopBeforeQuit();
    // The user gave up the recording being started: the start brings up nothing more, and
    // once it is done whatever it did bring up is stopped and removed with its media folder.
    // No project is published, no document written and no captions made. A recording whose
    // start has just finished is removed the same way; one that is stopping is left alone.
    // The future finishes once the files are gone.
    QFuture<void> abandonStart();

    // The path when a file exists there, else nothing.
    static std::optional<QString> existingRecordedMediaPath(const std::optional<QString>& path);

    // The duration counter's tick; one second unless a test shortens it.
    void setDurationTickInterval(int milliseconds);

  signals:
    void isRecordingChanged();
    void isPausedChanged();
    void recordingDurationChanged();
    void selectedDisplayChanged();
    void displaysChanged();
    void capturesMicChanged();
    void capturesSystemAudioChanged();
    void capturesWebcamChanged();
    void generatesSubtitlesChanged();
    void microphoneDevicesChanged();
    void cameraDevicesChanged();
    void selectedMicrophoneIDChanged();
    void selectedCameraIDChanged();
    void cropRectChanged();
    void hideDesktopIconsChanged();
    void lastErrorMessageChanged();
    void stopReportChanged();
    void isStoppingChanged();
    void speakerNotesChanged();
    void finishedProjectChanged();

  private:
    // The start, the stop and the captions are sequences of steps on this controller's
    // state, each in a class of its own.
    friend class RecordingStart;
    friend class RecordingStop;
    friend class CaptionStep;

    // Sets `field` and emits `changed` when the value is new. Defined here: the step classes
    // publish through it too.
    template <class T>
    void publish(T& field, T value, void (RecordingVM::*changed)()) {
        if (field == value) {
            return;
        }
        field = std::move(value);
        emit(this->*changed)();
    }
    void publishDeviceLists(QList<MediaDeviceOption> microphones, QList<MediaDeviceOption> cameras);
    // `id` while `options` list it, else "default".
    static QString listedSelection(const QList<MediaDeviceOption>& options, const QString& id);
    void setFinishedProject(const RecordingProject& project);
    void setStopReport(std::optional<RecordingStopReport> report);
    // The recording choices a project keeps, as they are now.
    RecordingStartSettings startSettings() const;
    void setRecordingState(bool recording, bool paused);
    void setStopping(bool stopping);
    void startDurationTimer();
    // Every track stops taking samples (those not running ignore it).
    void pauseTracks();
    // Every track takes samples again (those not running ignore it).
    void resumeTracks();
    // Stops the recording in progress (or removes the media folder of a start that ended
    // before its capture ran) without building a project.
    QFuture<void> discardRecording();
    // The stop, after its guards: the recorders end, then the project is saved or the files
    // removed.
    QFuture<void> endRecording(RecordingStop::Ending ending);

    RecordingServices services_;

    bool isRecording_ = false;
    bool isPaused_ = false;
    double recordingDuration_ = 0;
    std::optional<DisplayInfo> selectedDisplay_;
    QList<DisplayInfo> displays_;
    bool capturesMic_ = false;
    bool capturesSystemAudio_ = true;
    bool capturesWebcam_ = false;
    bool generatesSubtitles_ = true;
    QList<MediaDeviceOption> microphoneDevices_;
    QList<MediaDeviceOption> cameraDevices_;
    QString selectedMicrophoneID_ = QStringLiteral("default");
    QString selectedCameraID_ = QStringLiteral("default");
    std::optional<Rect> cropRect_;
    bool hideDesktopIcons_ = false;
    std::optional<QString> lastErrorMessage_;
    bool isStopping_ = false;
    QString speakerNotes_;

    bool isStarting_ = false;
    // The start under way was abandoned: its remaining steps bring nothing up.
    bool startAbandoned_ = false;
    // Counts starts and stops; a step of a start or stop that is no longer the latest is
    // dropped.
    quint64 generation_ = 0;
    quint64 deviceListGeneration_ = 0;
    RecordingSession session_;
    QTimer timer_;
    QFuture<void> startFuture_;
    QFuture<void> stopFuture_;
    // A stop asked for while a start is under way; it runs once the start is done.
    QFuture<void> heldStopFuture_;

    std::optional<RecordingStopReport> stopReport_;
    std::optional<RecordingProject> finishedProject_;
};

}  // namespace quillorbit
