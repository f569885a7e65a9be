/*
 * Encodes a caption list as JSON, SubRip and WebVTT and writes the results to a project's media
 * folder or to a file of the user's choice. Encoding and writing are separate steps, so a list
 * that cannot be encoded leaves the files on disk as they were. The JSON file decides whether a
 * save succeeds; its siblings can only add messages.
 */
#include "editor/CaptionFiles.h"

#include "editor/CaptionDocument.h"
#include "model/CaptionImportError.h"
#include "model/JsonFile.h"
#include "platform/base/Console.h"
#include "platform/base/Error.h"
#include "processing/captions/CaptionFileWriter.h"

#include <QFileInfo>

namespace quillorbit {

QStringList CaptionFiles::fileNames() {
    // write() spells out the two sibling names again, so a renamed file has to be changed in both
    // places.
    return {jsonFileName(), QStringLiteral("captions.srt"), QStringLiteral("captions.vtt")};
}

CaptionFiles::Encoded CaptionFiles::encoded(const QList<CaptionSegment>& captions,
                                            qint64 maxJsonBytes) {
    Encoded files{CaptionDocument::jsonBytes(captions), {}, {}};
    // Checked before the text formats are made, so a list that is too long costs no further work.
    if (files.json.size() > maxJsonBytes) {
        throw CaptionImportError::tooManyCaptions(static_cast<quint64>(maxJsonBytes));
    }
    files.srt = CaptionFileWriter::srtContent(captions);
    files.vtt = CaptionFileWriter::vttContent(captions);
    return files;
}

CaptionFiles::Persisted CaptionFiles::write(const ProjectMediaFolder& folder,
                                            const Encoded& files) {
    Persisted persisted{folder.filePath(jsonFileName()), {}};
    // Outside any try block: when this fails, the error reaches the caller and the siblings are
    // not touched.
    folder.write(persisted.path, files.json);
    const auto writeSibling = [&](const QString& name, const QByteArray& bytes) {
        // Each sibling has its own try block, so a failed SubRip file does not keep the WebVTT
        // file from being written.
        try {
            folder.write(folder.filePath(name), bytes);
        } catch (const Error& e) {
            const QString problem =
                QStringLiteral("Failed to save %1: %2").arg(name, e.userMessage());
            printLine(problem);
            persisted.problems.append(problem);
        }
    };
    writeSibling(QStringLiteral("captions.srt"), files.srt);
    writeSibling(QStringLiteral("captions.vtt"), files.vtt);
    return persisted;
}

CaptionFiles::Persisted CaptionFiles::persist(const ProjectMediaFolder& folder,
                                              const QList<CaptionSegment>& captions) {
    return write(folder, encoded(captions));
}

void CaptionFiles::exportTo(const QString& path, const QList<CaptionSegment>& captions) {
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("srt")) {
        CaptionFileWriter::writeSRT(captions, path);
    } else if (extension == QLatin1String("vtt")) {
        CaptionFileWriter::writeVTT(captions, path);
    } else {
        // The JSON is complete before the write is called, so a time that cannot be encoded throws
        // without touching the file.
        JsonFile::write(path, CaptionDocument::jsonBytes(captions, QJsonDocument::Indented));
    }
}

}  // namespace quillorbit
