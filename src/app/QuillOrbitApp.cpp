#include "app/QuillOrbitApp.h"

#include "app/AppDelegate.h"
#include "app/EditorWindowEditor.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "platform/base/Console.h"
#include "platform/desktop/DataFolders.h"
#include "platform/desktop/SettingsUserDefaults.h"
#include "platform/imaging/InterFont.h"
#include "recording/RecordingVM.h"
#include "recording/SystemRecordingServices.h"
#include "ui/commands/KeyboardShortcutManager.h"
#include "ui/common/CommandBus.h"
#include "ui/common/SettingsStore.h"
#include "ui/common/UiWarmUp.h"
#include "ui/home/DeferredEditorHost.h"
#include "ui/home/HomeServices.h"
#include "ui/home/HomeView.h"
#include "ui/home/SourcePickerServices.h"
#include "ui/home/SourcePickerSheet.h"

#include <QApplication>
#include <QTimer>

namespace quillorbit {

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

    SettingsUserDefaults defaults;
    SettingsStore settings(defaults);
    CommandBus bus;
    KeyboardShortcutManager shortcuts(settings, bus);
    const bool microphoneAuthorized =
        SourcePickerServices::system().access->microphone() == AccessStatus::authorized;
    RecordingVM recordingVM(makeSystemRecordingServices(), microphoneAuthorized);

    auto* home =
        new HomeView(recordingVM, bus, shortcuts,
                     HomeServices::system(EditorWindowEditor::factory(settings, bus, shortcuts)));
    auto window = std::make_unique<MainWindow>(home, settings);
    AppDelegate delegate(bus, *window, true);
    shortcuts.startMonitoring();
    // Diagnostics of the road of a recording, one line each.
    QObject::connect(home, &HomeView::libraryLoaded, home, [home] {
        printLine(QStringLiteral("Recordings listed: %1").arg(home->recentProjects().size()));
    });
    QObject::connect(home->editorHost(), &DeferredEditorHost::editorShown, home, [home] {
        printLine(QStringLiteral("Editor opened: ") + home->editorHost()->project()->title);
    });
    QObject::connect(&instance, &SingleInstance::reopenRequested, &delegate,
                     &AppDelegate::presentMainWindow);

    window->show();
    // Fonts, symbols and controls loaded ahead in short steps, so the first setup sheet opens
    // in one short turn.
    UiWarmUp warmUp(SourcePickerSheet::symbolNames());
    warmUp.start();
    // Brought forward on the loop's next turn and once more a moment later, when a window
    // manager that starts slowly may have refused the first time.
    QTimer::singleShot(0, &delegate, &AppDelegate::presentMainWindow);
    QTimer::singleShot(400, &delegate, &AppDelegate::presentMainWindow);

    const int status = QApplication::exec();
    shortcuts.stopMonitoring();
    window.reset();
    return status;
}

}  // namespace quillorbit
