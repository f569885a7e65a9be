/*
 * Confines writes and deletes of side files to one folder by resolving paths on disk at the moment
 * of use. Both operations ask contains() first, and sideFilePath() uses the same test to choose
 * between the path a document names and a fallback name. A refused write throws, while a refused
 * delete returns false.
 */
#include "editor/ProjectMediaFolder.h"

#include "model/JsonFile.h"
#include "model/JsonReader.h"
#include "platform/base/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillorbit {

ProjectMediaFolder::ProjectMediaFolder(QString path) : path_(std::move(path)) {}

ProjectMediaFolder ProjectMediaFolder::besideDocument(const QString& documentPath,
                                                      const QUuid& projectID) {
    return ProjectMediaFolder(
        QFileInfo(documentPath).absoluteDir().filePath(json::uuidText(projectID)));
}

QString ProjectMediaFolder::filePath(const QString& name) const {
    return QDir(path_).filePath(name);
}

bool ProjectMediaFolder::contains(const QString& filePath) const {
    // canonicalFilePath() is empty for a path that does not exist, so until the folder has been
    // created nothing counts as inside it and write() throws.
    const QString folder = QFileInfo(path_).canonicalFilePath();
    const QFileInfo file(filePath);
    if (folder.isEmpty() || file.fileName().isEmpty()) {
        return false;
    }
    // Only the parent is resolved, so a link lying in the folder counts as inside wherever it
    // points. The added slash keeps a sibling out: /a/bc is not inside /a/b.
    const QString parent = QFileInfo(file.absolutePath()).canonicalFilePath();
    return !parent.isEmpty() && (parent == folder || parent.startsWith(folder + QLatin1Char('/')));
}

QString ProjectMediaFolder::sideFilePath(const std::optional<QUrl>& named,
                                         const QString& fallbackName) const {
    if (named && named->isLocalFile() && contains(named->toLocalFile())) {
        return named->toLocalFile();
    }
    return filePath(fallbackName);
}

void ProjectMediaFolder::write(const QString& filePath, const QByteArray& bytes) const {
    const QString name = QFileInfo(filePath).fileName();
    if (!contains(filePath)) {
        throw Error(QStringLiteral("writeFailed"),
                    QStringLiteral("The file “%1” couldn’t be saved: it is not inside the "
                                   "recording’s media folder “%2”.")
                        .arg(name, path_));
    }
    // The temporary file replaces a link by renaming; a link left in place would be followed.
    if (QFileInfo(filePath).isSymLink() && !QFile::remove(filePath)) {
        throw Error(QStringLiteral("writeFailed"),
                    QStringLiteral("The file “%1” couldn’t be saved: the link there couldn’t be "
                                   "removed.")
                        .arg(name));
    }
    JsonFile::write(filePath, bytes);
}

bool ProjectMediaFolder::remove(const QString& filePath) const {
    if (!contains(filePath)) {
        return false;
    }
    // A failed delete gives false, the same answer as a path outside the folder.
    try {
        JsonFile::removeIfPresent(filePath);
        return true;
    } catch (const Error&) {
        return false;
    }
}

}  // namespace quillorbit
