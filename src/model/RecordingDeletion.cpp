#include "model/RecordingDeletion.h"

#include "model/JsonFile.h"
#include "model/JsonReader.h"
#include "model/ProjectLibrary.h"
#include "model/RecordingProject.h"
#include "platform/base/Console.h"
#include "platform/base/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <memory>

namespace quillorbit {

namespace {

std::error_code lastSystemError() {
    return {errno, std::generic_category()};
}

QString deletionSystemMessage(const std::error_code& ec) {
    return QString::fromLocal8Bit(ec.message());
}

// A name as the file system gave it, as it is shown: bytes that are not UTF-8 become
// replacement characters.
QString shownName(const QByteArray& name) {
    return QFile::decodeName(name);
}

QByteArray relativeName(const QByteArray& parent, const QByteArray& name) {
    return parent.isEmpty() ? name : parent + '/' + name;
}

Error deletionRefused(const QString& shown, const QString& reason) {
    return Error(QStringLiteral("removeFailed"),
                 QStringLiteral("“%1” couldn’t be removed: %2").arg(shown, reason));
}

const QString& nothingDeleted() {
    static const QString text = QStringLiteral(" Nothing was deleted.");
    return text;
}

Error stoppedPartWay(const QString& shown, const std::error_code& failed) {
    return deletionRefused(shown, deletionSystemMessage(failed) +
                                      QStringLiteral(". Some of the recording’s files are gone "
                                                     "already; its card in the library says "
                                                     "which."));
}

// An open folder: its listing, and the descriptor the looks and removals in it go through.
struct FolderCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};
using OpenFolder = std::unique_ptr<DIR, FolderCloser>;

// Opens the folder `name` in the folder open at `parent` (AT_FDCWD: the current folder), with
// O_NOFOLLOW unless `flags` says otherwise: never through a link. Null, with errno, when it
// cannot be opened.
OpenFolder openFolder(int parent, const QByteArray& name, int flags = O_NOFOLLOW) {
    const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
    if (fd < 0) {
        return nullptr;
    }
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return OpenFolder(folder);
}

// The names in an open folder, in the order of their bytes.
std::error_code listFolder(DIR* folder, QList<QByteArray>& names) {
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (!entry) {
            if (errno != 0) {
                return lastSystemError();
            }
            break;
        }
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") {
            names.append(name);
        }
    }
    std::sort(names.begin(), names.end());
    return {};
}

bool entryExists(int parent, const QByteArray& name) {
    struct stat st {};
    return ::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// A folder itself, not a link to one.
bool isFolder(int parent, const QByteArray& name) {
    struct stat st {};
    return ::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(st.st_mode);
}

// What a deletion found, what is not a folder in the tree: paths relative to the media folder.
struct DeletionPlan {
    QList<QByteArray> files;
};

// Throws when the entries of the folder open at `folder` (shown as `shownFolder`) could not be
// removed; `entry` names one of them. The folder itself is checked, the one listed, with no
// look up of a name (which would need the right to enter it).
void checkEntriesRemovable(int folder, const QString& shownFolder, const QString& entry) {
    const auto allows = [folder](int access) {
        // The rights this program acts with, as the removal itself will.
        return ::faccessat(folder, "", access, AT_EACCESS | AT_EMPTY_PATH) == 0;
    };
    if (!allows(W_OK)) {
        throw deletionRefused(
            entry,
            QStringLiteral("its folder “%1” is read-only.").arg(shownFolder) + nothingDeleted());
    }
    if (!allows(X_OK)) {
        throw deletionRefused(entry,
                              QStringLiteral("its folder “%1” can’t be entered.").arg(shownFolder) +
                                  nothingDeleted());
    }
}

// The refusal of a deletion that could not list what the folder shown as `shown` holds.
Error unlistable(const QString& shown, const std::error_code& ec) {
    return deletionRefused(shown, QStringLiteral("what it holds can’t be listed: ") +
                                      deletionSystemMessage(ec) + QLatin1Char('.') +
                                      nothingDeleted());
}

void planEntry(int parent, const QByteArray& name, const QByteArray& relative, DeletionPlan& plan);

// Plans the content of the folder `name` in the folder open at `parent` (`relative` to the
// media folder; empty for the media folder itself).
void planFolderContent(int parent, const QByteArray& name, const QByteArray& relative,
                       DeletionPlan& plan) {
    const QString shownFolder = shownName(relative.isEmpty() ? name : relative);
    const auto unlisted = [&](const std::error_code& ec) { return unlistable(shownFolder, ec); };
    const OpenFolder folder = openFolder(parent, name);
    if (!folder) {
        throw unlisted(lastSystemError());
    }
    QList<QByteArray> names;
    if (const std::error_code ec = listFolder(folder.get(), names)) {
        throw unlisted(ec);
    }
    if (names.isEmpty()) {
        return;
    }
    const int at = ::dirfd(folder.get());
    checkEntriesRemovable(at, shownFolder, shownName(relativeName(relative, names.first())));
    // In a folder that keeps its users' entries apart (the sticky bit), only the owner of an
    // entry or of the folder removes it.
    struct stat folderStat {};
    const uid_t self = ::geteuid();
    const bool keepsApart = ::fstat(at, &folderStat) == 0 && (folderStat.st_mode & S_ISVTX) != 0 &&
                            self != 0 && folderStat.st_uid != self;
    for (const QByteArray& entry : std::as_const(names)) {
        struct stat st {};
        if (keepsApart && ::fstatat(at, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            st.st_uid != self) {
            throw deletionRefused(shownName(relativeName(relative, entry)),
                                  QStringLiteral("it belongs to another user, and its folder "
                                                 "“%1” lets only its owner remove it.")
                                          .arg(shownFolder) +
                                      nothingDeleted());
        }
        planEntry(at, entry, relativeName(relative, entry), plan);
    }
}

void planEntry(int parent, const QByteArray& name, const QByteArray& relative, DeletionPlan& plan) {
    if (isFolder(parent, name)) {
        planFolderContent(parent, name, relative, plan);
    } else if (!relative.isEmpty()) {
        plan.files.append(relative);
    }
}

// Removes, with `remove`, the entry `name` in the folder open at `parent`: a folder's content
// first, as it is when the removals reach it, then the entry itself. `path` is its full path and
// `relative` its path in the media folder (empty for the media folder itself), as shown. Throws
// the error of a deletion stopped part way at the first removal that fails.
void removeTree(int parent, const QByteArray& name, const QString& path, const QByteArray& relative,
                const RecordingDeletion::EntryRemover& remove);

// Removes, with `remove`, what the folder open as `folder` holds now, a folder's content before
// the folder, each entry by its name in the folder opened. `path` is the folder's full path and
// `relative` its path in the media folder (empty for the media folder itself), as shown.
void removeFolderContent(DIR* folder, const QString& path, const QByteArray& relative,
                         const RecordingDeletion::EntryRemover& remove) {
    QList<QByteArray> names;
    if (const std::error_code ec = listFolder(folder, names)) {
        throw stoppedPartWay(relative.isEmpty() ? QFileInfo(path).fileName() : shownName(relative),
                             ec);
    }
    const int at = ::dirfd(folder);
    for (const QByteArray& name : std::as_const(names)) {
        removeTree(at, name, path + QLatin1Char('/') + shownName(name),
                   relativeName(relative, name), remove);
    }
}

void removeTree(int parent, const QByteArray& name, const QString& path, const QByteArray& relative,
                const RecordingDeletion::EntryRemover& remove) {
    const QString shown = relative.isEmpty() ? QFileInfo(path).fileName() : shownName(relative);
    // Opening it as a folder without following a link is what tells: a link or a file, also one
    // that took a folder's place meanwhile, is removed as it is.
    const OpenFolder folder = openFolder(parent, name);
    if (!folder && errno != ELOOP && errno != ENOTDIR && errno != ENOENT) {
        throw stoppedPartWay(shown, lastSystemError());
    }
    if (folder) {
        removeFolderContent(folder.get(), path, relative, remove);
    }
    if (const std::error_code failed = remove({parent, name, path})) {
        throw stoppedPartWay(shown, failed);
    }
}

// A name in the note: its text when it is UTF-8, else its bytes in base 64.
QJsonValue noteValue(const QByteArray& name) {
    const QString text = QString::fromUtf8(name);
    if (text.toUtf8() == name) {
        return text;
    }
    return QJsonObject{{QStringLiteral("bytes"), QString::fromLatin1(name.toBase64())}};
}

QByteArray nameOfNoteValue(const QJsonValue& value) {
    if (value.isString()) {
        return value.toString().toUtf8();
    }
    return QByteArray::fromBase64(
        value.toObject().value(QStringLiteral("bytes")).toString().toLatin1());
}

QList<QByteArray> notedFiles(const QString& note) {
    if (!entryExists(AT_FDCWD, QFile::encodeName(note))) {
        return {};
    }
    try {
        const auto bytes = JsonFile::readAll(note, RecordingProject::kMaxFileBytes);
        if (!bytes) {
            throw Error(QStringLiteral("fileTooLarge"), QStringLiteral("It is too large."));
        }
        QList<QByteArray> files;
        for (const QJsonValue& v : JsonFile::parse(*bytes).toArray()) {
            const QByteArray file = nameOfNoteValue(v);
            if (!file.isEmpty()) {
                files.append(file);
            }
        }
        return files;
    } catch (const Error& e) {
        printLine(QStringLiteral("The deletion note %1 could not be read: %2")
                      .arg(QFileInfo(note).fileName(), e.userMessage()));
        return {};
    }
}

}  // namespace

std::error_code RecordingDeletion::removeEntry(const Entry& entry) {
    // Never through a link: a link is removed itself, and a folder only when it is empty. What
    // the entry is tells the removal that meets it, not a look taken before.
    int removed = ::unlinkat(entry.folder, entry.name.constData(), 0);
    if (removed != 0 && errno == EISDIR) {
        removed = ::unlinkat(entry.folder, entry.name.constData(), AT_REMOVEDIR);
    }
    if (removed != 0 && errno != ENOENT) {
        return lastSystemError();
    }
    return {};
}

QString RecordingDeletion::notePath(const QUuid& id) {
    return ProjectLibrary::recordingsFolder() + QLatin1Char('/') + json::uuidText(id) +
           QStringLiteral(".deleting");
}

void RecordingDeletion::run(const QUuid& id, const EntryRemover& remove) {
    const EntryRemover& removeOne = remove ? remove : EntryRemover(&RecordingDeletion::removeEntry);
    const QString recordings = ProjectLibrary::recordingsFolder();
    const QString media = ProjectLibrary::mediaFolderPath(id);
    const QString document = ProjectLibrary::documentPath(id);
    const QString note = notePath(id);
    const QByteArray mediaName = QFile::encodeName(QFileInfo(media).fileName());
    const QByteArray documentName = QFile::encodeName(QFileInfo(document).fileName());
    const QByteArray noteName = QFile::encodeName(QFileInfo(note).fileName());
    const QString shownMedia = QFileInfo(media).fileName();
    const QString shownDocument = QFileInfo(document).fileName();
    const bool hasMedia = entryExists(AT_FDCWD, QFile::encodeName(media));
    const bool hasDocument = entryExists(AT_FDCWD, QFile::encodeName(document));
    if (!hasMedia && !hasDocument) {
        // A note left of a finished deletion; no matter if it stays.
        (void)::unlink(QFile::encodeName(note).constData());
        return;
    }

    // Everything that would stop the removal is found before anything goes.
    const QByteArray recordingsName = QFile::encodeName(recordings);
    if (::faccessat(AT_FDCWD, recordingsName.constData(), W_OK | X_OK, AT_EACCESS) != 0) {
        throw deletionRefused(hasMedia ? shownMedia : shownDocument,
                              QStringLiteral("its folder is read-only.") + nothingDeleted());
    }
    const OpenFolder folder = openFolder(AT_FDCWD, recordingsName, 0);
    if (!folder) {
        throw deletionRefused(hasMedia ? shownMedia : shownDocument,
                              QStringLiteral("its folder can’t be opened: ") +
                                  deletionSystemMessage(lastSystemError()) + QLatin1Char('.') +
                                  nothingDeleted());
    }
    const int at = ::dirfd(folder.get());
    DeletionPlan plan;
    if (hasMedia) {
        planEntry(at, mediaName, QByteArray(), plan);
    }
    if (hasDocument) {
        // A document that is not a folder (a link included) is removed as it is; a folder only
        // when it is empty, which must be known before anything goes.
        const OpenFolder documentFolder = openFolder(at, documentName);
        if (!documentFolder && errno != ELOOP && errno != ENOTDIR && errno != ENOENT) {
            throw unlistable(shownDocument, lastSystemError());
        }
        QList<QByteArray> inside;
        if (documentFolder) {
            if (const std::error_code ec = listFolder(documentFolder.get(), inside)) {
                throw unlistable(shownDocument, ec);
            }
        }
        if (!inside.isEmpty()) {
            throw deletionRefused(
                shownDocument,
                QStringLiteral("it is a folder with files in it.") + nothingDeleted());
        }
    }
    if (hasMedia) {
        // What was there, for the card of a deletion that stops part way; kept across tries.
        QList<QByteArray> files = notedFiles(note);
        const QSet<QByteArray> known(files.cbegin(), files.cend());
        for (const QByteArray& file : std::as_const(plan.files)) {
            if (!known.contains(file)) {
                files.append(file);
            }
        }
        QJsonArray noted;
        for (const QByteArray& file : std::as_const(files)) {
            noted.append(noteValue(file));
        }
        try {
            JsonFile::write(note, QJsonDocument(noted).toJson());
        } catch (const Error& e) {
            throw deletionRefused(shownMedia,
                                  QStringLiteral("the note of what it holds couldn’t be "
                                                 "written: ") +
                                      e.userMessage() + nothingDeleted());
        }
    }

    if (hasMedia) {
        removeTree(at, mediaName, media, QByteArray(), removeOne);
    }
    if (hasDocument) {
        if (const std::error_code failed = removeOne({at, documentName, document})) {
            throw deletionRefused(shownDocument, deletionSystemMessage(failed));
        }
    }
    if (const std::error_code failed = removeEntry({at, noteName, note})) {
        printLine(QStringLiteral("The deletion note %1 could not be removed: %2")
                      .arg(note, deletionSystemMessage(failed)));
    }
}

QStringList RecordingDeletion::missingAfterStop(const QUuid& id) {
    const QByteArray media = QFile::encodeName(ProjectLibrary::mediaFolderPath(id));
    QStringList missing;
    for (const QByteArray& file : notedFiles(notePath(id))) {
        if (!entryExists(AT_FDCWD, media + '/' + file)) {
            missing.append(shownName(file));
        }
    }
    return missing;
}

QString RecordingDeletion::stoppedText(const QStringList& missing) {
    constexpr qsizetype kNamed = 3;
    QString gone = missing.mid(0, kNamed).join(QStringLiteral(", "));
    if (missing.size() > kNamed) {
        gone += QStringLiteral(" and %1 more").arg(missing.size() - kNamed);
    }
    return QStringLiteral(
               "Deleting this recording stopped part way. Gone: %1. Delete it again "
               "to remove the rest.")
        .arg(gone);
}

}  // namespace quillorbit
