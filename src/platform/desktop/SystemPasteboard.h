#pragma once

#include "platform/desktop/Pasteboard.h"

namespace quillorbit {

// The pasteboard of the running Qt application (QClipboard, the X11 CLIPBOARD selection). File
// references are offered as "text/uri-list" and as "x-special/gnome-copied-files" (a copy, not
// a cut), which file managers paste as files; an image is offered in Qt's image formats
// (PNG among them). The content stays available while the application runs. Main thread only;
// needs a QGuiApplication.
class SystemPasteboard final : public Pasteboard {
  public:
    void clear() override;
    [[nodiscard]] bool write(const PasteboardContent& content) override;
};

}  // namespace quillorbit
