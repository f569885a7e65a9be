#pragma once

#include <QUrl>

namespace quillorbit {

// Shows files to the user in the desktop's file manager.
class FileReveal {
  public:
    // Asks the file manager (org.freedesktop.FileManager1.ShowItems over the session bus) to
    // show the folder of `file` with the file selected; when no file manager answers, the
    // folder is opened instead. Returns at once; main thread.
    static void reveal(const QUrl& file);
};

}  // namespace quillorbit
