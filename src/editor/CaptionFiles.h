#pragma once

#include "editor/ProjectMediaFolder.h"
#include "model/CaptionSegment.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace quillorbit {

// The caption files of a recording — "captions.json" with its "captions.srt" and
// "captions.vtt" siblings, always in the project's own media folder — and the caption files
// the user exports. Stateless; any thread; every call blocks while it writes.
class CaptionFiles {
  public:
    CaptionFiles() = delete;

    static QString jsonFileName() { return QStringLiteral("captions.json"); }
    // The three files a change rewrites: "captions.json", "captions.srt", "captions.vtt".
    static QStringList fileNames();

    struct Persisted {
        QString path;  // of "captions.json"
        // One message per sibling that could not be written, for the person to see.
        QStringList problems;
    };
    // The contents of the three files for a list.
    struct Encoded {
        QByteArray json;  // compact
        QByteArray srt;
        QByteArray vtt;
    };
    // Throws JsonEncodeError, or CaptionImportError (tooManyCaptions) when "captions.json" would
    // be larger than `maxJsonBytes`: a file the editor and the export would not read back.
    static Encoded encoded(const QList<CaptionSegment>& captions,
                           qint64 maxJsonBytes = CaptionSegment::kMaxListFileBytes);
    // Writes "captions.json" in `folder`, then its SubRip and WebVTT siblings. Throws Error
    // ("writeFailed") when the JSON file cannot be written. A sibling that cannot be written
    // does not fail the call (the JSON file is the one the editor and the export read): it is
    // printed as "Failed to save captions.srt: <reason>" and returned in `problems`.
    static Persisted write(const ProjectMediaFolder& folder, const Encoded& files);
    // write() of encoded(): throws what either throws, writing nothing when encoding fails.
    static Persisted persist(const ProjectMediaFolder& folder,
                             const QList<CaptionSegment>& captions);

    // Writes the list to a file the user chose, by its extension (any letter case): "srt"
    // SubRip, "vtt" WebVTT, anything else pretty-printed JSON. Throws the write's error.
    static void exportTo(const QString& path, const QList<CaptionSegment>& captions);
};

}  // namespace quillorbit
