/*
 * Ends one recording as a chain of asynchronous steps: each stops a recorder or looks at files
 * through a future, stores what came of it in the stop object and starts the next step from its
 * callback. The callbacks share ownership of the object, which keeps it alive once the starting
 * call has returned. A recorder that fails does not break the chain, so the others still get
 * stopped. After the last one the chain splits into removing the files, telling where an
 * unfinished recording lies, or saving and publishing the project; these paths meet again where
 * the messages go out and the promise finishes.
 */
#include "recording/RecordingStop.h"

#include "model/JsonFile.h"
#include "model/RecordingStartSettings.h"
#include "model/StylePreset.h"
#include "platform/base/Console.h"
#include "platform/base/Error.h"
#include "platform/base/ExceptionBoundary.h"
#include "platform/base/FutureSupport.h"
#include "platform/base/SteadyClock.h"
#include "recording/CaptionStep.h"
#include "recording/RecordingStopReport.h"
#include "recording/RecordingVM.h"

#include <QDir>
#include <QFileInfo>

#include <charconv>
#include <cmath>

namespace quillorbit {

namespace {

// Seconds as the shortest decimal that reads back as the same number, always with a
// fraction ("12.5", "10.0").
QString secondsText(double seconds) {
    char buffer[64];
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
    // `result.ec` needs no check.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // to_chars writes 10.0 as "10", which gains its ".0" here. Text with an exponent, such as the
    // "1e+05" that 100000.0 gives, stays as it is, and so do infinity and NaN.
    if (std::isfinite(seconds) && !text.contains(QLatin1Char('.')) &&
        !text.contains(QLatin1Char('e'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

// Whether the file at `path` is a plain file (not a link) that holds exactly `bytes`.
bool fileHolds(const QString& path, const QByteArray& bytes) {
    try {
        const std::optional<QByteArray> held = JsonFile::readAll(path, bytes.size());
        // The whole content has to match: a file cut short, or one with other notes in it, does
        // not count as a copy.
        return held && *held == bytes;
    } catch (const Error&) {
        return false;  // missing, a link or not a plain file, or unreadable
    }
}

// Whether the settings kept in `folder` hold `notes`.
bool settingsHold(const QString& folder, const QString& notes) {
    try {
        const std::optional<RecordingStartSettings> settings =
            RecordingStartSettings::readFile(folder);
        return settings && settings->speakerNotes == notes;
    } catch (const Error&) {
        // Settings that cannot be read count as not holding the notes, so the user is not pointed
        // to them.
        return false;
    }
}

}  // namespace

// The members initialise in the order the class declares them, and `stopAtNs_` reads `session_`,
// so it has to stay declared after it. A paused recording ends where its pause began: paused at 5
// s and stopped at 9 s, its tracks are stopped at 5 s. Otherwise the moment of this construction
// counts.
RecordingStop::RecordingStop(RecordingVM& vm, RecordingSession session, Ending ending)
    : vm_(&vm),
      services_(vm.services_),
      session_(std::move(session)),
      ending_(ending),
      stopAtNs_(session_.pausedAtNs.value_or(steadyNanoseconds())) {}

QFuture<void> RecordingStop::begin(RecordingVM& vm, RecordingSession session, Ending ending) {
    // The constructor is private, which rules out std::make_shared. The shared pointer must own
    // the object before stopMovie() runs, since the steps call shared_from_this().
    std::shared_ptr<RecordingStop> stop(new RecordingStop(vm, std::move(session), ending));
    stop->promise_.start();
    // Taken before the first step, so the caller has its future however soon the chain ends.
    QFuture<void> future = stop->promise_.future();
    stop->stopMovie();
    return future;
}

void RecordingStop::saveDocument(RecordingEnvironment& environment,
                                 const RecordingProject& project) {
    // Sanitising works on a copy: the project that the caller goes on to publish keeps its values.
    RecordingProject copy = project;
    copy.sanitizeForUse();
    copy.writeFile(environment.documentPath(project.id));
}

// The order guards against loss: the notes find their place first, then the document is written,
// and the start settings go last, when nothing depends on them any more. Failures of the document
// travel back in the result instead of as an exception, because a thrown one would take the text
// about the notes with it.
RecordingStop::Saved RecordingStop::saveFinished(RecordingEnvironment& environment,
                                                 const RecordingProject& project,
                                                 const QString& mediaFolder,
                                                 const std::optional<QString>& settingsFolder,
                                                 const std::optional<QString>& notesLeftOut) {
    Saved saved;
    NotesKept kept;
    if (notesLeftOut) {
        kept = keepNotesLeftOut(mediaFolder, settingsFolder, *notesLeftOut);
        saved.notesText = kept.text;
    }
    try {
        saveDocument(environment, project);
    } catch (...) {
        saved.documentFailure = std::current_exception();
        // The project's own notes come first; `notesLeftOut` stands in when the project holds
        // none. Either way the text names a notes file only after its content was compared.
        saved.keptText = keptFiles(project.videoFileURL.toLocalFile(), mediaFolder, settingsFolder,
                                   project.speakerNotes ? project.speakerNotes : notesLeftOut);
        return saved;
    }
    // With `inSettings` set, the settings are the one copy of the notes that was found, and
    // removing them would lose it.
    if (settingsFolder && !kept.inSettings) {
        try {
            RecordingStartSettings::removeFile(*settingsFolder);
        } catch (const Error& e) {
            // The document is written by now, so settings left behind are no reason to report a
            // failed save.
            printLine(QStringLiteral("Recording settings could not be removed: ") +
                      e.userMessage());
        }
    }
    return saved;
}

void RecordingStop::stopMovie() {
    // Without an engine both `moviePath_` and `captureError_` stay empty, and a stop that is to
    // save ends in keepUnfinished() with no error.
    if (!session_.captureEngine) {
        stopInputTracks();
        return;
    }
    ScreenCaptureService* engine = session_.captureEngine.get();
    whenFinished(vm_, futureOf([engine, at = stopAtNs_] { return engine->stop(at); }),
                 [self = shared_from_this()](QFuture<RecordedFile> f) {
                     // The error is kept rather than raised here: the other recorders still have
                     // to stop, and keepUnfinished() passes it to the future at the end.
                     if (const std::exception_ptr error = failureOf(f)) {
                         self->captureError_ = error;
                         const QString description = errorMessage(error);
                         self->note(description, RecordingStopReport::notSavedText(description));
                         printLine(QStringLiteral("Recording stop failed: ") + description);
                     } else if (f.resultCount() > 0) {
                         // Calling result() is valid only when the future holds one; a cancelled
                         // future may have none, hence the count check before it.
                         const RecordedFile movie = f.result();
                         self->moviePath_ = movie.path;
                         self->noteProblems(movie.problems);
                     }
                     self->stopInputTracks();
                 });
}

// This application's own input stops reaching the tracks on the main thread; the tracks end
// and write their files in the background. A start given up before them never started them.
void RecordingStop::stopInputTracks() {
    if (!session_.inputTracksStarted) {
        stopMicrophone();
        return;
    }
    auto cursor = services_.cursorTracker;
    auto keys = services_.keyboardMonitor;
    cursor->unwatchInAppEvents();
    keys->unwatchInAppEvents();
    // The lambda holds its own copies of the two pointers and does not touch the stop object from
    // the worker thread. Both tracks end in one task, so an exception from either leaves no result
    // for both.
    whenFinished(vm_, runInBackground([cursor, keys] {
                     return std::pair<RecordedFile, RecordedFile>{cursor->stop(), keys->stop()};
                 }),
                 [self = shared_from_this()](QFuture<std::pair<RecordedFile, RecordedFile>> f) {
                     // After a failure `cursor_` and `keys_` stay empty. buildProject() then falls
                     // back to the session's cursor path and leaves the key events out.
                     if (!failureOf(f) && f.resultCount() > 0) {
                         std::tie(self->cursor_, self->keys_) = f.result();
                         self->noteProblems(self->cursor_.problems);
                         self->noteProblems(self->keys_.problems);
                     }
                     self->stopMicrophone();
                 });
}

void RecordingStop::stopMicrophone() {
    if (!session_.micAudioActive) {
        stopWebcam();
        return;
    }
    auto microphone = services_.microphone;
    whenFinished(vm_, futureOf([microphone, at = stopAtNs_] { return microphone->stop(at); }),
                 [self = shared_from_this()](QFuture<RecordedFile> f) {
                     if (const std::exception_ptr error = failureOf(f)) {
                         // `micPath_` stays empty after a failure, so the project gets no
                         // microphone file and captions are made from the movie instead.
                         self->noteProblems({QStringLiteral("Microphone: ") + errorMessage(error)});
                     } else if (f.resultCount() > 0) {
                         const RecordedFile mic = f.result();
                         self->micPath_ = mic.path;
                         self->noteProblems(mic.problems);
                     }
                     self->stopWebcam();
                 });
}

void RecordingStop::stopWebcam() {
    // Unlike the microphone, the webcam is asked to stop without first checking a flag in the
    // session.
    auto webcam = services_.webcam;
    whenFinished(vm_, futureOf([webcam, at = stopAtNs_] { return webcam->stop(at); }),
                 [self = shared_from_this()](QFuture<RecordedFile> f) {
                     std::optional<QString> path;
                     if (const std::exception_ptr error = failureOf(f)) {
                         self->noteProblems({QStringLiteral("Webcam: ") + errorMessage(error)});
                     } else if (f.resultCount() > 0) {
                         const RecordedFile webcamFile = f.result();
                         path = webcamFile.path;
                         self->noteProblems(webcamFile.problems);
                     }
                     // When the stop gave no path, the one the session noted for the webcam is
                     // tried; finishFiles() puts either through existingRecordedMediaPath() before
                     // a project can refer to it.
                     self->finishFiles(path ? path : self->session_.activeWebcamPath);
                 });
}

// The Desktop icons come back and the files are looked at in the background.
void RecordingStop::finishFiles(const std::optional<QString>& webcamPath) {
    RecordingVM* vm = vm_;
    if (!vm) {
        return;
    }
    // The controller's setting is read here on the main thread. A null `icons` tells the
    // background step to leave the icons alone.
    auto icons = vm->hideDesktopIcons_ ? services_.desktopIcons : nullptr;
    auto environment = services_.environment;
    whenFinished(vm, runInBackground([icons, environment, webcamPath, movie = moviePath_] {
                     Finished finished;
                     if (icons) {
                         try {
                             icons->restoreIcons();
                         } catch (...) {
                             // Caught here so that the webcam and the movie are still looked at;
                             // the text goes to the user from the callback.
                             finished.iconProblem =
                                 QStringLiteral("Desktop icons could not be restored: ") +
                                 errorMessage(std::current_exception());
                         }
                     }
                     finished.webcamPath = RecordingVM::existingRecordedMediaPath(webcamPath);
                     if (movie) {
                         try {
                             finished.movie = environment->probeMovie(*movie);
                         } catch (...) {
                             // Read as unknown: the wall-clock duration and no audio track.
                         }
                     }
                     return finished;
                 }),
                 [self = shared_from_this()](QFuture<Finished> f) {
                     // If the step failed, the empty value stands: no webcam file, no known
                     // duration and no audio track.
                     Finished finished;
                     if (!failureOf(f) && f.resultCount() > 0) {
                         finished = f.result();
                     }
                     if (finished.iconProblem) {
                         self->noteProblems({*finished.iconProblem});
                     }
                     // Discarding is tested before the missing movie, so a recording given up has
                     // its folder removed even when its movie failed to finish.
                     if (self->ending_ == Ending::discard) {
                         self->removeFiles();
                         return;
                     }
                     if (!self->moviePath_) {
                         self->keepUnfinished();
                         return;
                     }
                     self->saveProject(finished);
                 });
}

// A recording whose movie could not be finished is no project: what keeps it is said.
void RecordingStop::keepUnfinished() {
    RecordingVM* vm = vm_;
    // With no controller to tell, no error or no folder to name, the stop just ends; the future
    // then fails only if the capture did.
    if (!vm || !captureError_ || !session_.projectDir) {
        done(captureError_);
        return;
    }
    const QString folder = *session_.projectDir;
    // Read from the controller before the background step starts, which gets a copy.
    const std::optional<QString> notes = RecordingStartSettings::keptNotes(vm->speakerNotes_);
    whenFinished(vm, runInBackground([folder, notes] {
                     // `moviePath_` is empty on this path, so the movie is looked for under its
                     // file name in the recording's folder. That folder serves as both the media
                     // and the settings folder.
                     return keptFiles(QDir(folder).filePath(QStringLiteral("raw_video.mov")),
                                      folder, folder, notes);
                 }),
                 [self = shared_from_this()](QFuture<QString> f) {
                     if (!failureOf(f) && f.resultCount() > 0 && !f.result().isEmpty()) {
                         // The empty message puts this sentence in the report alone; the capture
                         // error noted earlier remains the controller's message.
                         self->note(QString(), f.result());
                     }
                     self->done(self->captureError_);
                 });
}

// The probed length of the movie wins when it is a finite number. Otherwise the wall clock
// decides: a start 12500 ms ago gives 12.5. A session without a start time gives exactly 0,
// because the same `now` stands in for it.
double RecordingStop::durationSeconds(const Finished& finished) const {
    if (finished.movie.durationSeconds && std::isfinite(*finished.movie.durationSeconds)) {
        return *finished.movie.durationSeconds;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return session_.startTime.value_or(now).msecsTo(now) / 1000.0;
}

// Needs a live controller and a movie path, as it dereferences both unchecked; finishFiles() and
// saveProject() test for them first.
RecordingProject RecordingStop::buildProject(const Finished& finished, double seconds) const {
    const RecordingVM& vm = *vm_;
    const QString moviePath = *moviePath_;
    // System sound has no file of its own: it lies in the movie. It counts only if it was captured
    // and the probe found an audio track, so a movie that could not be probed is treated as having
    // none.
    const bool systemAudio =
        session_.activeSystemAudioCapture && finished.movie.audioTrackCount > 0;

    RecordingProject project;
    project.id = session_.projectID.value_or(QUuid::createUuid());
    project.createdAt = QDateTime::currentDateTimeUtc();
    project.modifiedAt = QDateTime::currentDateTimeUtc();
    project.title = QStringLiteral("New Recording");
    project.videoFileURL = QUrl::fromLocalFile(moviePath);
    project.cursorDataFileURL = QUrl::fromLocalFile(cursor_.path.value_or(session_.cursorPath));
    if (keys_.path) {
        project.keyEventsFileURL = QUrl::fromLocalFile(*keys_.path);
    }
    if (micPath_) {
        project.micAudioFileURL = QUrl::fromLocalFile(*micPath_);
    }
    if (systemAudio) {
        project.systemAudioFileURL = QUrl::fromLocalFile(moviePath);
    }
    if (finished.webcamPath) {
        project.webcamFileURL = QUrl::fromLocalFile(*finished.webcamPath);
    }
    project.duration = MediaTime::fromSeconds(seconds);
    // Comes before the assignments below, so that these win wherever both set the same field.
    vm.startSettings().applyTo(project);
    project.style = StylePreset();
    // This switch and the webcam's follow the files that exist, so neither feature is on without
    // data behind it.
    project.showKeyboardShortcuts = keys_.path.has_value();
    project.webcamEnabled = finished.webcamPath.has_value();
    project.subtitlesEnabled = false;
    project.systemAudioEnabled = systemAudio;
    return project;
}

void RecordingStop::saveProject(const Finished& finished) {
    RecordingVM* vm = vm_;
    if (!vm) {
        return;
    }
    const double seconds = durationSeconds(finished);
    const RecordingProject project = buildProject(finished, seconds);
    // Set only when the project ended up without notes although the controller has some to keep.
    const std::optional<QString> notesLeftOut =
        project.speakerNotes ? std::nullopt : RecordingStartSettings::keptNotes(vm->speakerNotes_);
    const bool wantsCaptions = vm->generatesSubtitles_;
    const QString moviePath = *moviePath_;
    // Without a project folder the media are taken to lie beside the movie. `folder` below stays
    // empty in that case, so no settings are read or removed.
    const QString mediaFolder = session_.projectDir.value_or(QFileInfo(moviePath).absolutePath());
    const QString captionsPath = QDir(mediaFolder).filePath(QStringLiteral("captions.json"));
    auto environment = services_.environment;
    const std::optional<QString> folder = session_.projectDir;
    // The capture copies local values, and saveFinished() is static, so the worker thread does not
    // use the stop object.
    whenFinished(vm, runInBackground([=] {
                     return saveFinished(*environment, project, mediaFolder, folder, notesLeftOut);
                 }),
                 [self = shared_from_this(), project, seconds, wantsCaptions, moviePath,
                  captionsPath](QFuture<Saved> f) {
                     RecordingVM* vm = self->vm_;
                     Saved saved;
                     if (const std::exception_ptr error = failureOf(f)) {
                         // An exception that escaped saveFinished() is handled like a document
                         // that could not be written.
                         saved.documentFailure = error;
                     } else if (f.resultCount() > 0) {
                         saved = f.result();
                     }
                     if (!saved.notesText.isEmpty()) {
                         self->note(saved.notesText);
                     }
                     // A failed save does not end the stop: the project is still handed to the
                     // controller below, and the future finishes without an error.
                     if (const std::exception_ptr error = saved.documentFailure) {
                         self->note(QStringLiteral("Recording finished, but saving project "
                                                   "metadata failed: ") +
                                    errorMessage(error));
                         printLine(QStringLiteral("Failed to save finalized project: ") +
                                   errorPlainText(error));
                         if (!saved.keptText.isEmpty()) {
                             self->note(QString(), saved.keptText);
                         }
                     }
                     // The report comes first: a view that opens the project finds it.
                     self->publishedID_ = project.id;
                     self->publishMessages();
                     vm->setFinishedProject(project);
                     printLine(QStringLiteral("Recording finalized: %1, duration: %2s")
                                   .arg(moviePath, secondsText(seconds)));
                     if (wantsCaptions) {
                         // The microphone's file is the source for captions when there is one,
                         // else the sound of the movie.
                         CaptionStep::begin(*vm, project, self->micPath_.value_or(moviePath),
                                            captionsPath);
                     }
                     self->done();
                 });
}

// Tries the places in turn: a fresh notes file, a notes file that already holds the same text,
// then the start settings. Only the settings case returns true, which stops saveFinished() from
// removing them.
RecordingStop::NotesKept RecordingStop::keepNotesLeftOut(
    const QString& mediaFolder, const std::optional<QString>& settingsFolder,
    const QString& notes) {
    const QString file = RecordingStartSettings::notesFilePath(mediaFolder);
    try {
        RecordingStartSettings::writeNotesFile(mediaFolder, notes);
        return {RecordingStartSettings::notesKeptText(QFileInfo(file).fileName()), false};
    } catch (const Error& e) {
        // Notes too long even for the settings went to their file as the recording started.
        if (fileHolds(file, notes.toUtf8())) {
            return {RecordingStartSettings::notesKeptText(QFileInfo(file).fileName()), false};
        }
        printLine(
            QStringLiteral("Speaker notes could not be kept in %1: %2").arg(file, e.userMessage()));
        if (settingsFolder && settingsHold(*settingsFolder, notes)) {
            const QString settings = RecordingStartSettings::filePath(*settingsFolder);
            printLine(QStringLiteral("Speaker notes are kept in %1").arg(settings));
            // Here the user learns both where the notes are and why the notes file was not
            // written.
            return {RecordingStartSettings::notesKeptText(QFileInfo(settings).fileName()) +
                        QLatin1Char(' ') + e.userMessage(),
                    true};
        }
        return {RecordingStartSettings::notesLeftOutText(e.userMessage()), false};
    }
}

QString RecordingStop::keptFiles(const QString& moviePath, const QString& mediaFolder,
                                 const std::optional<QString>& settingsFolder,
                                 const std::optional<QString>& notes) {
    const QFileInfo movie(moviePath);
    // An empty movie file does not count as kept media.
    const bool mediaKept = movie.isFile() && movie.size() > 0;
    std::optional<QString> notesFile;
    if (notes) {
        const QString file = RecordingStartSettings::notesFilePath(mediaFolder);
        // The notes file is preferred to the settings, and each is named only if it holds these
        // very notes; otherwise the text leaves them out.
        if (fileHolds(file, notes->toUtf8())) {
            notesFile = file;
        } else if (settingsFolder && settingsHold(*settingsFolder, *notes)) {
            notesFile = RecordingStartSettings::filePath(*settingsFolder);
        }
    }
    return RecordingStopReport::keptText(mediaFolder, mediaKept, notesFile);
}

void RecordingStop::removeFiles() {
    const std::optional<QString> folder = session_.projectDir;
    whenFinished(
        vm_, runInBackground([folder] {
            // A removal that fails is printed and the stop still ends normally. Without a folder
            // there is nothing to remove.
            if (folder && QDir(*folder).removeRecursively()) {
                printLine(QStringLiteral("Recording discarded: ") + *folder);
            } else if (folder) {
                printLine(QStringLiteral("Removing the discarded recording failed: ") + *folder);
            }
        }),
        [self = shared_from_this()](QFuture<void>) {
            // The user gave the recording up: what its recorders met is of no use.
            self->messages_.clear();
            // With this list empty, publishMessages() does nothing when done() calls it. A capture
            // error is not passed on either, so the future of a discarded recording finishes
            // without one.
            self->reported_.clear();
            self->done();
        });
}

void RecordingStop::noteProblems(const QStringList& problems) {
    for (const QString& problem : problems) {
        printLine(QStringLiteral("Recording problem: ") + problem);
        note(problem);
    }
}

void RecordingStop::note(const QString& message, const QString& reported) {
    if (!message.isEmpty()) {
        messages_.append(message);
    }
    // Appended even when `message` is empty, so the two lists can differ in length and must not be
    // paired by index.
    reported_.append(reported);
}

void RecordingStop::publishMessages() {
    // Tests `reported_` because it holds an entry for everything noted, whereas `messages_` lacks
    // those meant for the report alone.
    if (published_ || reported_.isEmpty()) {
        return;
    }
    published_ = true;
    vm_->setLastErrorMessage(messages_.join(QLatin1Char('\n')));
    vm_->setStopReport(RecordingStopReport{publishedID_, reported_});
}

// The controller gets its messages and leaves the stopping state before the promise finishes, so
// whoever waits on the future finds it up to date. If the controller is gone, the promise is still
// finished. The exception has to be set before finish(), since a finished promise takes no more.
void RecordingStop::done(const std::exception_ptr& error) {
    if (RecordingVM* vm = vm_) {
        publishMessages();
        vm->setStopping(false);
    }
    if (error) {
        promise_.setException(error);
    }
    promise_.finish();
}

}  // namespace quillorbit
