#include "app/MainWindow.h"

#include "app/WindowFit.h"
#include "recording/FutureSupport.h"
#include "recording/RecordingVM.h"
#include "ui/common/SettingsStore.h"
#include "ui/home/HomeView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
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
    setMinimumSize(800, 600);
    setCentralWidget(home_);
    recordingMenu_ = menuBar()->addMenu(QStringLiteral("&Recording"));
    resize(1180, 760);
    const QByteArray frame = settings_.value(frameKey()).toByteArray();
    if (frame.isEmpty() || !restoreGeometry(frame)) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.center() - rect().center());
        }
    }
    connect(home_, &HomeView::editorOpened, this, &MainWindow::expandForEditor);
    askToStop_ = [this] {
        QMessageBox box(QMessageBox::Question, QStringLiteral("A recording is in progress"),
                        QStringLiteral("Stop the recording, save it and quit?"),
                        QMessageBox::NoButton, this);
        QPushButton* stop = box.addButton(QStringLiteral("Stop and Quit"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Keep Recording"), QMessageBox::RejectRole);
        box.exec();
        return box.clickedButton() == stop;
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
        if (!screen || !isVisible()) {
            return;
        }
        if (const std::optional<QRect> target =
                WindowFit::enlargedFrame(frameGeometry(), screen->availableGeometry())) {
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

void MainWindow::saveFrame() {
    settings_.setValue(frameKey(), saveGeometry());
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
