/*
 * Turns recording folders that hold a movie but no project document into projects that can be
 * opened. recoverInterrupted picks the folders, measures each movie through the given probe, has
 * recoveredProject build a document from the files found and any stored start settings, then
 * repairs and writes it. The steps on disk go in a fixed order: notes that do not fit are put in a
 * file, then the document is written, and only then are the settings removed. The written document
 * is also the mark of success, since a folder that has one is passed over.
 */
#include "model/RecordingRecovery.h"

#include "model/InUseLock.h"
#include "model/JsonReader.h"
#include "model/ProjectLibrary.h"
#include "model/RecordingStartSettings.h"
#include "model/StylePreset.h"
#include "platform/base/Console.h"
#include "platform/base/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <filesystem>

namespace quillorbit {

namespace fs = std::filesystem;

namespace {
// Looks at the path itself without following a link. A failed lookup does not throw: it gives a
// status that is neither a regular file nor a directory, so callers treat the path as unusable.
fs::file_status statusOf(const QString& path) {
    std::error_code ec;
    return fs::symlink_status(fs::path(QFile::encodeName(path).toStdString()), ec);
}

// A regular file itself, not a link to one.
bool isPlainFile(const QString& path) {
    return fs::is_regular_file(statusOf(path));
}

// Gives nothing when the file is missing, so recoveredProject can derive its feature flags from
// whether a URL is there.
std::optional<QUrl> sideFile(const QDir& folder, const char* name) {
    const QString path = folder.filePath(QString::fromLatin1(name));
    return isPlainFile(path) ? std::optional(QUrl::fromLocalFile(path)) : std::nullopt;
}
}  // namespace

QString RecordingRecovery::lockPath(const QString& mediaFolder) {
    return QDir(mediaFolder).filePath(QStringLiteral(".recording.lock"));
}

// Builds the document in memory and writes nothing. Besides its arguments it reads the movie's
// modification time and which side files exist.
RecordingProject RecordingRecovery::recoveredProject(
    const QUuid& id, const QString& mediaFolder, const Movie& movie,
    const std::optional<RecordingStartSettings>& settings) {
    const QDir folder(mediaFolder);
    const QString moviePath = folder.filePath(QStringLiteral("raw_video.mov"));
    QDateTime changed = QFileInfo(moviePath).lastModified().toUTC();
    if (!changed.isValid()) {
        changed = QDateTime::currentDateTimeUtc();
    }
    // Cuts the time to whole seconds: 12:30:45.678 becomes 12:30:45.
    changed.setTime(QTime(changed.time().hour(), changed.time().minute(), changed.time().second()));

    RecordingProject project;
    project.id = id;
    project.createdAt = changed;
    project.modifiedAt = changed;
    project.title = QStringLiteral("New Recording");
    project.videoFileURL = QUrl::fromLocalFile(moviePath);
    // Set without checking that the file exists, because this URL is a required field of the
    // document, unlike the side files below.
    project.cursorDataFileURL =
        QUrl::fromLocalFile(folder.filePath(QStringLiteral("cursor_data.json")));
    project.keyEventsFileURL = sideFile(folder, "key_events.json");
    project.micAudioFileURL = sideFile(folder, "mic_audio.m4a");
    project.webcamFileURL = sideFile(folder, "webcam.mov");
    if (movie.hasAudio) {
        project.systemAudioFileURL = project.videoFileURL;
    }
    project.duration = MediaTime::fromSeconds(movie.durationSeconds);
    // Both sides must be positive: a frame of 1920 by 0 also gets the 1920 by 1080 fallback.
    const bool sized = movie.frameSize.width > 0 && movie.frameSize.height > 0;
    project.sourceRect = sized ? Rect(Point{0, 0}, movie.frameSize) : Rect(0, 0, 1920, 1080);
    project.displayID = 0;
    project.style = StylePreset();
    project.hideDesktopIcons = false;
    // Applied over the defaults above but before the flags below, which therefore follow the files
    // and the movie's sound whatever the settings held.
    if (settings) {
        settings->applyTo(project);
    }
    project.showKeyboardShortcuts = project.keyEventsFileURL.has_value();
    project.webcamEnabled = project.webcamFileURL.has_value();
    project.subtitlesEnabled = false;
    project.systemAudioEnabled = movie.hasAudio;
    return project;
}

// Returns an entry only for recordings whose document was written. An Error in one recording is
// printed and the loop goes on with the next.
QList<RecordingRecovery::Recovered> RecordingRecovery::recoverInterrupted(const MovieProbe& probe) {
    const QString recordings = ProjectLibrary::recordingsFolder();
    QList<Recovered> recovered;
    const QStringList names = QDir(recordings).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const std::optional<QUuid> parsed = json::uuidFromText(name);
        if (!parsed) {
            continue;
        }
        const QUuid id = *parsed;
        const QString folder = ProjectLibrary::mediaFolderPath(id);
        const QString moviePath = QDir(folder).filePath(QStringLiteral("raw_video.mov"));
        // Links are not followed here: a linked folder or movie is skipped, and even a dangling
        // link in the document's place counts as a document. A held lock also rules the folder
        // out.
        if (!fs::is_directory(statusOf(folder)) ||
            fs::exists(statusOf(ProjectLibrary::documentPath(id))) || !isPlainFile(moviePath) ||
            InUseLock::isHeld(lockPath(folder))) {
            continue;
        }
        const std::optional<Movie> movie = probe(moviePath);
        // A movie the probe cannot read, or whose length is zero, negative or not finite, leaves
        // the folder unchanged, so a later run tries it again.
        if (!movie || !std::isfinite(movie->durationSeconds) || movie->durationSeconds <= 0) {
            continue;
        }
        Recovered done{id, QString(), std::nullopt};
        std::optional<RecordingStartSettings> settings;
        try {
            settings = RecordingStartSettings::readFile(folder);
        } catch (const Error& e) {
            // Unreadable settings do not stop the recovery: the document is built from the
            // defaults, and this message later keeps the settings file from being removed.
            done.unreadableSettings = e.userMessage();
            printLine(QStringLiteral("Settings of recording %1 could not be read: %2")
                          .arg(name, e.userMessage()));
        }
        try {
            RecordingProject project = recoveredProject(id, folder, *movie, settings);
            project.sanitizeForUse();
            // Repairs can lengthen the document a little; the notes give way again if need be.
            RecordingStartSettings::leaveOutNotesThatDoNotFit(project);
            // Compared with the project's notes below: text here but none in the project means the
            // notes were left out and need another home.
            const std::optional<QString> typed =
                settings
                    ? RecordingStartSettings::keptNotes(settings->speakerNotes.value_or(QString()))
                    : std::nullopt;
            bool keepSettings = done.unreadableSettings.has_value();
            const QString notesFile = RecordingStartSettings::notesFilePath(folder);
            if (typed && !project.speakerNotes) {
                // The settings hold the only copy of the notes until another file does.
                try {
                    RecordingStartSettings::writeNotesFile(folder, *typed);
                    done.notesKeptIn = QFileInfo(notesFile).fileName();
                } catch (const Error& e) {
                    printLine(QStringLiteral("The speaker notes of recording %1 could not be "
                                             "kept in %2: %3")
                                  .arg(name, QFileInfo(notesFile).fileName(), e.userMessage()));
                    // The notes file could not be written, so the settings must stay and are
                    // reported as the place of the notes.
                    keepSettings = true;
                    done.notesKeptIn =
                        QFileInfo(RecordingStartSettings::filePath(folder)).fileName();
                }
            } else if (!project.speakerNotes && isPlainFile(notesFile)) {
                // Notes too long even for the settings went there as the recording started.
                done.notesKeptIn = QFileInfo(notesFile).fileName();
            }
            if (!done.notesKeptIn.isEmpty()) {
                printLine(QStringLiteral("The speaker notes of recording %1 do not fit in its "
                                         "project; they are kept in %2.")
                              .arg(name, done.notesKeptIn));
            }
            // If this throws, nothing is appended and the settings stay, so the folder still
            // qualifies on the next run.
            project.writeFile(ProjectLibrary::documentPath(id));
            recovered.append(done);
            printLine(QStringLiteral("Recovered interrupted recording %1").arg(name));
            if (!keepSettings) {
                try {
                    RecordingStartSettings::removeFile(folder);
                } catch (const Error&) {
                    // The document is what counts from now on; the settings are read no more.
                }
            }
        } catch (const Error& e) {
            printLine(
                QStringLiteral("Failed to recover recording %1: %2").arg(name, e.userMessage()));
        }
    }
    return recovered;
}

}  // namespace quillorbit
