/*
 * Keeps the window's Recording menu and, where there is one, the tray icon's menu in step with the
 * recording state. A status message on the bus updates two flags, and both menus are then refilled
 * from TrayMenu::forStatus. A chosen item goes back out as a post on the same bus, except the
 * quitting one, which closes the window.
 */
#include "app/AppDelegate.h"

#include "app/MainWindow.h"
#include "app/TrayMenu.h"
#include "ui/common/CommandBus.h"
#include "ui/common/Symbols.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace quillorbit {

AppDelegate::AppDelegate(CommandBus& bus, MainWindow& window, bool withTray, QObject* parent)
    : QObject(parent), bus_(bus), window_(&window) {
    if (withTray && QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(this);
        // Neither the tray icon nor this object owns the menu: setContextMenu takes no ownership
        // and a QMenu's parent must be a widget. The destructor therefore deletes it.
        trayMenu_ = new QMenu;
        tray_->setContextMenu(trayMenu_);
        connect(tray_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger) {
                        presentMainWindow();
                    }
                });
    }
    connect(&bus_, &CommandBus::posted, this, [this](const QString& name, const QVariantMap& info) {
        if (name == QLatin1String("recordingStatusChanged")) {
            recordingStatusChanged(info);
        }
    });
    // Runs before any status has arrived, so the menus start in the idle state and the tray icon
    // has its picture before it is shown.
    rebuildMenus();
    if (tray_) {
        tray_->show();
    }
}

AppDelegate::~AppDelegate() {
    if (tray_) {
        tray_->hide();
    }
    delete trayMenu_.data();
}

void AppDelegate::presentMainWindow() {
    if (window_) {
        window_->activate();
    }
}

void AppDelegate::recordingStatusChanged(const QVariantMap& info) {
    isRecording_ = TrayMenu::flag(info, QStringLiteral("isRecording"));
    isPaused_ = TrayMenu::flag(info, QStringLiteral("isPaused"));
    rebuildMenus();
}

void AppDelegate::fillMenu(QMenu& menu) {
    menu.clear();
    for (const TrayMenu::Entry& entry : TrayMenu::forStatus(isRecording_, isPaused_).entries) {
        if (entry.title.isEmpty()) {
            menu.addSeparator();
        } else if (entry.quits) {
            menu.addAction(entry.title, this, [this] {
                // Through the window, so a recording is asked about and saved first.
                if (window_) {
                    window_->close();
                }
            });
        } else {
            // The name is copied into the action, which outlives the entry of this loop.
            menu.addAction(entry.title, this, [this, name = entry.posts] { bus_.post(name); });
        }
    }
}

void AppDelegate::rebuildMenus() {
    const TrayMenu::State state = TrayMenu::forStatus(isRecording_, isPaused_);
    if (window_) {
        fillMenu(*window_->recordingMenu());
    }
    if (tray_) {
        fillMenu(*trayMenu_);
        tray_->setIcon(Symbols::icon(state.symbol));
        tray_->setToolTip(state.accessible);
    }
}

}  // namespace quillorbit
