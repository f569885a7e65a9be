#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace quillorbit {

// What the end of a recording tells its user: every problem its stop met, in the order it met
// them, each a sentence (sound left out, a track that ended early, speaker notes kept in a file
// of their own, a file that could not be written, where a recording that could not be saved is
// kept). The recording controller publishes it once the stop is done; the views show it where the
// user looks after the stop.
struct RecordingStopReport {
    // The project the stop published; none when it published none (its stop failed).
    std::optional<QUuid> projectID;
    QStringList sentences;

    // One sentence a line.
    QString text() const;
    // All on one line, for a status line of one line: the sentences one after another, each
    // closed by a full stop unless it ends in one already.
    QString oneLine() const;

    // What the user is told of the files of a recording that could not be saved as a project:
    // its media, when kept, are in `folder`, and its speaker notes, when kept, in the file at
    // `notesPath` (named by its name alone when it is in `folder`). Empty when neither was kept.
    static QString keptText(const QString& folder, bool mediaKept,
                            const std::optional<QString>& notesPath);
    // The first sentence of a stop that failed: the recording could not be saved, and why.
    static QString notSavedText(const QString& reason);

    bool operator==(const RecordingStopReport&) const = default;
};

}  // namespace quillorbit
