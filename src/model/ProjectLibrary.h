#pragma once

#include "model/RecordingProject.h"
#include "model/RecordingRecovery.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

namespace quillorbit {

// The recordings folder, <application support>/QuillOrbit/Recordings: one project document
// "<ID>.json" and one media folder "<ID>/" per recording, ID being the project's identifier in
// upper case. Lists and deletes projects. Stateless and synchronous; any thread.
class ProjectLibrary {
  public:
    // Documents larger than this are skipped by the listing.
    static constexpr qint64 kMaxDocumentBytes = 5'242'880;
    // A movie of this size or smaller is not usable.
    static constexpr qint64 kMaxUnusableMovieBytes = 1024;

    // The recordings folder, created (mode 0700) when missing.
    static QString recordingsFolder();
    static QString documentPath(const QUuid& id);
    static QString mediaFolderPath(const QUuid& id);
    // Creates the media folder of a new recording with mode 0700 and returns its path; throws
    // Error "createFailed" when it cannot be created.
    static QString createMediaFolder(const QUuid& id);

    // Every readable project of the recordings folder, sanitised, newest first (a stable sort:
    // equal creation dates keep the folder's listing order). Skipped without a word: names not
    // ending in ".json", documents over kMaxDocumentBytes, projects whose movie is missing and,
    // unless `includeInvalid`, projects whose movie is not usable. A document that cannot be
    // read or decoded, is a symbolic link, or whose identifier does not match its file name
    // ("<ID>.json") prints "Failed to load project <name>: <reason>" and is skipped. Throws
    // Error "listFailed" only when the folder itself cannot be listed.
    // With a movie probe, interrupted recordings are first made projects again
    // (RecordingRecovery::recoverInterrupted).
    static QList<RecordingProject> loadRecordingProjects(
        bool includeInvalid, const RecordingRecovery::MovieProbe& recoverWith = {});

    // Removes the media folder "<ID>/" with its content, then the document "<ID>.json" (both
    // named by `id` alone, never by a document's content). Whatever is already gone is
    // fine. Throws Error "removeFailed" with the system's message at the first removal that
    // fails; the document stays when its media folder could not be removed.
    static void deleteRecordingProject(const QUuid& id);

    // A local file whose size can be read and is greater than kMaxUnusableMovieBytes.
    static bool hasUsableMovieFile(const QUrl& url);
};

}  // namespace quillorbit
