#pragma once

#include "model/RecordingProject.h"

#include <QByteArray>
#include <QString>

namespace quillorbit {

// Reading a settings file and applying it to a project, and the panel's sentences about it.
// Qt Core only; readData runs on any thread, the rest on the caller's.
class ProjectSettingsImport {
  public:
    // The largest settings file read, in bytes.
    static constexpr qint64 kMaxBytes = 2'097'152;

    // The file's bytes. Links are followed; anything but a regular file is refused without
    // blocking (a FIFO included), and at most kMaxBytes + 1 bytes are ever read, so a file
    // over the limit, or one that grows past it while read, is refused. Throws Error
    // ("readFailed", "notRegularFile" or "fileTooLarge").
    static QByteArray readData(const QString& path);
    // "Settings file is too large. Choose a file under N MB."
    static QString tooLargeMessage(quint64 maxBytes);

    struct Outcome {
        RecordingProject project;  // `current` with the file's values
        int droppedFiles = 0;      // file references left out
    };
    // `current` with the settings of the file's text applied:
    // - an object with a "style" member is a settings snapshot: its seven values replace the
    //   project's, sanitised against `current`; if it does not decode, nothing is applied;
    // - an object without one is a bare style when it holds at least one style key: only the
    //   style is replaced, sanitised as well;
    // - anything else fails.
    // In both forms the style's background image, music, click and key sound files are kept
    // only when they name existing regular local files. Throws Error with the reason.
    static Outcome apply(const QByteArray& bytes, const RecordingProject& current);

    // Status of a successful import, naming the file references left out.
    static QString importedStatus(int droppedFiles);
    // Clears every file reference of the style that does not name an existing regular local
    // file; returns how many were cleared.
    static int dropUnusableFiles(StylePreset& style);
};

}  // namespace quillorbit
