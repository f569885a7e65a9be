#include "platform/desktop/SystemPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

namespace quillorbit {

void SystemPasteboard::clear() {
    QGuiApplication::clipboard()->clear();
}

bool SystemPasteboard::write(const PasteboardContent& content) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* data = new QMimeData;
    if (!content.fileURLs.isEmpty()) {
        data->setUrls(content.fileURLs);
        QStringList lines{QStringLiteral("copy")};
        for (const QUrl& url : content.fileURLs) {
            lines << QString::fromUtf8(url.toEncoded());
        }
        data->setData(QStringLiteral("x-special/gnome-copied-files"),
                      lines.join(QLatin1Char('\n')).toUtf8());
    }
    if (!content.text.isEmpty()) {
        data->setText(content.text);
    }
    if (!content.image.isNull()) {
        data->setImageData(content.image);
    }
    clipboard->setMimeData(data);  // the clipboard owns it from here
    // While this application owns the clipboard, it hands back the very data it was given;
    // when the desktop refused the ownership, it offers some other owner's data instead.
    return clipboard->mimeData() == data;
}

}  // namespace quillorbit
