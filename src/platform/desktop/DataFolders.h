#pragma once

#include <QString>
#include <QStringList>

namespace quillorbit {

// Where this user's data lives on the desktop.
class DataFolders {
  public:
    // $XDG_DATA_HOME when it is set to an absolute path, else ~/.local/share. Read anew on
    // every call; never created here.
    static QString userDataHome();

    // The folder for this user's cached data: $XDG_CACHE_HOME when it is set to an absolute
    // path (a relative one is ignored), else ".cache" in the home folder when $HOME is an
    // absolute path; empty when neither is known. Read anew on every call; never created here.
    static QString userCacheHome();

    // The user's Desktop folders (normally one: the XDG desktop directory).
    static QStringList desktopFolders();

    // Creates `path` and every missing folder above it with mode 0700 (only the owner may
    // enter). Returns true when a folder exists at `path` afterwards. Never changes the mode
    // of a folder that already exists.
    [[nodiscard]] static bool createPrivateFolder(const QString& path);
};

}  // namespace quillorbit
