/*
 * Renames through one Linux system call that itself refuses an existing target, leaving no gap
 * between a check and the rename.
 */
#include "platform/desktop/FileOperations.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quillorbit {

std::optional<QString> FileOperations::renameNoReplace(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0) {
        return std::nullopt;
    }
    // errno is read before another system call can overwrite it.
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace quillorbit
