/*
 * Copies the files a recording points to into one folder, then writes the project's JSON beside
 * them. Each target name, the document's included, comes from freePath() just before it is used,
 * and the copy or open that follows refuses an existing file, so a name taken in between ends in
 * an Error instead of an overwrite. The first Error stops the run and leaves the earlier copies in
 * place.
 */
#include "editor/RawAssetExporter.h"

#include "platform/base/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace quillorbit {

namespace {

// A name counts as taken when anything, a dangling link included, is there.
bool isTaken(const QString& path) {
    // exists() follows links and is false for a dangling one, so isSymLink() has to be asked as
    // well.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

}  // namespace

QString RawAssetExporter::freePath(const QString& folder, const QString& base,
                                   const QString& suffix) {
    const QDir dir(folder);
    QString path = dir.filePath(base + suffix);
    // With "webcam.mov" and "webcam-2.mov" taken, n goes 2, 3 and the result is "webcam-3.mov".
    for (qint64 n = 2; isTaken(path); ++n) {
        path = dir.filePath(QStringLiteral("%1-%2%3").arg(base).arg(n).arg(suffix));
    }
    return path;
}

int RawAssetExporter::exportRawAssets(const RecordingProject& project,
                                      const ProjectMediaFolder& media, const QString& folder) {
    if (!QDir().mkpath(folder)) {
        throw Error(QStringLiteral("createFailed"),
                    QStringLiteral("The folder “%1” couldn’t be created.").arg(folder));
    }
    const std::pair<std::optional<QUrl>, const char*> entries[] = {
        {project.videoFileURL, "raw-video"},          {project.cursorDataFileURL, "cursor-data"},
        {project.keyEventsFileURL, "key-events"},     {project.micAudioFileURL, "microphone"},
        {project.systemAudioFileURL, "system-audio"}, {project.webcamFileURL, "webcam"},
        {project.captionsFileURL, "captions"},
    };
    int skipped = 0;
    for (const auto& [url, base] : entries) {
        // An absent URL, one that is not local and a missing file are passed over without counting
        // as skipped.
        if (!url || !url->isLocalFile() || !QFileInfo(url->toLocalFile()).isFile()) {
            continue;
        }
        const QString named = url->toLocalFile();
        // The file itself, not a link to it: a link inside the folder may point anywhere.
        const QString source = QFileInfo(named).canonicalFilePath();
        if (!media.contains(source)) {
            ++skipped;
            continue;
        }
        // The extension comes from the name in the project, as the resolved file may be called
        // something else.
        const QString extension = QFileInfo(named).suffix();
        const QString target =
            freePath(folder, QString::fromLatin1(base),
                     extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
        // QFile::copy never replaces an existing file.
        QFile file(source);
        if (!file.copy(target)) {
            throw Error(QStringLiteral("copyFailed"),
                        QStringLiteral("The file “%1” couldn’t be copied: %2")
                            .arg(QFileInfo(named).fileName(), file.errorString()));
        }
    }

    const QByteArray document = QJsonDocument(project.toJson()).toJson(QJsonDocument::Indented);
    QFile out(freePath(folder, QStringLiteral("project"), QStringLiteral(".json")));
    // NewOnly: a file that appeared meanwhile is never replaced.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        out.write(document) != document.size() || !out.flush()) {
        // Read before close() and remove(), which can reset it.
        const QString reason = out.errorString();
        // When the open itself failed, whatever has that name was not made here and must stay.
        if (out.isOpen()) {
            out.close();
            out.remove();
        }
        throw Error(QStringLiteral("writeFailed"),
                    QStringLiteral("The file “%1” couldn’t be saved: %2")
                        .arg(QFileInfo(out.fileName()).fileName(), reason));
    }
    out.close();
    return skipped;
}

}  // namespace quillorbit
