#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <system_error>

namespace quillorbit {

// Deleting one recording: its media folder "<ID>/" with everything in it, then its document
// "<ID>.json", both named by the identifier alone. Whatever would stop a removal is looked for
// in the whole tree first, so a refused deletion removes nothing. The removals then go folder by
// folder, each entry by its name in a folder opened without following a link: a link met
// anywhere, also one that took a folder's place meanwhile, goes as a link, and nothing outside
// the recording's folders is reached. Names are kept as the bytes the file system gives, and
// shown with replacement characters where they are not UTF-8. While the files go, a note
// "<ID>.deleting" beside the document keeps what was there: a removal the system still
// refuses part way leaves the document, and the library lists it as a card saying what is gone
// (missingAfterStop) until a deletion finishes. Stateless and synchronous; any thread.
class RecordingDeletion {
  public:
    RecordingDeletion() = delete;

    // One entry a deletion removes.
    struct Entry {
        int folder = -1;  // the folder that holds it, opened without following a link
        QByteArray name;  // its name there, as the file system gives it
        QString path;     // its full path, as it is shown
    };
    // Removes one entry: a file, a link (never what it leads to) or an empty folder. Returns
    // the system's error; none when the entry went or was not there.
    using EntryRemover = std::function<std::error_code(const Entry& entry)>;
    static std::error_code removeEntry(const Entry& entry);

    // The note of a deletion under way, or of one that stopped part way.
    static QString notePath(const QUuid& id);

    // Removes the recording's files with `remove` (removeEntry when none), a folder's content,
    // as it is when the removals reach it, before the folder. Whatever is already gone is fine.
    // Throws Error "removeFailed" before anything is removed when the removal would fail: a folder
    // of the tree whose entries cannot be removed (not writable, not searchable or not listable by
    // this user), a read-only recordings folder, a document that is a folder with files in it, a
    // note that cannot be written. Throws "removeFailed" with the system's message at the first
    // removal that still fails; the document and the note then stay.
    static void run(const QUuid& id, const EntryRemover& remove = {});

    // The files (paths relative to the media folder, as shown) that a deletion of `id` which
    // stopped part way removed, as its note keeps them: those that are gone. Empty when no deletion
    // stopped, or when it had removed none of them yet.
    static QStringList missingAfterStop(const QUuid& id);
    // What the library's card of such a recording says.
    static QString stoppedText(const QStringList& missing);
};

}  // namespace quillorbit
