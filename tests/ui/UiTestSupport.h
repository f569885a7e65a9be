#pragma once

// Helpers of the view tests: waiting on the event loop and pictures of widgets.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLayout>
#include <QString>
#include <QThread>
#include <QWidget>

namespace quillorbit::testing {

// Spins the event loop until `done` holds or the time runs out; whether it held.
template <class F>
bool spinUntil(F done, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

inline void spinFor(int ms) {
    spinUntil([] { return false; }, ms);
}

// Renders `widget` offscreen (laid out at its current size) and returns the picture; also
// writes it as <build>/ui-snapshots/<name>.png so people can look at it.
inline QImage renderToPng(QWidget& widget, const QString& name) {
    widget.ensurePolished();
    if (QLayout* layout = widget.layout()) {
        layout->activate();
    }
    const QImage image = widget.grab().toImage();
    const QString folder = QStringLiteral(QO_BINARY_DIR "/ui-snapshots");
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    return image;
}

}  // namespace quillorbit::testing
