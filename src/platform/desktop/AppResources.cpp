/*
 * Finds a resource by trying share/quillorbit under a series of folders and returning the first
 * regular file. find passes the running executable's folder to findFrom, which checks the name
 * once and then asks lookIn about each candidate folder.
 */
#include "platform/desktop/AppResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace quillorbit {

namespace {

std::optional<QString> lookIn(const QDir& base, const QString& relativePath) {
    const QFileInfo file(base.filePath(QStringLiteral("share/quillorbit/") + relativePath));
    if (file.isFile()) {
        return file.absoluteFilePath();
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> AppResources::findFrom(const QString& executableDir,
                                              const QString& relativePath) {
    // Cleaning comes before the checks so that inner steps are folded: "a/../../x" becomes "../x"
    // and is refused, while "a/../b" becomes "b" and passes.
    const QString clean = QDir::cleanPath(relativePath);
    if (clean.isEmpty() || QDir::isAbsolutePath(clean) || clean == QLatin1String("..") ||
        clean.startsWith(QLatin1String("../"))) {
        return std::nullopt;
    }
    QDir dir(executableDir);
    // A separate copy climbs here, so the loop below still starts at the executable's own folder.
    if (QDir parent = dir; parent.cdUp()) {
        if (auto found = lookIn(parent, clean)) {
            return found;
        }
    }
    // The executable's own folder and every folder above it.
    for (;;) {
        if (auto found = lookIn(dir, clean)) {
            return found;
        }
        if (!dir.cdUp()) {
            return std::nullopt;
        }
    }
}

std::optional<QString> AppResources::find(const QString& relativePath) {
    return findFrom(QCoreApplication::applicationDirPath(), relativePath);
}

}  // namespace quillorbit
