#pragma once

#include "model/RecordingProject.h"
#include "recording/RecordingServices.h"
#include "recording/RecordingSession.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>

namespace quillorbit {

class RecordingVM;

// The stop-and-save sequence of one recording: the movie, then the cursor and key tracks, the
// microphone, the webcam and the Desktop icons (each blocking part in the background), then
// the project built from what they left, saved in the background and published; speaker notes
// too long for it are kept in a file beside the media instead. The problems the recorders
// report, what became of such notes, the failures of the icons and the document, and where a
// recording that could not be saved is kept reach the controller's stop report (and its
// `lastErrorMessage`), published before the project. Steps run their results on the main thread and
// stop when the controller is gone. A recording the user gave up is ended the same way, then its
// media folder is removed instead: no project, no message.
class RecordingStop : public std::enable_shared_from_this<RecordingStop> {
  public:
    enum class Ending { save, discard };

    // Runs the sequence over the recording `session`, taken from the controller; the future
    // finishes with it.
    static QFuture<void> begin(RecordingVM& vm, RecordingSession session, Ending ending);

    // Writes a sanitised copy of `project` as its document. Worker thread; throws Error.
    static void saveDocument(RecordingEnvironment& environment, const RecordingProject& project);

    // What the save that ends a stop did: what the user is told of speaker notes the project
    // cannot hold (empty when there were none), and the document's failure, if any, with what
    // the user is told of the files that keep the recording then (empty when none do).
    struct Saved {
        QString notesText;
        std::exception_ptr documentFailure;
        QString keptText;
    };
    // The save that ends a stop. Worker thread. Keeps `notesLeftOut`, speaker notes the project
    // cannot hold, in the notes file of `mediaFolder` (RecordingStartSettings::writeNotesFile),
    // then saves the document (saveDocument), after which it holds what the recording started
    // with: the settings kept in `settingsFolder` are removed (a failure to is printed). When
    // the notes file cannot be written, the notes stay where a copy of them is: that file as
    // the start wrote it, else those settings, which are then kept; what the user is told
    // says where, or that the notes were left out and why. When the document cannot be
    // written, the settings stay too, and what the user is told says which of the recording's
    // files are kept and where (keptFiles).
    static Saved saveFinished(RecordingEnvironment& environment, const RecordingProject& project,
                              const QString& mediaFolder,
                              const std::optional<QString>& settingsFolder,
                              const std::optional<QString>& notesLeftOut);

  private:
    // What the background step after the recorders found.
    struct Finished {
        std::optional<QString> webcamPath;
        MovieFacts movie;
        std::optional<QString> iconProblem;
    };

    // Where speaker notes the project cannot hold are: what the user is told, and whether the
    // settings the recording started with keep the only copy of them.
    struct NotesKept {
        QString text;
        bool inSettings = false;
    };

    RecordingStop(RecordingVM& vm, RecordingSession session, Ending ending);

    // Keeps `notes` in the notes file of `mediaFolder`; when that cannot be written, finds the
    // copy that the notes file or the settings in `settingsFolder` already hold. Worker thread.
    static NotesKept keepNotesLeftOut(const QString& mediaFolder,
                                      const std::optional<QString>& settingsFolder,
                                      const QString& notes);
    // What the user is told of the files that keep a recording no project holds: the movie at
    // `moviePath` when it holds anything, and `notes` where a file holds them (the notes file
    // of `mediaFolder`, else the settings kept in `settingsFolder`). Worker thread.
    static QString keptFiles(const QString& moviePath, const QString& mediaFolder,
                             const std::optional<QString>& settingsFolder,
                             const std::optional<QString>& notes);

    void stopMovie();
    void stopInputTracks();
    void stopMicrophone();
    void stopWebcam();
    void finishFiles(const std::optional<QString>& webcamPath);
    void saveProject(const Finished& finished);
    void keepUnfinished();
    void removeFiles();
    double durationSeconds(const Finished& finished) const;
    RecordingProject buildProject(const Finished& finished, double seconds) const;
    // Notes problems of the recorders for the user and prints each.
    void noteProblems(const QStringList& problems);
    // Notes `message` for the user; the stop report says it as `reported`. An empty `message`
    // is for the report alone (where the files of a recording that was not saved are).
    void note(const QString& message, const QString& reported);
    void note(const QString& message) { note(message, message); }
    // All that was noted becomes the controller's stop report and, one per line, its message;
    // once only, and only when something was noted.
    void publishMessages();
    void done(const std::exception_ptr& error = nullptr);

    QPointer<RecordingVM> vm_;
    RecordingServices services_;
    RecordingSession session_;
    const Ending ending_;
    // The recording's stop on the capture clock: where every timed track was cut.
    const qint64 stopAtNs_;
    QPromise<void> promise_;
    std::optional<QString> moviePath_;
    std::exception_ptr captureError_;
    RecordedFile cursor_;
    RecordedFile keys_;
    std::optional<QString> micPath_;
    // Sentences for the user, in the order they happened: as the controller's message, and as
    // the stop report says them.
    QStringList messages_;
    QStringList reported_;
    // The project the stop published.
    std::optional<QUuid> publishedID_;
    bool published_ = false;
};

}  // namespace quillorbit
