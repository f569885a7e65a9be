#pragma once

#include "model/Geometry.h"
#include "model/RecordingProject.h"
#include "model/RecordingStartSettings.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace quillorbit {

// Brings back recordings that were cut off before their document was written (a crash, a kill,
// a power loss): the movie and the microphone track survive in the media folder, written in
// fragments, and the cursor and key tracks as of their last checkpoint.
class RecordingRecovery {
  public:
    // What a movie holds, as far as recovery needs it.
    struct Movie {
        double durationSeconds = 0;
        Size frameSize;  // 0 × 0 when unknown
        // The movie has a sound track: the system audio was recorded.
        bool hasAudio = false;
    };
    // Reads a movie file; nothing when it cannot be read.
    using MovieProbe = std::function<std::optional<Movie>(const QString& moviePath)>;

    // The lock a running recording holds on its media folder ("<folder>/.recording.lock").
    static QString lockPath(const QString& mediaFolder);

    // One recording brought back, and what its user is to be told of it beyond that.
    struct Recovered {
        QUuid id;
        // Its speaker notes were too long for the project: the name of the file in its media
        // folder that keeps them instead (the notes file, RecordingStartSettings::
        // notesFilePath, or the settings file when the notes file could not be written).
        // Empty otherwise.
        QString notesKeptIn;
        // Why the settings it started with could not be read; their file is then left as it
        // is, for it may hold the only copy of the notes.
        std::optional<QString> unreadableSettings;
    };

    // Every media folder of the recordings folder that is named by an upper-case identifier,
    // is not a link, has no document "<ID>.json", is not held by a running recording and
    // holds a movie "raw_video.mov" that `probe` reads with a positive duration becomes a
    // project again (recoveredProject), saved as its document, which supersedes the settings
    // the recording started with (RecordingStartSettings, removed then, unless they could not
    // be read, printed as "Settings of recording <ID> could not be read: <reason>"). Speaker
    // notes the project cannot hold go into the notes file, printed as "The speaker notes of
    // recording <ID> do not fit in its project; they are kept in <file>."; prints "Recovered
    // interrupted recording <ID>" for each. A folder whose document cannot be written prints
    // "Failed to recover recording <ID>: <reason>" and is left as it is. Returns what was
    // recovered. Throws nothing.
    static QList<Recovered> recoverInterrupted(const MovieProbe& probe);

    // The document of the recording in `mediaFolder`: the title of a new recording, the
    // movie's duration, dated by the movie's last change, with the side files that exist
    // beside the movie linked (the cursor track always, as a new recording does) and the
    // system audio on exactly when the movie has a sound track. The settings the recording
    // started with give its area, display, speaker notes (unless the project cannot hold
    // them) and Desktop-icon choice; without them the area is the movie's size and nothing
    // else is known.
    static RecordingProject recoveredProject(const QUuid& id, const QString& mediaFolder,
                                             const Movie& movie,
                                             const std::optional<RecordingStartSettings>& settings);
};

}  // namespace quillorbit
