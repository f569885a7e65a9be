#pragma once

#include "model/RecordingDeletion.h"
#include "model/RecordingProject.h"
#include "model/RecordingRecovery.h"

#include <QDateTime>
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
    // A movie of this size or smaller is not usable.
    static constexpr qint64 kMaxUnusableMovieBytes = 1024;

    // The recordings folder, created (mode 0700) when missing.
    static QString recordingsFolder();
    static QString documentPath(const QUuid& id);
    static QString mediaFolderPath(const QUuid& id);
    // Creates the media folder of a new recording with mode 0700 and returns its path; throws
    // Error "createFailed" when it cannot be created.
    static QString createMediaFolder(const QUuid& id);

    // A document named as a project's ("<ID>.json", ID in upper case) that the project reader
    // refuses, with the reader's reason.
    struct UnreadableDocument {
        QUuid id;
        QString path;
        QString reason;
        QDateTime modifiedAt;  // the file's last change; invalid when unknown
    };
    // What the recordings folder holds.
    struct Listing {
        // Projects that can be opened.
        QList<RecordingProject> projects;
        // Documents that stand for a recording that cannot be opened, newest change first.
        QList<UnreadableDocument> unreadable;
    };

    // Every readable project of the recordings folder, sanitised, newest first (a stable sort:
    // equal creation dates keep the folder's listing order). Skipped without a word: names not
    // ending in ".json", projects whose movie is missing and, unless `includeInvalid`,
    // projects whose movie is not usable. A document the reader refuses (over
    // RecordingProject::kMaxFileBytes, not readable, not decodable, a symbolic link or anything
    // else but a plain file, or whose identifier does not match its file name) is not a
    // project; it prints "Failed to load project <name>: <reason>" (except when it is only too
    // large), and when its name is that of a project it is listed as unreadable with the
    // reader's reason. The document of a recording whose deletion stopped part way, after it
    // had removed some of its files, is listed as unreadable too, with what is gone
    // (RecordingDeletion::stoppedText), whatever is left. Throws Error "listFailed" only when the
    // folder itself cannot be listed. With a movie probe, interrupted recordings are first made
    // projects again (RecordingRecovery::recoverInterrupted).
    static Listing listRecordings(bool includeInvalid,
                                  const RecordingRecovery::MovieProbe& recoverWith = {});
    // The projects of listRecordings.
    static QList<RecordingProject> loadRecordingProjects(
        bool includeInvalid, const RecordingRecovery::MovieProbe& recoverWith = {});

    // Removes the media folder "<ID>/" with its content, then the document "<ID>.json" (both
    // named by `id` alone, never by a document's content), with `remove` for each entry
    // (RecordingDeletion::run, whose errors it throws): whole, or not at all when anything in
    // the tree would stop it; a removal that still fails part way leaves the document, listed
    // as a card that says what is gone.
    static void deleteRecordingProject(const QUuid& id,
                                       const RecordingDeletion::EntryRemover& remove = {});

    // A local file whose size can be read and is greater than kMaxUnusableMovieBytes.
    static bool hasUsableMovieFile(const QUrl& url);
};

}  // namespace quillorbit
