#include "model/JsonFile.h"

#include "model/JsonReader.h"
#include "platform/base/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>

namespace quillorbit {

namespace {
// A symbolic link at `path` itself: reading or writing through it would reach a file outside
// the folder the caller means.
bool isLink(const QString& path) {
    std::error_code ec;
    return std::filesystem::is_symlink(
        std::filesystem::symlink_status(QFile::encodeName(path).toStdString(), ec));
}
}  // namespace

std::optional<QByteArray> JsonFile::readAll(const QString& path, qint64 maxBytes, LinkToRead link) {
    const QString name = QFileInfo(path).fileName();
    const auto cannotOpen = [&name](const QString& reason) {
        return Error(QStringLiteral("readFailed"),
                     QStringLiteral("The file “%1” couldn’t be opened: %2").arg(name, reason));
    };
    // Opened without following a link (unless asked) and without waiting: a pipe with no writer
    // would otherwise block the open. What was opened is checked before anything is read from
    // it.
    const int noFollow = link == LinkToRead::refuse ? O_NOFOLLOW : 0;
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | noFollow | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int openError = errno;
        throw cannotOpen(openError == ELOOP && link == LinkToRead::refuse && isLink(path)
                             ? QStringLiteral("it is a symbolic link.")
                             : qt_error_string(openError));
    }
    const auto refuse = [&](const QString& reason) {
        ::close(fd);
        return cannotOpen(reason);
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        throw refuse(qt_error_string(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        throw refuse(QStringLiteral("it is not a plain file."));
    }
    // The descriptor reads as an ordinary blocking one from here on.
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        throw refuse(qt_error_string(errno));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        throw refuse(file.errorString());
    }
    const qint64 known = file.size();
    if (known > maxBytes) {
        return std::nullopt;
    }
    // The buffer is sized for the file as it is now, one byte over, so a file that grew since
    // its size was taken is noticed; only then is the rest read, up to one byte over the limit.
    QByteArray bytes = file.read(known + 1);
    if (bytes.size() > known && bytes.size() <= maxBytes) {
        bytes.append(file.read(maxBytes + 1 - bytes.size()));
    }
    if (file.error() != QFileDevice::NoError) {
        throw Error(
            QStringLiteral("readFailed"),
            QStringLiteral("The file “%1” couldn’t be read: %2").arg(name, file.errorString()));
    }
    if (bytes.size() > maxBytes) {
        return std::nullopt;
    }
    return bytes;
}

QJsonValue JsonFile::parse(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        throw JsonDecodeError(
            QStringLiteral("dataCorrupted"), QString(),
            QStringLiteral("%1 (offset %2)").arg(error.errorString()).arg(error.offset));
    }
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

namespace {
Error writeFailed(const QString& name, const QString& reason) {
    return Error(QStringLiteral("writeFailed"),
                 QStringLiteral("The file “%1” couldn’t be saved: %2").arg(name, reason));
}

// Writes the whole file at `path` through a temporary file renamed into place. A symbolic link
// at `path` would be followed: the file it points to would be replaced.
//
// The file is written unbuffered and the rest written again after a short write: the system
// takes what fits before a full disk (or a file size limit) refuses the rest, and only the write
// that then gets nothing sets the file's error with the system's reason. A short write on its
// own leaves no error ("Unknown error").
void writeWhole(const QString& path, const QByteArray& bytes, const QString& name) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // A file that is there but may not be written (a read-only disk, a file without write
        // permission) is refused by the save file in words of its own with the whole path; the
        // system's reason is the one said.
        const QByteArray encoded = QFile::encodeName(path);
        if (::access(encoded.constData(), W_OK) != 0) {
            const int accessError = errno;
            if (accessError != ENOENT) {
                throw writeFailed(name, qt_error_string(accessError));
            }
        }
        throw writeFailed(name, file.errorString());
    }
    for (qint64 done = 0; done < bytes.size();) {
        // Cleared first: what an earlier call left is no reason of this write's.
        errno = 0;
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        const int writeError = errno;
        if (written <= 0) {
            const QString reason = file.error() != QFileDevice::NoError || writeError == 0
                                       ? file.errorString()
                                       : qt_error_string(writeError);
            file.cancelWriting();
            throw writeFailed(name, reason);
        }
        done += written;
    }
    // The data goes to the disk before the rename; commit() syncs too, but ignores a failure
    // (a disk that filled while the data waited in the cache), so the sync is checked here.
    if (::fsync(file.handle()) != 0) {
        const QString reason = qt_error_string(errno);
        file.cancelWriting();
        throw writeFailed(name, reason);
    }
    if (!file.commit()) {
        throw writeFailed(name, file.errorString());
    }
}
}  // namespace

void JsonFile::write(const QString& path, const QByteArray& bytes, LinkAtPath link) {
    const QString name = QFileInfo(path).fileName();
    if (!isLink(path)) {
        writeWhole(path, bytes, name);
        return;
    }
    if (link == LinkAtPath::refuse) {
        throw writeFailed(name, QStringLiteral("it is a symbolic link."));
    }
    // The complete file is made under a name of its own beside the link, then renamed over the
    // link itself: rename replaces the link, not the file it points to.
    const QString staged = QFileInfo(path).dir().filePath(
        QStringLiteral(".%1.%2").arg(name, QUuid::createUuid().toString(QUuid::WithoutBraces)));
    writeWhole(staged, bytes, name);
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(staged).toStdString(),
                            QFile::encodeName(path).toStdString(), ec);
    if (ec) {
        QFile::remove(staged);
        throw writeFailed(name, QString::fromStdString(ec.message()));
    }
}

void JsonFile::removeIfPresent(const QString& path) {
    QFile file(path);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        return;
    }
    if (!file.remove()) {
        throw Error(QStringLiteral("removeFailed"),
                    QStringLiteral("The file “%1” couldn’t be removed: %2")
                        .arg(info.fileName(), file.errorString()));
    }
}

}  // namespace quillorbit
