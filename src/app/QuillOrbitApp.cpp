#include "app/QuillOrbitApp.h"

#include "app/AppDelegate.h"
#include "app/EditorWindowEditor.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "export/ExportLeftovers.h"
#include "export/ExportVM.h"
#include "platform/base/BackgroundPool.h"
#include "platform/base/Console.h"
#include "platform/base/ExceptionBoundary.h"
#include "platform/desktop/DataFolders.h"
#include "platform/desktop/SettingsUserDefaults.h"
#include "platform/imaging/InterFont.h"
#include "recording/RecordingVM.h"
#include "recording/SystemRecordingServices.h"
#include "ui/commands/KeyboardShortcutManager.h"
#include "ui/common/CommandBus.h"
#include "ui/common/SettingsStore.h"
#include "ui/common/UiWarmUp.h"
#include "ui/common/WheelFocusGuard.h"
#include "ui/editorwindow/EditorWarmUp.h"
#include "ui/editorwindow/ExportKeeper.h"
#include "ui/home/DeferredEditorHost.h"
#include "ui/home/HomeServices.h"
#include "ui/home/HomeView.h"
#include "ui/home/SourcePickerServices.h"
#include "ui/home/SourcePickerSheet.h"

#include <QApplication>
#include <QTimer>

namespace quillorbit {

QuillOrbitApp::QuillOrbitApp()
    : defaults_(std::make_unique<SettingsUserDefaults>()),
      settings_(std::make_unique<SettingsStore>(*defaults_)),
      bus_(std::make_unique<CommandBus>()),
      shortcuts_(std::make_unique<KeyboardShortcutManager>(*settings_, *bus_)) {
    // In every window the wheel scrolls a panel rather than edit a control it passes over.
    WheelFocusGuard::install();
    const bool microphoneAuthorized =
        SourcePickerServices::system().access->microphone() == AccessStatus::authorized;
    recordingVM_ =
        std::make_unique<RecordingVM>(makeSystemRecordingServices(), microphoneAuthorized);
    exports_ = std::make_unique<ExportKeeper>();
    home_ = new HomeView(*recordingVM_, *bus_, *shortcuts_,
                         HomeServices::system(EditorWindowEditor::factory(
                             *settings_, *bus_, *shortcuts_, exports_.get())));
    // An export whose editor closed reports in the home window's status line.
    QObject::connect(exports_.get(), &ExportKeeper::statusChanged, home_,
                     &HomeView::showStatusMessage);
    window_ = std::make_unique<MainWindow>(home_, *settings_);
    window_->watchExports(exports_.get());
    delegate_ = std::make_unique<AppDelegate>(*bus_, *window_, true);
    shortcuts_->startMonitoring();
    // Diagnostics of the road of a recording, one line each.
    HomeView* home = home_;
    QObject::connect(home, &HomeView::libraryLoaded, home, [home] {
        printLine(QStringLiteral("Recordings listed: %1").arg(home->recentProjects().size()));
    });
    QObject::connect(home->editorHost(), &DeferredEditorHost::editorShown, home, [home] {
        printLine(QStringLiteral("Editor opened: ") + home->editorHost()->project()->title);
    });
}

QuillOrbitApp::~QuillOrbitApp() {
    shortcuts_->stopMonitoring();
    warmUp_.reset();
    delegate_.reset();
    window_.reset();
}

void QuillOrbitApp::start() {
    // What killed or crashed exports of earlier runs left in the default export folder and the
    // export's private temporary folder; an export clears its own destination's folder when it
    // starts.
    backgroundPool().start([exports = ExportVM::defaultExportFolder()] {
        // Housekeeping nobody waits for: a failure is only worth a diagnostic line.
        catchAtBoundary([&] { ExportLeftovers::removeAfterRestart(exports); },
                        [](const QString& message) {
                            printLine(QStringLiteral("Export leftovers not cleared: ") + message);
                        });
    });
    window_->show();
    // Fonts, symbols, controls and an editor made ahead in short steps, so the first setup
    // sheet and the first editor open in short turns.
    warmUp_ = std::make_unique<UiWarmUp>(SourcePickerSheet::symbolNames(),
                                         EditorWarmUp::steps(*settings_, *shortcuts_));
    warmUp_->start();
    // Brought forward on the loop's next turn and once more a moment later, when a window
    // manager that starts slowly may have refused the first time.
    QTimer::singleShot(0, delegate_.get(), &AppDelegate::presentMainWindow);
    QTimer::singleShot(400, delegate_.get(), &AppDelegate::presentMainWindow);
}

int QuillOrbitApp::run(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuillOrbit"));
    QApplication::setDesktopFileName(QStringLiteral("quillorbit"));
    InterFont::registerFonts();  // before any frame is composed, on any thread

    SingleInstance instance(SingleInstance::keyForDataFolder(DataFolders::userDataHome()));
    if (!instance.claim()) {
        printLine(QStringLiteral("QuillOrbit is already running: its window was brought forward."));
        return 0;
    }

    QuillOrbitApp program;
    QObject::connect(&instance, &SingleInstance::reopenRequested, &program.delegate(),
                     &AppDelegate::presentMainWindow);
    program.start();
    return QApplication::exec();
}

}  // namespace quillorbit
