#include "export/ExportTemporaryFolder.h"

#include "platform/base/Error.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <system_error>

namespace quillorbit {

namespace {

constexpr mode_t kPrivateMode = 0700;

Error unsafe(const QString& folder, const QString& what) {
    return Error(
        QStringLiteral("unsafeTemporaryFolder"),
        QStringLiteral("The temporary folder “%1” %2, so exports can’t use it.").arg(folder, what));
}

Error failed(const QString& folder, int error) {
    return Error(QStringLiteral("temporaryFolderFailed"),
                 QStringLiteral("The temporary folder “%1” couldn’t be used: %2")
                     .arg(folder, QString::fromStdString(std::generic_category().message(error))));
}

// Makes the missing folders above `path` with mode 0700, outermost first. A failure is left
// for the making of `path` itself to report.
void makeMissingParents(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0) {
        return;
    }
    const QByteArray parent = path.left(slash);
    struct stat st {};
    if (::lstat(parent.constData(), &st) == 0) {
        return;
    }
    makeMissingParents(parent);
    ::mkdir(parent.constData(), kPrivateMode);
}

}  // namespace

QString ExportTemporaryFolder::defaultPath() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty()) {
        base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    }
    return QDir(base).filePath(QStringLiteral("QuillOrbit/export-tmp"));
}

QString ExportTemporaryFolder::prepare(const QString& folder) {
    // No trailing "/": a link at the path itself must not be followed.
    const QString path = QDir::cleanPath(folder);
    const QByteArray name = QFile::encodeName(path);
    makeMissingParents(name);
    if (::mkdir(name.constData(), kPrivateMode) != 0 && errno != EEXIST) {
        throw failed(path, errno);
    }
    const int dir = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        const int error = errno;
        struct stat st {};
        if (::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
            throw unsafe(path, QStringLiteral("is a link"));
        }
        if (error == ENOTDIR) {
            throw unsafe(path, QStringLiteral("is not a folder"));
        }
        throw failed(path, error);
    }
    // Looked at and mended through the folder opened, never through its name again.
    struct stat st {};
    int error = ::fstat(dir, &st) == 0 ? 0 : errno;
    const bool own = error == 0 && st.st_uid == ::geteuid();
    if (own && (st.st_mode & 07777) != kPrivateMode && ::fchmod(dir, kPrivateMode) != 0) {
        error = errno;
    }
    ::close(dir);
    if (error != 0) {
        throw failed(path, error);
    }
    if (!own) {
        throw unsafe(path, QStringLiteral("belongs to another user"));
    }
    return path;
}

}  // namespace quillorbit
