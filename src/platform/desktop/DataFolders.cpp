/*
 * Works out the user's data, cache and desktop folders from the environment and Qt, and creates
 * folders only their owner can enter. The lookups keep no state and create nothing;
 * createPrivateFolder works on whatever path its caller gives it.
 */
#include "platform/desktop/DataFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quillorbit {

QString DataFolders::userDataHome() {
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) {
        return QDir::cleanPath(xdg);
    }
    return QDir::homePath() + QStringLiteral("/.local/share");
}

QString DataFolders::userCacheHome() {
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) {
        return QDir::cleanPath(xdg);
    }
    // Without a home folder there is no cache folder: "/.cache" is nobody's.
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home)) {
        return {};
    }
    return QDir::cleanPath(home + QStringLiteral("/.cache"));
}

QStringList DataFolders::desktopFolders() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return desktop.isEmpty() ? QStringList() : QStringList{desktop};
}

bool DataFolders::createPrivateFolder(const QString& path) {
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(clean).isDir()) {
        return true;
    }
    // Create from the topmost missing folder down, each with owner-only access.
    QStringList missing;
    QString current = clean;
    // Prepending puts parents first, since mkdir makes one level at a time: if only /home/u
    // exists, /home/u/a/b gives /home/u/a, then /home/u/a/b.
    while (!QFileInfo::exists(current)) {
        missing.prepend(current);
        const QString parent = QFileInfo(current).path();
        // The root is its own parent, so without this the climb could go on forever.
        if (parent == current) {
            break;
        }
        current = parent;
    }
    constexpr QFile::Permissions kOwnerOnly =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // The mode is given at creation, so a new folder is not open to others even briefly.
    for (const QString& folder : missing) {
        // Another process may have created it meanwhile; that is fine.
        if (!QDir().mkdir(folder, kOwnerOnly) && !QFileInfo(folder).isDir()) {
            return false;
        }
    }
    // When a plain file already sits at the path, nothing was missing and the loop did nothing;
    // this check then returns false.
    return QFileInfo(clean).isDir();
}

}  // namespace quillorbit
