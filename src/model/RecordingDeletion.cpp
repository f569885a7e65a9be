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
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace quillorbit {

namespace fs = std::filesystem;

namespace {

fs::path deletionNativePath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

bool deletionEntryExists(const QString& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(deletionNativePath(path), ec));
}

QString deletionSystemMessage(const std::error_code& ec) {
    return QString::fromLocal8Bit(ec.message());
}

Error deletionRefused(const QString& shown, const QString& reason) {
    return Error(QStringLiteral("removeFailed"),
                 QStringLiteral("“%1” couldn’t be removed: %2").arg(shown, reason));
}

const QString& nothingDeleted() {
    static const QString text = QStringLiteral(" Nothing was deleted.");
    return text;
}

// What a deletion removes, in order: a folder's content before the folder.
struct DeletionPlan {
    QStringList entries;  // full paths
    QStringList files;    // what is not a folder, relative to the media folder
};

// Throws when the entries of `folder` (shown as `shownFolder`) could not be removed; `entry`
// names one of them.
void checkEntriesRemovable(const QString& folder, const QString& shownFolder,
                           const QString& entry) {
    const QByteArray name = QFile::encodeName(folder);
    // The rights this program acts with, as the removal itself will.
    if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0) {
        throw deletionRefused(
            entry,
            QStringLiteral("its folder “%1” is read-only.").arg(shownFolder) + nothingDeleted());
    }
    if (::faccessat(AT_FDCWD, name.constData(), X_OK, AT_EACCESS) != 0) {
        throw deletionRefused(entry,
                              QStringLiteral("its folder “%1” can’t be entered.").arg(shownFolder) +
                                  nothingDeleted());
    }
}

QString relativeName(const QString& parent, const QString& name) {
    return parent.isEmpty() ? name : parent + QLatin1Char('/') + name;
}

void planEntry(const QString& path, const QString& relative, DeletionPlan& plan);

// Plans the content of the folder at `path` (`relative` to the media folder; empty for the
// media folder itself).
void planFolderContent(const QString& path, const QString& relative, DeletionPlan& plan) {
    const QString shownFolder = relative.isEmpty() ? QFileInfo(path).fileName() : relative;
    QStringList names;
    std::error_code ec;
    for (fs::directory_iterator it(deletionNativePath(path), ec), end; !ec && it != end;
         it.increment(ec)) {
        names.append(QFile::decodeName(it->path().filename().c_str()));
    }
    if (ec) {
        throw deletionRefused(shownFolder, QStringLiteral("what it holds can’t be listed: ") +
                                               deletionSystemMessage(ec) + QLatin1Char('.') +
                                               nothingDeleted());
    }
    if (names.isEmpty()) {
        return;
    }
    names.sort();
    checkEntriesRemovable(path, shownFolder, relativeName(relative, names.first()));
    // In a folder that keeps its users' entries apart (the sticky bit), only the owner of an
    // entry or of the folder removes it.
    struct stat folder {};
    const uid_t self = ::geteuid();
    const bool keepsApart = ::lstat(QFile::encodeName(path).constData(), &folder) == 0 &&
                            (folder.st_mode & S_ISVTX) != 0 && self != 0 && folder.st_uid != self;
    for (const QString& name : names) {
        const QString entry = path + QLatin1Char('/') + name;
        struct stat st {};
        if (keepsApart && ::lstat(QFile::encodeName(entry).constData(), &st) == 0 &&
            st.st_uid != self) {
            throw deletionRefused(relativeName(relative, name),
                                  QStringLiteral("it belongs to another user, and its folder "
                                                 "“%1” lets only its owner remove it.")
                                          .arg(shownFolder) +
                                      nothingDeleted());
        }
        planEntry(entry, relativeName(relative, name), plan);
    }
}

void planEntry(const QString& path, const QString& relative, DeletionPlan& plan) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(deletionNativePath(path), ec);
    if (fs::is_directory(status)) {
        planFolderContent(path, relative, plan);
    } else {
        plan.files.append(relative);
    }
    plan.entries.append(path);
}

QStringList notedFiles(const QString& note) {
    if (!deletionEntryExists(note)) {
        return {};
    }
    try {
        const auto bytes = JsonFile::readAll(note, RecordingProject::kMaxFileBytes);
        if (!bytes) {
            throw Error(QStringLiteral("fileTooLarge"), QStringLiteral("It is too large."));
        }
        QStringList files;
        for (const QJsonValue& v : JsonFile::parse(*bytes).toArray()) {
            if (v.isString() && !v.toString().isEmpty()) {
                files.append(v.toString());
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

std::error_code RecordingDeletion::removeEntry(const QString& path) {
    if (::remove(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        return {errno, std::generic_category()};
    }
    return {};
}

QString RecordingDeletion::notePath(const QUuid& id) {
    return ProjectLibrary::recordingsFolder() + QLatin1Char('/') + json::uuidText(id) +
           QStringLiteral(".deleting");
}

void RecordingDeletion::run(const QUuid& id, const EntryRemover& remove) {
    const EntryRemover& removeOne = remove ? remove : EntryRemover(&RecordingDeletion::removeEntry);
    const QString media = ProjectLibrary::mediaFolderPath(id);
    const QString document = ProjectLibrary::documentPath(id);
    const QString note = notePath(id);
    const bool hasMedia = deletionEntryExists(media);
    const bool hasDocument = deletionEntryExists(document);
    if (!hasMedia && !hasDocument) {
        removeEntry(note);  // a note left of a finished deletion; no matter if it stays
        return;
    }

    // Everything that would stop the removal is found before anything goes.
    const QString recordings = ProjectLibrary::recordingsFolder();
    if (::faccessat(AT_FDCWD, QFile::encodeName(recordings).constData(), W_OK | X_OK, AT_EACCESS) !=
        0) {
        throw deletionRefused(QFileInfo(hasMedia ? media : document).fileName(),
                              QStringLiteral("its folder is read-only.") + nothingDeleted());
    }
    DeletionPlan plan;
    if (hasMedia) {
        planEntry(media, QString(), plan);
    }
    std::error_code ec;
    if (hasDocument && fs::is_directory(fs::symlink_status(deletionNativePath(document), ec)) &&
        !fs::is_empty(deletionNativePath(document), ec)) {
        throw deletionRefused(
            QFileInfo(document).fileName(),
            QStringLiteral("it is a folder with files in it.") + nothingDeleted());
    }
    if (hasMedia) {
        // What was there, for the card of a deletion that stops part way; kept across tries.
        QStringList files = notedFiles(note);
        const QSet<QString> known(files.cbegin(), files.cend());
        for (const QString& file : std::as_const(plan.files)) {
            if (!known.contains(file)) {
                files.append(file);
            }
        }
        try {
            JsonFile::write(note, QJsonDocument(QJsonArray::fromStringList(files)).toJson());
        } catch (const Error& e) {
            throw deletionRefused(QFileInfo(media).fileName(),
                                  QStringLiteral("the note of what it holds couldn’t be "
                                                 "written: ") +
                                      e.userMessage() + nothingDeleted());
        }
    }

    for (const QString& entry : std::as_const(plan.entries)) {
        if (const std::error_code failed = removeOne(entry)) {
            const QString relative = entry.mid(media.size() + 1);
            throw deletionRefused(
                relative.isEmpty() ? QFileInfo(media).fileName() : relative,
                deletionSystemMessage(failed) +
                    QStringLiteral(". Some of the recording’s files are gone already; its card "
                                   "in the library says which."));
        }
    }
    if (hasDocument) {
        if (const std::error_code failed = removeOne(document)) {
            throw deletionRefused(QFileInfo(document).fileName(), deletionSystemMessage(failed));
        }
    }
    if (const std::error_code failed = removeEntry(note)) {
        printLine(QStringLiteral("The deletion note %1 could not be removed: %2")
                      .arg(note, deletionSystemMessage(failed)));
    }
}

QStringList RecordingDeletion::missingAfterStop(const QUuid& id) {
    const QString media = ProjectLibrary::mediaFolderPath(id);
    QStringList missing;
    for (const QString& file : notedFiles(notePath(id))) {
        if (!deletionEntryExists(media + QLatin1Char('/') + file)) {
            missing.append(file);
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
