/*
 * Carries what a recording started with to its project by way of a JSON file in the media folder.
 * writeFile encodes through toJson and moves notes that would make the file too large into a text
 * file beside it; readFile decodes through fromJson, which checks the fields as it reads them.
 * applyTo then copies the settings into a project and takes the notes out if the project's
 * document would outgrow its own limit. The media folder is the only link between writing and
 * reading: both derive the same path from it.
 */
#include "model/RecordingStartSettings.h"

#include "model/JsonFile.h"
#include "model/JsonReader.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include <limits>

namespace quillorbit {

std::optional<QString> RecordingStartSettings::keptNotes(const QString& notes) {
    const QString trimmed = notes.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

bool RecordingStartSettings::applyTo(RecordingProject& project) const {
    project.sourceRect = sourceRect;
    project.displayID = displayID;
    project.cropRect = cropRect;
    project.speakerNotes = speakerNotes;
    project.hideDesktopIcons = hideDesktopIcons;
    // Measured last, since the size that counts is that of the document with all these settings in
    // it.
    return leaveOutNotesThatDoNotFit(project);
}

bool RecordingStartSettings::leaveOutNotesThatDoNotFit(RecordingProject& project) {
    if (!project.speakerNotes) {
        return false;
    }
    try {
        // Encodes the whole project to measure it; an engaged result means that it fits, notes
        // included.
        if (project.fileBytes()) {
            return false;
        }
    } catch (const JsonEncodeError&) {
        return false;  // not a question of size: the write says what is wrong
    }
    project.speakerNotes.reset();
    return true;
}

QJsonObject RecordingStartSettings::toJson() const {
    JsonWriter w;
    w.set(QStringLiteral("sourceRect"), json::fromRect(sourceRect));
    // A signed 64-bit number holds every quint32, so 4294967295 stays positive and passes the
    // range check in fromJson.
    w.set(QStringLiteral("displayID"), static_cast<qint64>(displayID));
    w.setOptional(QStringLiteral("cropRect"), cropRect, json::fromRect);
    w.setOptional(QStringLiteral("speakerNotes"), speakerNotes);
    w.set(QStringLiteral("hideDesktopIcons"), hideDesktopIcons);
    // JSON has no NaN or infinity and Qt would write them as null, so a bad coordinate has to stop
    // the write here.
    json::requireFinite(w.object());
    return w.object();
}

RecordingStartSettings RecordingStartSettings::fromJson(const QJsonObject& object) {
    const JsonReader r(object);
    return {
        .sourceRect = r.rect(u"sourceRect"),
        .displayID = static_cast<quint32>(
            r.get(u"displayID",
                  [](const QJsonValue& v, const QString& p) {
                      // The range is checked before the cast narrows the number: unchecked,
                      // 4294967296 would wrap to display 0.
                      return json::toInteger(v, p, 0, std::numeric_limits<quint32>::max());
                  })),
        .cropRect = r.optRect(u"cropRect"),
        .speakerNotes = r.optString(u"speakerNotes"),
        .hideDesktopIcons = r.boolean(u"hideDesktopIcons"),
    };
}

QString RecordingStartSettings::filePath(const QString& mediaFolder) {
    return QDir(mediaFolder).filePath(QStringLiteral(".recording_settings.json"));
}

bool RecordingStartSettings::writeFile(const QString& mediaFolder) const {
    QByteArray bytes = QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
    // Compares encoded UTF-8 bytes, not typed characters. It is false when there are no notes to
    // take out, so an oversized file then ends at the throw below, before anything is written.
    const bool leftOut = bytes.size() > kMaxFileBytes && speakerNotes;
    if (leftOut) {
        RecordingStartSettings withoutNotes = *this;
        withoutNotes.speakerNotes.reset();
        bytes = QJsonDocument(withoutNotes.toJson()).toJson(QJsonDocument::Compact);
    }
    if (bytes.size() > kMaxFileBytes) {
        throw Error(QStringLiteral("fileTooLarge"),
                    QStringLiteral("The recording settings would be too large to be read again."));
    }
    // The settings go first: when writing the notes throws, the settings file is already in place
    // without them.
    JsonFile::write(filePath(mediaFolder), bytes);
    if (leftOut) {
        writeNotesFile(mediaFolder, *speakerNotes);
    }
    return leftOut;
}

std::optional<RecordingStartSettings> RecordingStartSettings::readFile(const QString& mediaFolder) {
    const QString path = filePath(mediaFolder);
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one; the second test sends such a link on
    // to the read instead of taking it for a recording without settings.
    if (!info.exists() && !info.isSymLink()) {
        return std::nullopt;
    }
    const auto bytes = JsonFile::readAll(path, kMaxFileBytes);
    if (!bytes) {
        throw Error(QStringLiteral("fileTooLarge"),
                    QStringLiteral("The recording settings file is too large to be read."));
    }
    return fromJson(json::toObject(JsonFile::parse(*bytes), QString()));
}

void RecordingStartSettings::removeFile(const QString& mediaFolder) {
    JsonFile::removeIfPresent(filePath(mediaFolder));
}

QString RecordingStartSettings::notesFilePath(const QString& mediaFolder) {
    return QDir(mediaFolder).filePath(QStringLiteral("speaker_notes.txt"));
}

void RecordingStartSettings::writeNotesFile(const QString& mediaFolder, const QString& notes) {
    JsonFile::write(notesFilePath(mediaFolder), notes.toUtf8());
}

QString RecordingStartSettings::notesKeptText(const QString& fileName) {
    return QStringLiteral(
               "The speaker notes were too long to be saved with the project and are "
               "kept in “%1” in the recording’s folder.")
        .arg(fileName);
}

QString RecordingStartSettings::notesLeftOutText(const QString& reason) {
    return QStringLiteral(
               "The speaker notes were too long to be saved with the project and were "
               "left out. %1")
        .arg(reason);
}

}  // namespace quillorbit
