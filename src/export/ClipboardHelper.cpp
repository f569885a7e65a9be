#include "export/ClipboardHelper.h"

#include "export/ClipboardError.h"
#include "model/BoundedImageReader.h"

namespace quillorbit {

void ClipboardHelper::copyVideoToClipboard(const QUrl& url, Pasteboard& pasteboard) {
    pasteboard.clear();
    PasteboardContent reference;
    reference.fileURLs = {url};
    if (!pasteboard.write(reference)) {
        throw ClipboardError(ClipboardError::Case::copyFailed);
    }
}

void ClipboardHelper::copyGIFToClipboard(const QUrl& url, Pasteboard& pasteboard) {
    copyVideoToClipboard(url, pasteboard);
    if (!url.isLocalFile()) {
        return;
    }
    // The header is checked before any pixel is decoded, so a crafted file cannot claim a
    // picture too large for memory.
    const QImage image = BoundedImageReader::readScaled(
        url.toLocalFile(), QSize(BoundedImageReader::kMaxSide, BoundedImageReader::kMaxSide));
    if (!image.isNull()) {
        // The copy has succeeded with the reference; the image is a bonus, its outcome unchecked.
        PasteboardContent both;
        both.fileURLs = {url};
        both.image = image;
        (void)pasteboard.write(both);
    }
}

}  // namespace quillorbit
