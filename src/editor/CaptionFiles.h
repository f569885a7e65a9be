#pragma once

#include "editor/ProjectMediaFolder.h"
#include "model/CaptionSegment.h"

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
    // Writes the list as "captions.json" (compact JSON) in `folder`, then its SubRip and WebVTT
    // siblings. Throws JsonEncodeError or Error ("writeFailed") when the JSON file cannot be
    // written. A sibling that cannot be written does not fail the call (the JSON file is the one
    // the editor and the export read): it is printed as "Failed to save captions.srt: <reason>"
    // and returned in `problems`.
    static Persisted persist(const ProjectMediaFolder& folder,
                             const QList<CaptionSegment>& captions);

    // Writes the list to a file the user chose, by its extension (any letter case): "srt"
    // SubRip, "vtt" WebVTT, anything else pretty-printed JSON. Throws the write's error.
    static void exportTo(const QString& path, const QList<CaptionSegment>& captions);
};

}  // namespace quillorbit
