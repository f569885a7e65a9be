#pragma once

#include "model/RecordingProject.h"
#include "ui/commands/ShortcutSettingsSheet.h"
#include "ui/home/HomeServices.h"
#include "ui/home/SourcePickerSheet.h"

#include <QFuture>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>

class QStackedWidget;

namespace quillorbit {

class CommandBus;
class DeferredEditorHost;
class HomeDashboard;
class KeyboardShortcutManager;
class RecordingOverlay;
class RecordingVM;

// The main window's content. Shows, in this order of priority: the editor for the recording
// the controller just finished or the one the user opened, the recording controls while a
// recording runs, else the dashboard with the library. It opens the recording setup and
// shortcut sheets, confirms and performs deletions, acts on the menu and keyboard commands of
// the command bus, reports the recording state on it ("recordingStatusChanged"), and keeps
// the library fresh. What the last recording's stop had to say is shown on the library's line
// and on the status line of the editor that opens on that recording. One per application, over the
// application's one recording controller.
class HomeView : public QWidget {
    Q_OBJECT

  public:
    HomeView(RecordingVM& recordingVM, CommandBus& bus, KeyboardShortcutManager& shortcuts,
             HomeServices services, QWidget* parent = nullptr);
    ~HomeView() override;

    // The home screen's smallest size. What it shows may need more (the open editor does), and
    // then that is its minimum; the recording controls alone need less.
    static constexpr QSize kMinimumSize{800, 600};
    QSize minimumSizeHint() const override;

    enum class Content { dashboard, recordingControls, editor };
    Content content() const;

    RecordingVM& recordingVM() const { return vm_; }
    const QList<RecordingProject>& recentProjects() const { return recentProjects_; }
    const std::optional<RecordingProject>& selectedProject() const { return selectedProject_; }
    const std::optional<RecordingProject>& pendingDeleteProject() const { return pendingDelete_; }
    const std::optional<QString>& statusMessage() const { return statusMessage_; }
    bool isRefreshing() const { return refreshing_; }

    HomeDashboard* dashboard() const { return dashboard_; }
    RecordingOverlay* recordingControls() const { return overlay_; }
    DeferredEditorHost* editorHost() const { return host_; }
    SourcePickerSheet* setupSheet() const { return setupSheet_; }
    ShortcutSettingsSheet* shortcutSheet() const { return shortcutSheet_; }
    QMessageBox* deleteConfirmation() const { return deleteBox_; }

    // The user's actions, as the dashboard and the cards call them.
    void loadRecentRecordings();
    void openProject(const RecordingProject& project);
    void requestDelete(const RecordingProject& project);
    void deleteProject(const RecordingProject& project);
    void revealProjectFiles(const RecordingProject& project);
    void showSetupSheet();
    void showShortcutSettings();
    void closeEditor();
    // Shows `message` on the status line (an export that outlived its editor reports there).
    void showStatusMessage(const QString& message) { setStatusMessage(message); }

    // For quitting: stops and saves a recording under way (the future finishes at once when
    // there is none).
    QFuture<void> stopBeforeQuit();
    // For quitting: closes the open editor, which runs its save.
    void saveOpenEditor();
    // While on, the home screen asks for no more room than the recording controls: the window
    // around it can shrink to the card.
    void showControlsOnly(bool on);
    // Before the setup sheet's start asks the controller: everything but the recording
    // controls leaves the screen, so the recording's first frame shows none of it. The sheet
    // steps aside and the controls take the window's place; the future finishes once the
    // window system reports the sheet and the window's former frame gone, and fails when they
    // are still shown after a few seconds. The controls stay while the recording runs; a
    // start that fails brings the sheet back.
    QFuture<void> clearScreenForRecording();

  signals:
    // A recording took the screen (its start handed over, or it runs), or gave it back: while
    // it has it, the window around is the recording controls alone.
    void recordingControlsChanged(bool shown);
    // The editor came on screen for a project: the window makes room for it.
    void editorOpened();
    // The editor left the screen (closed, or its recording deleted).
    void editorClosed();
    // A library load published its result (cards or the failure's message).
    void libraryLoaded();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void handleCommand(const QString& name);
    void stopRecording();
    // The recording controls' stop: the recording's, or during the hand-over its start's end.
    QFuture<void> stopRecordingOrItsStart();
    void postRecordingStatus();
    void finishedProjectChanged();
    void saveFinishedProject(const RecordingProject& project);
    void updateContent();
    void showPage();
    // A recording runs, or its start has taken the screen.
    bool recordingHasScreen() const;
    void setStatusMessage(const QString& message);
    // The page shown needs another size: the window around is told at once.
    void sizeLimitsChanged();
    // Shows the recording controller's new stop report: on the home screen's message line, and
    // on the status line of the editor of the recording it is about once that editor is on
    // screen (showStopReportInEditor()). A report the controller lets go (the next recording
    // started) leaves the message line, unless another message has replaced it there.
    void showStopReport();
    void showStopReportInEditor();
    void cancelLoad();
    void endHandOver(bool startSucceeded);

    RecordingVM& vm_;
    CommandBus& bus_;
    KeyboardShortcutManager& shortcuts_;
    HomeServices services_;

    QStackedWidget* stack_ = nullptr;
    HomeDashboard* dashboard_ = nullptr;
    QWidget* controlsPage_ = nullptr;
    RecordingOverlay* overlay_ = nullptr;
    DeferredEditorHost* host_ = nullptr;
    QPointer<SourcePickerSheet> setupSheet_;
    QPointer<ShortcutSettingsSheet> shortcutSheet_;
    QPointer<QMessageBox> deleteBox_;

    QList<RecordingProject> recentProjects_;
    std::optional<RecordingProject> selectedProject_;
    std::optional<RecordingProject> pendingDelete_;
    std::optional<QString> statusMessage_;
    // The status line says the last stop's report (no other message has replaced it).
    bool statusIsStopReport_ = false;
    bool refreshing_ = false;
    // The setup sheet has handed the screen to the recording, whose start is under way.
    bool handingOver_ = false;
    bool controlsShown_ = false;  // what recordingControlsChanged said last
    bool controlsOnly_ = false;   // showControlsOnly()
    bool appeared_ = false;
    // The load in flight: its cancellation flag and its number; only the newest publishes.
    std::shared_ptr<std::atomic<bool>> loadCancelled_;
    quint64 loadGeneration_ = 0;
    // Recovered by loads whose result was not shown.
    QList<RecordingRecovery::Recovered> unannouncedRecoveries_;
};

}  // namespace quillorbit
