/*
 * Finds, lists and deletes recordings, each stored as a JSON document with a media folder beside
 * it, both named after the project's identifier. Listing first runs recovery if a probe is given,
 * then walks the folder and passes each document through loadDocument. A document ends up among
 * the projects, among the unreadable ones, or is skipped. Deletion is handed to RecordingDeletion,
 * which the listing also asks about deletions that stopped partway.
 */
#include "model/ProjectLibrary.h"

#include "model/AppBrand.h"
#include "model/JsonFile.h"
#include "model/JsonReader.h"
#include "platform/base/Console.h"
#include "platform/base/Error.h"
#include "platform/desktop/DataFolders.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

namespace quillorbit {

namespace fs = std::filesystem;

namespace {
fs::path nativePath(const QString& path) {
    // Uses Qt's own file name encoding, so that the filesystem calls and the Qt calls mean the
    // same file.
    return fs::path(QFile::encodeName(path).toStdString());
}

QString systemMessage(const std::error_code& ec) {
    return QString::fromLocal8Bit(ec.message());
}

// The project in one document, or nothing when it is to be skipped silently. Throws Error with
// the reason the document cannot be read.
std::optional<RecordingProject> loadDocument(const QString& path, bool includeInvalid) {
    RecordingProject project = RecordingProject::readFile(path);
    // Saving and deleting go by the identifier: a document under another name would stand for
    // the project of that identifier, and deleting it would take that project's media.
    const QString expectedName = json::uuidText(project.id) + QStringLiteral(".json");
    // The comparison is exact, so a name that differs just in letter case is refused too.
    if (QFileInfo(path).fileName() != expectedName) {
        throw Error(QStringLiteral("identifierMismatch"),
                    QStringLiteral("The document’s identifier %1 doesn’t match its file name.")
                        .arg(json::uuidText(project.id)));
    }
    project.sanitizeForUse();

    const QUrl& video = project.videoFileURL;
    // A missing video is a silent skip, even with includeInvalid; that flag lifts just the size
    // test below.
    if (!video.isLocalFile() || !QFileInfo::exists(video.toLocalFile())) {
        return std::nullopt;
    }
    if (!includeInvalid && !ProjectLibrary::hasUsableMovieFile(video)) {
        return std::nullopt;
    }
    return project;
}

// The identifier a document's name stands for ("<ID>.json", ID in upper case), if any.
std::optional<QUuid> identifierOfName(const QString& name) {
    // Cuts five characters without looking at them, so the caller must have checked the suffix
    // first.
    return json::uuidFromText(name.chopped(QStringLiteral(".json").size()));
}

}  // namespace

QString ProjectLibrary::recordingsFolder() {
    return AppBrand::applicationSupportDirectory(QStringLiteral("Recordings"));
}

QString ProjectLibrary::documentPath(const QUuid& id) {
    return recordingsFolder() + QLatin1Char('/') + json::uuidText(id) + QStringLiteral(".json");
}

QString ProjectLibrary::mediaFolderPath(const QUuid& id) {
    return recordingsFolder() + QLatin1Char('/') + json::uuidText(id);
}

QString ProjectLibrary::createMediaFolder(const QUuid& id) {
    const QString path = mediaFolderPath(id);
    if (!DataFolders::createPrivateFolder(path)) {
        throw Error(
            QStringLiteral("createFailed"),
            QStringLiteral("The folder for the recording couldn’t be created at “%1”.").arg(path));
    }
    return path;
}

QList<RecordingProject> ProjectLibrary::loadRecordingProjects(
    bool includeInvalid, const RecordingRecovery::MovieProbe& recoverWith) {
    return listRecordings(includeInvalid, recoverWith).projects;
}

ProjectLibrary::Listing ProjectLibrary::listRecordings(
    bool includeInvalid, const RecordingRecovery::MovieProbe& recoverWith) {
    const QString folder = recordingsFolder();
    if (recoverWith) {
        // Runs before the folder is opened, so the listing sees the folder as recovery left it.
        RecordingRecovery::recoverInterrupted(recoverWith);
    }
    std::error_code ec;
    fs::directory_iterator it(nativePath(folder), ec);
    if (ec) {
        throw Error(
            QStringLiteral("listFailed"),
            QStringLiteral("The recordings folder couldn’t be listed: %1").arg(systemMessage(ec)));
    }
    Listing listing;
    QList<RecordingProject>& projects = listing.projects;
    // A failed increment sets ec and makes the iterator equal to the end, so the loop stops there
    // and the check after it reports the failure. Without that check a partial list would pass for
    // a full one.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const QString name = QFile::decodeName(it->path().filename().c_str());
        // The match is case-sensitive. Media folders have no suffix and are passed over here.
        if (QFileInfo(name).suffix() != QLatin1String("json")) {
            continue;
        }
        const QString path = folder + QLatin1Char('/') + name;
        const std::optional<QUuid> named = identifierOfName(name);
        if (named) {
            const QStringList gone = RecordingDeletion::missingAfterStop(*named);
            // Such a document is listed as unreadable with the reason and is not loaded, even if
            // it could still be read.
            if (!gone.isEmpty()) {
                listing.unreadable.append({*named, path, RecordingDeletion::stoppedText(gone),
                                           QFileInfo(path).lastModified().toUTC()});
                continue;
            }
        }
        // Errors are caught for each document, so one bad document doesn't end the listing.
        try {
            if (auto project = loadDocument(path, includeInvalid)) {
                projects.append(std::move(*project));
            }
        } catch (const Error& e) {
            // A document that is too large is not printed to the console but still gets its
            // unreadable entry below.
            if (e.caseName() != QLatin1String("fileTooLarge")) {
                printLine(
                    QStringLiteral("Failed to load project %1: %2").arg(name, e.userMessage()));
            }
            // An entry needs an identifier, and it is the one from the file name. A document with
            // any other name is left out of the listing.
            if (named) {
                listing.unreadable.append(
                    {*named, path, e.userMessage(), QFileInfo(path).lastModified().toUTC()});
            }
        }
    }
    if (ec) {
        throw Error(
            QStringLiteral("listFailed"),
            QStringLiteral("The recordings folder couldn’t be listed: %1").arg(systemMessage(ec)));
    }
    // Newest first; projects with equal times keep the order in which the folder gave them.
    std::stable_sort(projects.begin(), projects.end(),
                     [](const RecordingProject& a, const RecordingProject& b) {
                         return a.createdAt > b.createdAt;
                     });
    std::stable_sort(listing.unreadable.begin(), listing.unreadable.end(),
                     [](const UnreadableDocument& a, const UnreadableDocument& b) {
                         return a.modifiedAt > b.modifiedAt;
                     });
    return listing;
}

void ProjectLibrary::deleteRecordingProject(const QUuid& id,
                                            const RecordingDeletion::EntryRemover& remove) {
    RecordingDeletion::run(id, remove);
}

bool ProjectLibrary::hasUsableMovieFile(const QUrl& url) {
    if (!url.isLocalFile()) {
        return false;
    }
    std::error_code ec;
    const auto size = fs::file_size(nativePath(url.toLocalFile()), ec);
    // The error has to be tested as well: on failure file_size returns the largest possible value,
    // which would pass the size test. A file of exactly the limit is not usable.
    return !ec && size > static_cast<std::uintmax_t>(kMaxUnusableMovieBytes);
}

}  // namespace quillorbit
