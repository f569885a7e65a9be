#pragma once

// Helpers of the view tests: waiting on the event loop (spinUntil) and pictures of widgets.

#include "support/WaitUntil.h"

#include <QDir>
#include <QImage>
#include <QLayout>
#include <QString>
#include <QWidget>

namespace quillorbit::testing {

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
