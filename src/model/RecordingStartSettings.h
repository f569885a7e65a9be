#pragma once

#include "model/Geometry.h"
#include "model/RecordingProject.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quillorbit {

// What a recording started with that its project keeps and its media cannot show: the recorded
// area and display, the speaker notes and whether the Desktop icons were hidden. The recording
// controller writes it into the recording's media folder as the recording starts (written
// whole, atomically) and removes it once the project document is saved; the recovery of a
// recording cut off before its document was written reads it back. Speaker notes too long for
// a project are kept in a plain text file beside it (notesFilePath).
struct RecordingStartSettings {
    Rect sourceRect;
    quint32 displayID = 0;
    std::optional<Rect> cropRect;
    // Trimmed of white space; absent when nothing else was typed.
    std::optional<QString> speakerNotes;
    bool hideDesktopIcons = false;

    // The largest settings file readFile reads and writeFile writes: that of the project
    // document they go into.
    static constexpr qint64 kMaxFileBytes = RecordingProject::kMaxFileBytes;

    // The speaker notes as a project keeps them: trimmed, absent when only white space.
    static std::optional<QString> keptNotes(const QString& notes);

    // Sets the project's fields of these settings. Speaker notes that would make the project
    // larger than a document can be are left out (leaveOutNotesThatDoNotFit); returns whether
    // they were.
    bool applyTo(RecordingProject& project) const;
    // Removes the project's speaker notes when its document would otherwise be larger than
    // RecordingProject::kMaxFileBytes; returns whether it did. A project that cannot be
    // encoded at all keeps them (its write reports why).
    static bool leaveOutNotesThatDoNotFit(RecordingProject& project);

    QJsonObject toJson() const;
    // Throws JsonDecodeError.
    static RecordingStartSettings fromJson(const QJsonObject& object);

    // Where the settings of the recording in `mediaFolder` are kept.
    static QString filePath(const QString& mediaFolder);
    // Writes the file whole into `mediaFolder`, without the speaker notes when with them it
    // would be larger than kMaxFileBytes: those are kept in the notes file instead
    // (writeNotesFile). Returns whether the notes were left out. Throws Error.
    bool writeFile(const QString& mediaFolder) const;
    // The settings kept in `mediaFolder`, or nothing when there are none. Throws Error when
    // the file cannot be read (not a plain file, too large, malformed).
    static std::optional<RecordingStartSettings> readFile(const QString& mediaFolder);
    // Removes the file, if any; throws Error when that fails.
    static void removeFile(const QString& mediaFolder);

    // The plain text file "speaker_notes.txt" in `mediaFolder` that keeps speaker notes too
    // long for the project.
    static QString notesFilePath(const QString& mediaFolder);
    // Writes `notes` whole (UTF-8) into the notes file of `mediaFolder`; throws Error.
    static void writeNotesFile(const QString& mediaFolder, const QString& notes);
    // What the user is told of speaker notes too long for the project: they are kept in the
    // file named `fileName` in the recording's folder.
    static QString notesKeptText(const QString& fileName);
    // ... or they were left out, for `reason` (a sentence of its own).
    static QString notesLeftOutText(const QString& reason);
};

}  // namespace quillorbit
