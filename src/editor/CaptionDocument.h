#pragma once

#include "model/CaptionSegment.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QString>

#include <optional>

namespace quillorbit {

// Caption files as the user imports and exports them: SubRip and WebVTT text (one grammar
// serves both), and the JSON caption list. Stateless; any thread. Reading blocks.
class CaptionDocument {
  public:
    CaptionDocument() = delete;

    // The largest caption file imported; a file of exactly this size is read. The captions it
    // yields must also fit the list file the editor saves (CaptionFiles::encoded).
    static constexpr qint64 kMaxImportBytes = CaptionSegment::kMaxListFileBytes;
    // The shortest caption a time line or an import makes.
    static constexpr double kMinimumLength = 0.2;

    // The captions of the file at `path`, read by its extension (any letter case): "srt" and
    // "vtt" as text (WebVTT's character references read back, WebVttText::unescaped), anything
    // else as a JSON caption list, returned as decoded. A symbolic link is read as the file it
    // leads to (the extension is the link's own). Throws CaptionImportError before opening
    // anything that is not a regular file (notAFile) or before reading anything larger than
    // kMaxImportBytes (fileTooLarge), Error "readFailed" when the file cannot be read,
    // JsonDecodeError for a bad list.
    static QList<CaptionSegment> importedCaptionSegments(const QString& path);

    // The captions an import puts in place of the editor's: importedCaptionSegments() of the
    // file, clamped into a recording of `duration` seconds (clampedToRecording). Throws what
    // importedCaptionSegments() throws, except that a file that yields no caption with text
    // (a JSON file that is no caption list, a text file with no cue) is refused with Error
    // "noCaptions": "No captions could be read from “<file name>”.".
    static QList<CaptionSegment> importableCaptions(const QString& path, double duration);

    // The file's bytes after the type and size checks above.
    static QByteArray captionImportData(const QString& path);

    // Blocks separated by an empty line; in each, the first line holding "-->" is the time line
    // (lines before it are ignored), the lines after it, joined by spaces and trimmed, the text.
    // A block without a time line, with an unreadable time or with an empty text is skipped.
    // Starts below 0 become 0; an end less than 0.2 s after the start read becomes start + 0.2.
    // Sorted by start (equal starts keep the file's order). Never fails.
    static QList<CaptionSegment> parseCaptionDocument(QString text);

    // "HH:MM:SS,mmm", "HH:MM:SS.mmm", "MM:SS.mmm" and alike; cue settings after the first word
    // are ignored. Absent for fewer than two or more than three fields, and for a time that is
    // not finite.
    static std::optional<double> parseCaptionTime(const QString& text);

    // Imported captions made fit for the recording of `duration` seconds: times finite, the
    // start within [0, max(D − 0.2, 0)], the end at least start + 0.2 and, where the recording
    // allows, at most D.
    static QList<CaptionSegment> clampedToRecording(QList<CaptionSegment> captions,
                                                    double duration);

    // The JSON caption list. Throws JsonEncodeError for a time that is not finite.
    static QByteArray jsonBytes(const QList<CaptionSegment>& captions,
                                QJsonDocument::JsonFormat format = QJsonDocument::Compact);
    // Throws JsonDecodeError.
    static QList<CaptionSegment> fromJsonBytes(const QByteArray& bytes);

    // Stable sort by start.
    static void sortByStart(QList<CaptionSegment>& captions);
    // The list as the editor keeps and saves it: the captions with text, sorted by start.
    static QList<CaptionSegment> savedCaptions(const QList<CaptionSegment>& captions);
};

}  // namespace quillorbit
