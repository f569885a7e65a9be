#include "app/MainWindow.h"

#include "app/WindowFit.h"
#include "platform/base/FutureSupport.h"
#include "recording/RecordingVM.h"
#include "ui/common/SettingsStore.h"
#include "ui/editorwindow/ExportKeeper.h"
#include "ui/home/HomeView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace quillorbit {

MainWindow::MainWindow(HomeView* home, SettingsStore& settings, QWidget* parent)
    : QMainWindow(parent), home_(home), settings_(settings) {
    setObjectName(frameKey());
    setWindowTitle(QStringLiteral("QuillOrbit"));
    // No minimum of its own: the window's size limits are its content's (the home screen's,
    // the open editor's) with the menu bar, and follow them as they change.
    setCentralWidget(home_);
    recordingMenu_ = menuBar()->addMenu(QStringLiteral("&Recording"));
    resize(WindowFit::kHomeSize);
    const QByteArray frame = settings_.value(frameKey()).toByteArray();
    if (frame.isEmpty() || !restoreGeometry(frame)) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.center() - rect().center());
        }
    }
    connect(home_, &HomeView::editorOpened, this, &MainWindow::expandForEditor);
    connect(home_, &HomeView::editorClosed, this, &MainWindow::returnToHomeFrame);
    connect(home_, &HomeView::recordingControlsChanged, this, &MainWindow::controlsChanged);
    askToStop_ = [this] {
        QMessageBox box(QMessageBox::Question, QStringLiteral("A recording is in progress"),
                        QStringLiteral("Stop the recording, save it and quit?"),
                        QMessageBox::NoButton, this);
        QPushButton* stop = box.addButton(QStringLiteral("Stop and Quit"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Keep Recording"), QMessageBox::RejectRole);
        box.exec();
        return box.clickedButton() == stop;
    };
    askToQuitExport_ = [this] {
        QMessageBox box(QMessageBox::Question, QStringLiteral("An export is running"),
                        QStringLiteral("An export is still running. Quitting now stops it and "
                                       "removes what it has written so far."),
                        QMessageBox::NoButton, this);
        QPushButton* quit = box.addButton(QStringLiteral("Quit Anyway"), QMessageBox::AcceptRole);
        QPushButton* wait = box.addButton(QStringLiteral("Wait"), QMessageBox::RejectRole);
        box.setDefaultButton(wait);
        box.exec();
        return box.clickedButton() == quit;
    };
}

void MainWindow::activate() {
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
    // A sheet open over the window stays in front of it.
    if (QWidget* sheet = QApplication::activeModalWidget(); sheet && sheet != this) {
        sheet->raise();
        sheet->activateWindow();
    }
}

void MainWindow::expandForEditor() {
    QTimer::singleShot(80, this, [this] {
        QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        // An editor closed again meanwhile (a quick Close Editor, a busy machine) has given
        // the home frame back already: it is not enlarged after all.
        if (!screen || !isVisible() || home_->content() != HomeView::Content::editor) {
            return;
        }
        if (const std::optional<QRect> target =
                WindowFit::enlargedFrame(frameGeometry(), screen->availableGeometry())) {
            if (!frameBeforeEditor_) {
                frameBeforeEditor_ = geometry();
            }
            // The frame's decorations stay inside the target.
            const QMargins decorations(geometry().left() - frameGeometry().left(),
                                       geometry().top() - frameGeometry().top(),
                                       frameGeometry().right() - geometry().right(),
                                       frameGeometry().bottom() - geometry().bottom());
            setGeometry(target->marginsRemoved(decorations));
        }
        activate();
    });
}

void MainWindow::returnToHomeFrame() {
    if (showsControlsOnly()) {
        return;
    }
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    // The editor's minimum has just gone with it: the home screen's is taken before the frame,
    // which the editor's would otherwise hold open.
    layout()->activate();
    setGeometry(WindowFit::homeFrame(std::exchange(frameBeforeEditor_, std::nullopt),
                                     screen->availableGeometry()));
}

void MainWindow::controlsChanged(bool controlsOnly) {
    if (controlsOnly == showsControlsOnly()) {
        return;
    }
    const bool visible = isVisible();
    // Changing the window's flags hides it; it is shown again once its new frame is set.
    if (controlsOnly) {
        frameBeforeRecording_ = saveGeometry();
        setWindowState(Qt::WindowNoState);
        home_->showControlsOnly(true);
        menuBar()->hide();
        setMinimumSize(0, 0);
        // The window follows the card's size (a message line coming and going).
        layout()->setSizeConstraint(QLayout::SetFixedSize);
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        layout()->invalidate();
        layout()->activate();
        placeControls();
    } else {
        setWindowFlags(windowFlags() & ~(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint));
        layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        menuBar()->show();
        home_->showControlsOnly(false);
        // The content's minimum again, before the frame comes back.
        layout()->activate();
        restoreGeometry(*std::exchange(frameBeforeRecording_, std::nullopt));
    }
    if (visible) {
        show();
    }
    // Changing the flags makes Qt give up this window as the active one, while the window
    // system keeps the keyboard focus on it: no change of focus is reported, so nothing would
    // make it active again, and what acts only in the active window (the editor's keys, the
    // focus a click gives) would stay dead. Where the focus is still this window, it is the
    // active one.
    if (QGuiApplication::focusWindow() == windowHandle() && !isActiveWindow()) {
        QApplication::setActiveWindow(this);
    }
}

void MainWindow::placeControls() {
    const std::optional<DisplayInfo>& display = home_->recordingVM().selectedDisplay();
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = display ? display->frame : screen ? screen->geometry() : QRect();
    if (area.isEmpty()) {
        return;
    }
    // The window's own area goes in the corner, not its frame: the frame the window had before it
    // became frameless may still be around when this runs, and is gone right after.
    setGeometry(WindowFit::controlsFrame(size(), area));
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (showsControlsOnly()) {
        placeControls();
    }
}

void MainWindow::saveFrame() {
    // The frame of the home screen is kept, not the recording controls'.
    settings_.setValue(frameKey(), frameBeforeRecording_.value_or(saveGeometry()));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    RecordingVM& vm = home_->recordingVM();
    if (stoppingToClose_) {
        event->ignore();
        return;
    }
    if (exports_ && exports_->isExporting() && !askToQuitExport_()) {
        event->ignore();  // the export goes on; the window stays
        return;
    }
    if (vm.isRecording() || vm.isStopping()) {
        if (!askToStop_()) {
            event->ignore();
            return;
        }
        event->ignore();
        stoppingToClose_ = true;
        saveFrame();
        QPointer<MainWindow> self = this;
        whenFinished(this, home_->stopBeforeQuit(), [self](QFuture<void>) {
            if (!self) {
                return;
            }
            self->home_->saveOpenEditor();
            self->closing_ = true;
            self->close();
        });
        return;
    }
    saveFrame();
    home_->saveOpenEditor();
    closing_ = true;
    event->accept();
}

}  // namespace quillorbit
