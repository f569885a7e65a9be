#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

namespace quillorbit {

// What is put on the pasteboard in one go.
struct PasteboardContent {
    QList<QUrl> fileURLs;  // offered as file references other applications paste as files
    QString text;          // offered as plain text when not empty
    QImage image;          // offered as an image when not null
};

// The desktop's general pasteboard (the clipboard). The application uses SystemPasteboard;
// tests give their own. Main thread only.
class Pasteboard {
  public:
    virtual ~Pasteboard() = default;

    // Empties the pasteboard.
    virtual void clear() = 0;

    // Replaces the pasteboard's content with `content`. Returns false when the desktop refused
    // it (the pasteboard then offers nothing of it).
    [[nodiscard]] virtual bool write(const PasteboardContent& content) = 0;
};

}  // namespace quillorbit
