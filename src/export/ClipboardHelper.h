#pragma once

#include "platform/desktop/Pasteboard.h"

#include <QUrl>

namespace quillorbit {

// Puts an exported file on the pasteboard so it can be pasted into other applications as a
// file; a GIF is offered as an image as well. Main thread only (the pasteboard's rule).
class ClipboardHelper {
  public:
    ClipboardHelper() = delete;

    // Empties the pasteboard, then offers the file at `url`. Throws ClipboardError copyFailed
    // when the pasteboard refuses it; it then stays empty.
    static void copyVideoToClipboard(const QUrl& url, Pasteboard& pasteboard);

    // As copyVideoToClipboard, then, when the file reads as an image (its first frame), offers
    // that image beside the file reference. A file that does not read as an image still leaves
    // the reference on the pasteboard; nothing is reported.
    static void copyGIFToClipboard(const QUrl& url, Pasteboard& pasteboard);
};

}  // namespace quillorbit
