#pragma once

#include "platform/desktop/UserDefaults.h"
#include "ui/common/FilePanel.h"

#include <QList>
#include <QString>

namespace quillorbit {

// Where the file panels start. Files fall into a few kinds; a panel opens in the folder last
// used for its kind (remembered in the user's settings when a panel is confirmed), else in the
// desktop's folder for that kind (Videos, Pictures, Music, Documents), else in the home folder.
// Main thread only.
class FilePanelFolders {
  public:
    enum class Kind { movies, pictures, music, captions, documents, folders };

    explicit FilePanelFolders(UserDefaults& defaults);

    // The kind of a panel that offers `kinds`: the first that is a movie, picture, sound or
    // subtitle type decides; JSON and plain text alone are documents.
    static Kind kindOf(const QList<FileKind>& kinds);

    // The folder a panel of `kind` opens in; always an existing folder.
    QString startFolder(Kind kind) const;
    // The user confirmed `path` in a panel of `kind`: the folder it is in (for a folder panel,
    // the folder itself) is where the next panel of that kind opens.
    void remember(Kind kind, const QString& path);

    // The desktop's own folder for `kind` (the XDG user folder), whether or not it exists.
    static QString desktopFolder(Kind kind);

  private:
    UserDefaults& defaults_;
};

}  // namespace quillorbit
