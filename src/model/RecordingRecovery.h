#pragma once

#include "model/Geometry.h"
#include "model/RecordingProject.h"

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

    // Every media folder of the recordings folder that is named by an upper-case identifier,
    // is not a link, has no document "<ID>.json", is not held by a running recording and
    // holds a movie "raw_video.mov" that `probe` reads with a positive duration becomes a
    // project again (recoveredProject), saved as its document, which supersedes the settings
    // the recording started with (RecordingStartSettings, removed then); prints "Recovered
    // interrupted recording <ID>" for each. A folder whose document cannot be written prints
    // "Failed to recover recording <ID>: <reason>" and is left as it is. Returns the recovered
    // identifiers. Throws nothing.
    static QList<QUuid> recoverInterrupted(const MovieProbe& probe);

    // The document of the recording in `mediaFolder`: the title of a new recording, the
    // movie's duration, dated by the movie's last change, with the side files that exist
    // beside the movie linked (the cursor track always, as a new recording does) and the
    // system audio on exactly when the movie has a sound track. The settings the recording
    // started with give its area, display, speaker notes and Desktop-icon choice; without
    // them (or when they cannot be read, which is printed as "Settings of recording <ID>
    // could not be read: <reason>") the area is the movie's size and nothing else is known.
    static RecordingProject recoveredProject(const QUuid& id, const QString& mediaFolder,
                                             const Movie& movie);
};

}  // namespace quillorbit
