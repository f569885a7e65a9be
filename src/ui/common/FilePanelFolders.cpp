/*
 * Picks the folder a file panel starts in and records the one the user confirmed. The kind derived
 * from the offered MIME types selects a table row, which gives both the settings key and the
 * desktop folder to fall back on. Nothing is cached: startFolder() reads the settings on each
 * call, so it sees what remember() wrote last.
 */
#include "ui/common/FilePanelFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quillorbit {

namespace {

// Each kind's name in the settings and the desktop's folder for it.
struct KindRow {
    FilePanelFolders::Kind kind;
    const char* name;
    QStandardPaths::StandardLocation location;
};

constexpr KindRow kKindRows[] = {
    {FilePanelFolders::Kind::movies, "Movies", QStandardPaths::MoviesLocation},
    {FilePanelFolders::Kind::pictures, "Pictures", QStandardPaths::PicturesLocation},
    {FilePanelFolders::Kind::music, "Music", QStandardPaths::MusicLocation},
    {FilePanelFolders::Kind::captions, "Captions", QStandardPaths::DocumentsLocation},
    {FilePanelFolders::Kind::documents, "Documents", QStandardPaths::DocumentsLocation},
    {FilePanelFolders::Kind::folders, "Folders", QStandardPaths::DocumentsLocation},
};

const KindRow& rowOf(FilePanelFolders::Kind kind) {
    for (const KindRow& row : kKindRows) {
        if (row.kind == kind) {
            return row;
        }
    }
    // Row 4 is documents, the fallback for a value without a row; the index has to follow when
    // rows are inserted or moved.
    return kKindRows[4];
}

// For movies the key is QuillOrbit.FilePanel.LastFolder.Movies; renaming a table entry would leave
// the folder stored under the old key unread.
QString settingsKey(FilePanelFolders::Kind kind) {
    return QStringLiteral("QuillOrbit.FilePanel.LastFolder.") + QLatin1String(rowOf(kind).name);
}

bool isFolder(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

}  // namespace

FilePanelFolders::FilePanelFolders(UserDefaults& defaults) : defaults_(defaults) {}

FilePanelFolders::Kind FilePanelFolders::kindOf(const QList<FileKind>& kinds) {
    for (const FileKind& kind : kinds) {
        const QString& type = kind.mimeType;
        if (type.startsWith(QLatin1String("video/"))) {
            return Kind::movies;
        }
        if (type.startsWith(QLatin1String("image/"))) {
            return Kind::pictures;
        }
        if (type.startsWith(QLatin1String("audio/"))) {
            return Kind::music;
        }
        if (type == FileKind::subRip().mimeType || type == FileKind::webVtt().mimeType) {
            return Kind::captions;
        }
    }
    return Kind::documents;
}

QString FilePanelFolders::desktopFolder(Kind kind) {
    return QStandardPaths::writableLocation(rowOf(kind).location);
}

QString FilePanelFolders::startFolder(Kind kind) const {
    const QString last = defaults_.value(settingsKey(kind)).toString();
    // The remembered folder may have been removed or unmounted since, so it is checked on each
    // call.
    if (isFolder(last)) {
        return last;
    }
    const QString desktop = desktopFolder(kind);
    return isFolder(desktop) ? desktop : QDir::homePath();
}

void FilePanelFolders::remember(Kind kind, const QString& path) {
    const QFileInfo chosen(path);
    // For /a/b.mp4 this stores /a; a chosen folder /a/b is stored as it is, since absolutePath()
    // would give its parent.
    const QString folder =
        kind == Kind::folders ? chosen.absoluteFilePath() : chosen.absolutePath();
    defaults_.setValue(settingsKey(kind), QDir::cleanPath(folder));
}

}  // namespace quillorbit
