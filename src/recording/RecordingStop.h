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
// report, what became of such notes and the failures of the icons and the document reach the
// controller's `lastErrorMessage`. Steps run their results on the main thread and stop when the
// controller is gone. A recording the user gave up is ended the same way, then its media folder is
// removed instead: no project, no message.
class RecordingStop : public std::enable_shared_from_this<RecordingStop> {
  public:
    enum class Ending { save, discard };

    // Runs the sequence over the recording `session`, taken from the controller; the future
    // finishes with it.
    static QFuture<void> begin(RecordingVM& vm, RecordingSession session, Ending ending);

    // Writes a sanitised copy of `project` as its document. Worker thread; throws Error.
    static void saveDocument(RecordingEnvironment& environment, const RecordingProject& project);
    // saveDocument, after which the document holds what the recording started with: the
    // settings kept in its media folder are removed (a failure to is printed).
    static void saveDocumentOver(RecordingEnvironment& environment, const RecordingProject& project,
                                 const std::optional<QString>& mediaFolder);
    // Keeps speaker notes the project cannot hold in the notes file of `mediaFolder`
    // (RecordingStartSettings::writeNotesFile) and returns what the user is told: where they
    // are kept, or that they were left out and why (a failure is printed too). Worker thread.
    static QString keepNotesLeftOut(const QString& mediaFolder, const QString& notes);

  private:
    // What the background step after the recorders found.
    struct Finished {
        std::optional<QString> webcamPath;
        MovieFacts movie;
        std::optional<QString> iconProblem;
    };
    // What the background save did: what became of the notes the project cannot hold (empty
    // when there were none) and the document's failure, if any.
    struct Saved {
        QString notesText;
        std::exception_ptr documentFailure;
    };

    RecordingStop(RecordingVM& vm, RecordingSession session, Ending ending);

    void stopMovie();
    void stopInputTracks();
    void stopMicrophone();
    void stopWebcam();
    void finishFiles(const std::optional<QString>& webcamPath);
    void saveProject(const Finished& finished);
    void removeFiles();
    double durationSeconds(const Finished& finished) const;
    RecordingProject buildProject(const Finished& finished, double seconds) const;
    // Notes problems of the recorders for the user and prints each.
    void noteProblems(const QStringList& problems);
    // All that was noted, one per line, becomes the controller's message.
    void publishMessages();
    void done(const std::exception_ptr& error = nullptr);

    QPointer<RecordingVM> vm_;
    RecordingServices services_;
    RecordingSession session_;
    const Ending ending_;
    QPromise<void> promise_;
    std::optional<QString> moviePath_;
    std::exception_ptr captureError_;
    RecordedFile cursor_;
    RecordedFile keys_;
    std::optional<QString> micPath_;
    // Sentences for the user, in the order they happened.
    QStringList messages_;
};

}  // namespace quillorbit
