#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

class QSystemTrayIcon;

namespace quillorbit {

class CommandBus;
class MainWindow;

// The application's shell around the main window: the tray icon (where the desktop has a
// tray) and the window's "Recording" menu, both rebuilt from the recording state the home
// screen reports ("recordingStatusChanged"), each item posting its command on the bus; and
// bringing the main window forward at launch and when another start asks for it.
class AppDelegate : public QObject {
    Q_OBJECT

  public:
    // `withTray`: show a tray icon when the desktop has a tray.
    AppDelegate(CommandBus& bus, MainWindow& window, bool withTray, QObject* parent = nullptr);
    ~AppDelegate() override;

    bool isRecording() const { return isRecording_; }
    bool isPaused() const { return isPaused_; }
    QSystemTrayIcon* trayIcon() const { return tray_; }
    QMenu* trayMenu() const { return trayMenu_.data(); }

    // Shows and raises the main window.
    void presentMainWindow();

  private:
    void recordingStatusChanged(const QVariantMap& info);
    void rebuildMenus();
    void fillMenu(QMenu& menu);

    CommandBus& bus_;
    QPointer<MainWindow> window_;
    QSystemTrayIcon* tray_ = nullptr;
    QPointer<QMenu> trayMenu_;
    bool isRecording_ = false;
    bool isPaused_ = false;
};

}  // namespace quillorbit
