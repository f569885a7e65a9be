// Shortcuts and the clipboard on the private X server: a key combination typed by xdotool
// into a window posts its command once, and an upload's link put on the clipboard is what
// xclip reads. The X parts run in a child process of this test on the xcb platform.
#include "export/ExportVM.h"
#include "ui/commands/KeyboardShortcutManager.h"
#include "ui/common/CommandBus.h"
#include "ui/common/SettingsStore.h"
#include "ui/editorwindow/DestinationCardButton.h"
#include "ui/editorwindow/ExportSheet.h"

#include "../../export/ExportTestSupport.h"
#include "../KeyCountingWidget.h"
#include "../LocalUploadServer.h"
#include "../MemoryDefaults.h"
#include "../UiTestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QWidget>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

// Runs one of the child tests below in a new process on the X server.
void runOnX(const QString& test) {
    // Qt picks its platform plugin once, when the application object is created, so this process
    // can't switch to xcb itself. The child gets a copy of this environment with only
    // QT_QPA_PLATFORM replaced, and so keeps the same DISPLAY.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child is this same executable. A plain run skips the CommandsOnX tests because their
    // names start with DISABLED_; here the flag lets them run and the filter picks one, so
    // "ShortcutFromXdotool" becomes "CommandsOnX.DISABLED_ShortcutFromXdotool".
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=CommandsOnX.DISABLED_") + test});
    ASSERT_TRUE(child.waitForFinished(240000));
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // The exit code alone is not enough: gtest also returns 0 when the filter matches no test. A
    // CommandsOnX test renamed without its caller is caught here, as the output would then say 0
    // tests passed.
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}

// Runs a tool while the event loop turns (the clipboard's owner must answer xclip).
QString runTurning(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // QProcess::waitForFinished would block this thread, and the X events that the tool causes
    // would stay unhandled until it returned.
    EXPECT_TRUE(spinUntil([&] { return p.state() == QProcess::NotRunning; }, 20000));
    // The channels stay separate here, unlike in runOnX, so the returned text holds only standard
    // output and can be compared exactly.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

TEST(CommandsSessionTest, XdotoolShortcutPostsExportOnce) {
    runOnX(QStringLiteral("ShortcutFromXdotool"));
}

TEST(CommandsSessionTest, UploadLinkIsWhatXclipReads) {
    runOnX(QStringLiteral("UploadLinkOnClipboard"));
}

TEST(CommandsOnX, DISABLED_ShortcutFromXdotool) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    MemoryDefaults defaults;
    SettingsStore store(defaults);
    CommandBus bus;
    QStringList posted;
    QObject::connect(&bus, &CommandBus::posted,
                     [&](const QString& name, const QVariantMap&) { posted << name; });
    KeyboardShortcutManager manager(store, bus);
    manager.startMonitoring();
    KeyCountingWidget window;
    window.resize(320, 200);
    window.show();
    window.activateWindow();
    // Without a window argument xdotool types into whatever has the focus, so the keys may be sent
    // only once this window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 10000));
    runTurning(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+shift+e")});
    // The result of the wait is not checked: after a timeout the comparison below fails and prints
    // the empty list.
    spinUntil([&] { return !posted.isEmpty(); });
    spinFor(300);  // a second post, if there were one, would have arrived
    EXPECT_EQ(posted, QStringList{QStringLiteral("Shortcut.Export")});
    // The shortcut must be consumed before it gets to the focused widget. The expected counts, 0
    // here and 1 below, leave out Ctrl and Shift, which xdotool presses as well.
    EXPECT_EQ(window.presses, 0);

    // Without Shift the combination is no shortcut, so it must reach the window and post nothing.
    // It also shows that the 0 above did not come from a window that gets no keys.
    runTurning(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+e")});
    spinUntil([&] { return window.presses > 0; });
    EXPECT_EQ(window.presses, 1);
    EXPECT_EQ(posted.size(), 1);
}

TEST(CommandsOnX, DISABLED_UploadLinkOnClipboard) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("raw_video.mov"));
    makeRecording(movie, 2, QStringLiteral("160x90"));
    // This link must come back unchanged in two places: the sheet's status message and the output
    // of xclip.
    LocalUploadServer server("https://share.example.test/v/xclip");
    ExportVM vm;
    vm.setProject(projectFor(movie, 2, 160, 90));
    ExportSheetServices services;  // the system clipboard
    // The lambda holds the server by reference and reads the endpoint when called, so the server
    // has to outlive the sheet; declaring it first ensures that.
    services.uploadConfig = [&] {
        return CloudShareService::Config{server.endpoint(), std::nullopt};
    };
    services.defaultFolder = dir.filePath(QStringLiteral("Exports"));
    services.temporaryFolder = dir.path();
    ExportSheet sheet(vm, services);
    sheet.show();
    const auto pick = [](QComboBox* box, const QString& text) {
        const int i = box->findText(text);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand for slots that listen to it.
        box->setCurrentIndex(i);
        emit box->activated(i);
    };
    pick(sheet.profilePicker(), QStringLiteral("4K Custom"));
    sheet.widthField()->setValue(160);
    sheet.heightField()->setValue(90);
    pick(sheet.fpsPicker(), QStringLiteral("15"));
    sheet.card(ExportDestination::cloudLink)->click();
    sheet.exportButton()->click();
    // No longer being busy does not prove success; the exact status text checked next does.
    ASSERT_TRUE(spinUntil([&] { return !sheet.isBusy(); }, 240000));
    ASSERT_EQ(sheet.statusMessage(),
              QStringLiteral("Uploaded and copied share link: https://share.example.test/v/xclip"));
    // On X11 the clipboard's text stays with the process that owns it, so this runs while the
    // application is alive. The selection is named because xclip reads the primary one by default.
    EXPECT_EQ(
        runTurning(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                             QStringLiteral("clipboard")}),
        QStringLiteral("https://share.example.test/v/xclip"));
}
