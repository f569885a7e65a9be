#include "ui/home/HomeView.h"

#include "platform/base/Console.h"
#include "platform/base/Error.h"
#include "platform/base/FutureSupport.h"
#include "recording/RecordingVM.h"
#include "ui/commands/KeyboardShortcutManager.h"
#include "ui/commands/ShortcutAction.h"
#include "ui/commands/ShortcutSettingsSheet.h"
#include "ui/common/CommandBus.h"
#include "ui/common/FutureCallbacks.h"
#include "ui/home/DeferredEditorHost.h"
#include "ui/home/HomeDashboard.h"
#include "ui/home/LibraryTexts.h"
#include "ui/home/RecentRecordingLoader.h"
#include "ui/home/RecordingOverlay.h"
#include "ui/home/SourcePickerModel.h"
#include "ui/home/SourcePickerSheet.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPromise>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWindow>

namespace quillorbit {

namespace {
QString shortcutName(ShortcutAction action) {
    return ShortcutActions::notificationName(action);
}

// How long the window system may take to report the windows a recording's start takes off
// the screen gone.
constexpr std::chrono::milliseconds kScreenClearTimeout(5000);

// What a background job hands back: nothing when it succeeded, else its message.
using Outcome = std::optional<QString>;

template <class Work>
auto outcomeOf(Work work) {
    return [work = std::move(work)]() -> Outcome {
        try {
            work();
            return std::nullopt;
        } catch (...) {
            return errorMessage(std::current_exception());
        }
    };
}
}  // namespace

HomeView::HomeView(RecordingVM& recordingVM, CommandBus& bus, KeyboardShortcutManager& shortcuts,
                   HomeServices services, QWidget* parent)
    : QWidget(parent),
      vm_(recordingVM),
      bus_(bus),
      shortcuts_(shortcuts),
      services_(std::move(services)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget;
    layout->addWidget(stack_);

    dashboard_ = new HomeDashboard(services_.thumbnail);
    connect(dashboard_, &HomeDashboard::newRecordingRequested, this, &HomeView::showSetupSheet);
    connect(dashboard_, &HomeDashboard::shortcutsRequested, this, &HomeView::showShortcutSettings);
    connect(dashboard_, &HomeDashboard::refreshRequested, this, &HomeView::loadRecentRecordings);
    connect(dashboard_, &HomeDashboard::openRequested, this, &HomeView::openProject);
    connect(dashboard_, &HomeDashboard::revealRequested, this, &HomeView::revealProjectFiles);
    connect(dashboard_, &HomeDashboard::deleteRequested, this, &HomeView::requestDelete);
    stack_->addWidget(dashboard_);

    controlsPage_ = new QWidget;
    auto* controlsLayout = new QVBoxLayout(controlsPage_);
    overlay_ = new RecordingOverlay(vm_);
    // A stop that fails says so in its report, as every stop does.
    overlay_->setStopAction([this] { return stopRecordingOrItsStart(); });
    controlsLayout->addStretch();
    controlsLayout->addWidget(overlay_, 0, Qt::AlignCenter);
    controlsLayout->addStretch();
    stack_->addWidget(controlsPage_);

    host_ = new DeferredEditorHost(services_.makeEditor, services_.editorDelayMs);
    connect(host_, &DeferredEditorHost::closeRequested, this, &HomeView::closeEditor);
    connect(host_, &DeferredEditorHost::saveFailed, this, &HomeView::setStatusMessage);
    connect(host_, &DeferredEditorHost::editorShown, this, [this] {
        // The editor's minimum is the window's from now on.
        sizeLimitsChanged();
        showStopReportInEditor();
    });
    stack_->addWidget(host_);

    connect(&bus_, &CommandBus::posted, this,
            [this](const QString& name, const QVariantMap&) { handleCommand(name); });
    // The shortcut that stops or pauses a recording is not a key of the recording.
    connect(&shortcuts_, &KeyboardShortcutManager::keyPressConsumed, &vm_,
            &RecordingVM::forgetKeyPress);
    connect(&vm_, &RecordingVM::isRecordingChanged, this, [this] {
        postRecordingStatus();
        updateContent();
    });
    connect(&vm_, &RecordingVM::isPausedChanged, this, &HomeView::postRecordingStatus);
    connect(&vm_, &RecordingVM::finishedProjectChanged, this, &HomeView::finishedProjectChanged);
    connect(&vm_, &RecordingVM::stopReportChanged, this, &HomeView::showStopReport);
    updateContent();
    showStopReport();
}

HomeView::~HomeView() {
    cancelLoad();
}

HomeView::Content HomeView::content() const {
    if (stack_->currentWidget() == host_) {
        return Content::editor;
    }
    return stack_->currentWidget() == controlsPage_ ? Content::recordingControls
                                                    : Content::dashboard;
}

void HomeView::updateContent() {
    showPage();
    // The window around follows the recording, whichever page shows.
    const bool controls = recordingHasScreen();
    if (controls != controlsShown_) {
        controlsShown_ = controls;
        emit recordingControlsChanged(controls);
    }
}

void HomeView::showPage() {
    // The finished recording wins over the one chosen in the library.
    const std::optional<RecordingProject>& shown =
        vm_.finishedProject() ? vm_.finishedProject() : selectedProject_;
    if (shown) {
        const bool opening = !host_->project() || host_->project()->id != shown->id;
        host_->showProject(*shown);
        stack_->setCurrentWidget(host_);
        sizeLimitsChanged();
        if (opening) {
            emit editorOpened();
        }
        return;
    }
    const bool closing = host_->project().has_value();
    if (closing) {
        host_->clear();
    }
    stack_->setCurrentWidget(recordingHasScreen() ? controlsPage_
                                                  : static_cast<QWidget*>(dashboard_));
    // The editor's minimum went with it before the window hears it closed.
    sizeLimitsChanged();
    if (closing) {
        emit editorClosed();
    }
}

QSize HomeView::minimumSizeHint() const {
    // Asked of the pages themselves, not of this view's layout, which keeps what it measured
    // until its next turn: the window reads this at once when a page changes.
    const QSize pages = stack_->minimumSizeHint();
    return controlsOnly_ ? pages : pages.expandedTo(kMinimumSize);
}

void HomeView::sizeLimitsChanged() {
    // Qt passes a page's new limits up to the window one widget per turn of the event loop;
    // the window is told now, so a frame it takes next is held to the new ones.
    updateGeometry();
}

bool HomeView::recordingHasScreen() const {
    return vm_.isRecording() || handingOver_;
}

void HomeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!appeared_) {
        appeared_ = true;
        loadRecentRecordings();
        postRecordingStatus();
    }
}

void HomeView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    cancelLoad();
}

void HomeView::cancelLoad() {
    if (loadCancelled_) {
        loadCancelled_->store(true);
        loadCancelled_.reset();
    }
}

void HomeView::loadRecentRecordings() {
    refreshing_ = true;
    dashboard_->setRefreshing(true);
    cancelLoad();
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    loadCancelled_ = cancelled;
    const quint64 generation = ++loadGeneration_;
    struct Loaded {
        ProjectLibrary::Listing listing;
        std::optional<QString> failure;
        bool wasCancelled = false;
        QList<RecordingRecovery::Recovered> recovered;
    };
    runInBackground(
        this,
        [cancelled, recover = services_.recoverInterrupted, list = services_.listProjects,
         duration = services_.movieDuration]() {
            Loaded loaded;
            try {
                if (recover) {
                    loaded.recovered = recover();
                }
                loaded.listing = RecentRecordingLoader::loadLibrary(list, duration, *cancelled);
            } catch (const RecordingLoadCancelled&) {
                loaded.wasCancelled = true;
            } catch (...) {
                loaded.failure = errorMessage(std::current_exception());
            }
            return loaded;
        },
        [this, cancelled, generation](const Loaded& loaded) {
            // Recovered recordings are said once, with what became of their notes, by the first
            // load that finishes.
            unannouncedRecoveries_ += loaded.recovered;
            if (loaded.wasCancelled || cancelled->load() || generation != loadGeneration_) {
                return;
            }
            loadCancelled_.reset();
            refreshing_ = false;
            dashboard_->setRefreshing(false);
            if (!unannouncedRecoveries_.isEmpty()) {
                setStatusMessage(LibraryTexts::recoveredText(unannouncedRecoveries_));
                unannouncedRecoveries_.clear();
            }
            if (loaded.failure) {
                // The cards stay as they were; the failure is said.
                printLine(QStringLiteral("Failed to load recordings: ") + *loaded.failure);
                setStatusMessage(QStringLiteral("Could not load recordings: ") + *loaded.failure);
            } else {
                recentProjects_ = loaded.listing.projects;
                dashboard_->setProjects(recentProjects_, loaded.listing.unreadable);
            }
            emit libraryLoaded();
        });
}

void HomeView::openProject(const RecordingProject& project) {
    selectedProject_ = project;
    updateContent();
}

void HomeView::closeEditor() {
    vm_.clearFinishedProject();
    selectedProject_.reset();
    updateContent();
    loadRecentRecordings();
}

void HomeView::saveOpenEditor() {
    // Closing the editor runs its save; the window is going, so nothing else is shown.
    host_->clear();
}

void HomeView::showControlsOnly(bool on) {
    controlsOnly_ = on;
    // A page whose size policy is Ignored counts for nothing in the stack's size.
    const QSizePolicy policy = on ? QSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored)
                                  : QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    dashboard_->setSizePolicy(policy);
    host_->setSizePolicy(policy);
    // The sizes the layouts keep are out of date now, up to the window.
    stack_->layout()->invalidate();
    layout()->invalidate();
    updateGeometry();
}

void HomeView::finishedProjectChanged() {
    const std::optional<RecordingProject> finished = vm_.finishedProject();
    if (!finished) {
        updateContent();
        return;
    }
    // While an editor has the project, the new version goes to it and it alone writes the
    // document; otherwise the home screen saves it.
    const bool editorHasIt =
        host_->project() && host_->project()->id == finished->id && host_->editor();
    host_->updateProject(*finished);
    updateContent();
    if (!editorHasIt) {
        saveFinishedProject(*finished);
    }
}

void HomeView::saveFinishedProject(const RecordingProject& project) {
    if (!services_.saveProject) {
        loadRecentRecordings();
        return;
    }
    runInBackground(
        this, outcomeOf([save = services_.saveProject, project] { save(project); }),
        [this](const Outcome& failure) {
            if (failure) {
                setStatusMessage(QStringLiteral("Could not save the recording: ") + *failure);
            }
            loadRecentRecordings();
        });
}

void HomeView::requestDelete(const RecordingProject& project) {
    pendingDelete_ = project;
    if (deleteBox_) {
        deleteBox_->deleteLater();
    }
    auto* box = new QMessageBox(this);
    deleteBox_ = box;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("Delete Recording?"));
    box->setInformativeText(LibraryTexts::deleteQuestion(project.title));
    QPushButton* remove = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(qobject_cast<QPushButton*>(box->buttons().last()));
    connect(box, &QMessageBox::finished, this, [this, box, remove, project] {
        if (box->clickedButton() == remove) {
            deleteProject(project);
        } else {
            pendingDelete_.reset();
        }
    });
    box->open();
}

void HomeView::deleteProject(const RecordingProject& project) {
    runInBackground(
        this, outcomeOf([remove = services_.deleteProject, id = project.id] { remove(id); }),
        [this, project](const Outcome& failure) {
            pendingDelete_.reset();
            if (failure) {
                setStatusMessage(QStringLiteral("Delete failed: ") + *failure);
                return;
            }
            if (selectedProject_ && selectedProject_->id == project.id) {
                selectedProject_.reset();
            }
            if (vm_.finishedProject() && vm_.finishedProject()->id == project.id) {
                vm_.clearFinishedProject();
            }
            updateContent();
            setStatusMessage(QStringLiteral("Deleted ") + project.title + QStringLiteral("."));
            loadRecentRecordings();
        });
}

void HomeView::revealProjectFiles(const RecordingProject& project) {
    const QString name = QFileInfo(project.videoFileURL.path()).fileName();
    const auto said = [self = QPointer<HomeView>(this), name](bool shown) {
        if (self) {
            self->setStatusMessage(shown ? QStringLiteral("Revealed ") + name + QStringLiteral(".")
                                         : QStringLiteral("Reveal failed: nothing could open the "
                                                          "folder of ") +
                                               name + QStringLiteral("."));
        }
    };
    if (!services_.reveal) {
        said(false);
        return;
    }
    services_.reveal(project.videoFileURL, said);
}

void HomeView::showStopReport() {
    const std::optional<RecordingStopReport>& report = vm_.stopReport();
    if (!report) {
        // The next recording has started: the report is not true of the newest recording, so
        // it leaves the line (a message that replaced it stays).
        if (statusIsStopReport_) {
            statusMessage_.reset();
            statusIsStopReport_ = false;
            dashboard_->setStatusMessage(statusMessage_);
        }
        return;
    }
    // The home screen's one message line says it, until the next message replaces it or the
    // next recording starts.
    setStatusMessage(report->oneLine());
    statusIsStopReport_ = true;
    showStopReportInEditor();
}

void HomeView::showStopReportInEditor() {
    const std::optional<RecordingStopReport>& report = vm_.stopReport();
    // The editor of the recording it is about shows it as it opens.
    if (report && report->projectID && host_->isReady() && host_->project() &&
        host_->project()->id == *report->projectID) {
        host_->editor()->showStatusMessage(report->oneLine());
    }
}

void HomeView::setStatusMessage(const QString& message) {
    statusMessage_ = message;
    statusIsStopReport_ = false;
    dashboard_->setStatusMessage(statusMessage_);
}

void HomeView::showSetupSheet() {
    if (setupSheet_) {
        setupSheet_->raise();
        setupSheet_->activateWindow();
        return;
    }
    auto* model = new SourcePickerModel(vm_, services_.setupServices());
    auto* sheet = new SourcePickerSheet(*model, this);
    // The model goes with the sheet, after the sheet's own widgets.
    model->setParent(sheet);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    setupSheet_ = sheet;
    model->setScreenHandOver([this] { return clearScreenForRecording(); });
    connect(model, &SourcePickerModel::startEnded, this, &HomeView::endHandOver);
    connect(sheet, &QDialog::finished, this, [this] { endHandOver(true); });
    sheet->open();
}

QFuture<void> HomeView::clearScreenForRecording() {
    // The windows on the screen now: this window (the controls take its place) and the sheet,
    // each by its native window's identifier (a widget's winId() can still name the native
    // window it had before its flags last changed).
    QList<quint32> windows;
    for (QWidget* shown : {window(), static_cast<QWidget*>(setupSheet_.data())}) {
        if (shown && shown->isVisible() && shown->windowHandle()) {
            windows.append(static_cast<quint32>(shown->windowHandle()->winId()));
        }
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const auto fail = [promise](const std::exception_ptr& error) {
        promise->setException(error);
        promise->finish();
    };
    using Watch = std::shared_ptr<WindowExitWatch>;
    whenFinished(this, runInBackground([watch = services_.watchWindowsLeaving, windows]() -> Watch {
                     return watch ? watch(windows) : nullptr;
                 }),
                 [this, sheet = setupSheet_, promise, fail](QFuture<Watch> noted) {
                     if (const std::exception_ptr error = failureOf(noted)) {
                         fail(error);
                         return;
                     }
                     // Closed while its windows were noted (or another sheet opened since):
                     // its start ends here, and nothing leaves the screen for it.
                     if (!sheet || sheet != setupSheet_ || !sheet->isVisible()) {
                         fail(std::make_exception_ptr(
                             Error(QStringLiteral("startCancelled"),
                                   QStringLiteral("The setup sheet was closed, so the recording "
                                                  "did not start."))));
                         return;
                     }
                     sheet->stepAside();
                     handingOver_ = true;
                     updateContent();
                     const Watch watch = noted.result();
                     whenFinished(
                         this, runInBackground([watch] {
                             return !watch || watch->waitUntilGone(kScreenClearTimeout);
                         }),
                         [promise, fail](QFuture<bool> gone) {
                             if (const std::exception_ptr error = failureOf(gone)) {
                                 fail(error);
                             } else if (!gone.result()) {
                                 fail(std::make_exception_ptr(Error(
                                     QStringLiteral("screenNotCleared"),
                                     QStringLiteral("The setup sheet did not leave the screen, "
                                                    "so the recording did not start."))));
                             } else {
                                 promise->finish();
                             }
                         });
                 });
    return promise->future();
}

void HomeView::endHandOver(bool startSucceeded) {
    if (!handingOver_) {
        return;
    }
    handingOver_ = false;
    updateContent();
    if (!startSucceeded && setupSheet_) {
        setupSheet_->stepBack();
    }
}

void HomeView::showShortcutSettings() {
    if (shortcutSheet_) {
        shortcutSheet_->raise();
        shortcutSheet_->activateWindow();
        return;
    }
    auto* sheet = new ShortcutSettingsSheet(shortcuts_, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    shortcutSheet_ = sheet;
    sheet->open();
}

void HomeView::handleCommand(const QString& name) {
    // The controls of a start that is still handing over stop it as they stop a recording.
    const bool recording = recordingHasScreen();
    if (name == QLatin1String("startRecording")) {
        showSetupSheet();
    } else if (name == shortcutName(ShortcutAction::newRecording)) {
        if (!recording) {
            showSetupSheet();
        }
    } else if (name == shortcutName(ShortcutAction::toggleRecording)) {
        if (recording) {
            stopRecording();
        } else {
            showSetupSheet();
        }
    } else if (name == shortcutName(ShortcutAction::playPause) ||
               name == QLatin1String("menuToggleRecordingPause")) {
        if (vm_.isRecording()) {
            vm_.togglePause();
        }
    } else if (name == shortcutName(ShortcutAction::stopRecording) ||
               name == QLatin1String("menuStopRecording")) {
        if (recording) {
            stopRecording();
        }
    } else if (name == shortcutName(ShortcutAction::showShortcuts)) {
        // An editor on screen shows the sheet itself.
        if (!host_->isReady() || content() != Content::editor) {
            showShortcutSettings();
        }
    }
}

QFuture<void> HomeView::stopRecordingOrItsStart() {
    // While the setup sheet hands the screen over, nothing records yet: Stop ends that start
    // as the sheet's Cancel does (the sheet closes, nothing is recorded or published, and the
    // window comes back).
    if (handingOver_ && setupSheet_) {
        setupSheet_->reject();
        return readyFuture();
    }
    return vm_.stopRecording();
}

void HomeView::stopRecording() {
    whenFinished(this, futureOf([this] { return stopRecordingOrItsStart(); }),
                 [this](QFuture<void> done) {
                     // The library shows why, with the rest of the stop's report.
                     const QString message = failureMessage(done);
                     if (!message.isEmpty()) {
                         vm_.setLastErrorMessage(message);
                     }
                 });
}

QFuture<void> HomeView::stopBeforeQuit() {
    return vm_.stopBeforeQuit();
}

void HomeView::postRecordingStatus() {
    bus_.post(QStringLiteral("recordingStatusChanged"),
              {{QStringLiteral("isRecording"), vm_.isRecording()},
               {QStringLiteral("isPaused"), vm_.isPaused()}});
}

}  // namespace quillorbit
