#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace quillorbit {

// Shows files to the user in the desktop's file manager.
class FileReveal {
  public:
    // Whether something showed the file: called once, later, on the main thread.
    using Done = std::function<void(bool shown)>;

    // Asks the file manager (org.freedesktop.FileManager1.ShowItems over the session bus) to
    // show the folder of `file` with the file selected; when no file manager answers, the
    // folder is opened with the desktop's default handler (openFolder). Returns at once; main
    // thread.
    static void reveal(const QUrl& file, Done done = {});

    // Opens `folder` with `opener` (a program given the folder as its one argument, never
    // through a shell). It counts as shown when the opener ends successfully, or is still
    // running (showing the folder) after a few seconds; not when it cannot be started or
    // fails.
    static void openFolder(const QString& folder, Done done,
                           const QString& opener = QStringLiteral("xdg-open"));
};

}  // namespace quillorbit
