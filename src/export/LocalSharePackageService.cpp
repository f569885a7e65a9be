/*
 * Builds a self-contained share folder from an exported video. createPackage claims a fresh
 * folder, copies the video into its assets, moves the project's captions onto the edited timeline
 * and writes them, then gathers everything into one metadata value that feeds both metadata.json
 * and the page. The render timeline and the video's length must be known before the captions can
 * be placed, and the captions before the metadata can name their file. Both lookups have
 * fallbacks, so an unreadable recording or video does not by itself stop the package.
 */
#include "export/LocalSharePackageService.h"

#include "export/FileNameParts.h"
#include "export/ShareCaptionTrack.h"
#include "export/SharePackageMetadata.h"
#include "export/SharePageHtml.h"
#include "export/VideoWriter.h"
#include "model/EffectSegmentResolver.h"
#include "model/JsonFile.h"
#include "platform/media/MediaInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace quillorbit {

namespace {

// QFileInfo::exists() follows links and is false for a dangling one, so isSymLink() is asked as
// well; such a name counts as taken.
bool somethingAt(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

Error folderError(const QString& path, const std::error_code& error) {
    return Error(QStringLiteral("createFolderFailed"),
                 QStringLiteral("The folder “%1” couldn’t be created: %2")
                     .arg(QFileInfo(path).fileName(), QString::fromStdString(error.message())));
}

// Creates the folder and any missing parent; throws Error "createFolderFailed".
void makeFolders(const QString& path) {
    std::error_code error;
    // create_directories also returns false when the folder is already there, so the error code,
    // not the return value, tells failure.
    std::filesystem::create_directories(QFile::encodeName(path).toStdString(), error);
    if (error) {
        throw folderError(path, error);
    }
}

// The timeline the project's video was rendered on: from the recording's length, else from the
// project's; an empty one (every time itself) when neither is known.
RenderTimeline renderTimeline(const RecordingProject& project) {
    try {
        // The plan is made just for its timeline; the default profile stands in because the
        // package has no export profile at hand.
        return VideoWriter::plan(project, ExportProfile{}).timeline;
    } catch (const Error&) {
        // The recording cannot be read here: the project's own length stands in.
    }
    const double d = project.duration.seconds();
    return std::isfinite(d) && d > 0 ? RenderTimeline::make(project, d) : RenderTimeline();
}

// The exported video's length: read from the file, else the edit's length, else the project's.
double videoLength(const QString& path, const RenderTimeline& timeline, double projectDuration) {
    try {
        const double d = MediaInfo::probe(path).duration;
        if (std::isfinite(d) && d > 0) {
            return d;
        }
    } catch (const Error&) {
        // Not a movie this build can read: the edit's length stands in.
    }
    // The timeline has no output duration when it is empty, and then the project's length is used.
    // A result of 0 means that no usable length was found; createPackage tests for it before
    // limiting the captions.
    const double d = timeline.outputDuration().value_or(projectDuration);
    return std::isfinite(d) && d > 0 ? d : 0;
}

}  // namespace

// Runs the steps in dependency order and lets the first failing one throw, without undoing the
// earlier ones. The page is written last, so the returned URL points at a page whose video,
// captions and metadata are already in place.
QUrl LocalSharePackageService::createPackage(const QUrl& videoURL, const RecordingProject& project,
                                             const std::optional<QUrl>& destinationDirectory) {
    if (!videoURL.isLocalFile() || (destinationDirectory && !destinationDirectory->isLocalFile())) {
        throw Error(QStringLiteral("notLocalFile"),
                    QStringLiteral("A share page can only be made from a file on this computer."));
    }
    // The caller's project stays as it is; the steps below read the sanitised copy, so they must
    // not go back to `project`.
    RecordingProject copy = project;
    copy.sanitizeForUse();

    const QFileInfo video(videoURL.toLocalFile());
    const QString parent =
        destinationDirectory ? destinationDirectory->toLocalFile() : video.absolutePath();
    // The folder already exists when this returns: finding a free name and creating it are one
    // step, which reserves the name for this package.
    const QDir package(uniquePackageDirectory(video.fileName(), parent));
    const QString assets = package.filePath(QStringLiteral("assets"));
    makeFolders(assets);

    QString extension = FileNameParts::of(video.fileName()).extension;
    if (extension.isEmpty()) {
        extension = QStringLiteral("mp4");
    }
    // The copy gets a fixed base name and keeps the extension: "My demo.mov" becomes "video.mov".
    // The metadata's relative path therefore holds no part of the original base name.
    const QString videoName = QStringLiteral("video.") + extension;
    QFile source(video.absoluteFilePath());
    // QFile::copy does not overwrite an existing file; the assets folder has just been made inside
    // a new package, so the name is free.
    if (!source.copy(QDir(assets).filePath(videoName))) {
        throw Error(QStringLiteral("copyFailed"),
                    QStringLiteral("The video “%1” couldn’t be copied: %2")
                        .arg(video.fileName(), source.errorString()));
    }

    // Captions on the edited timeline, as they play in the video.
    const RenderTimeline timeline = renderTimeline(copy);
    const double length = videoLength(video.absoluteFilePath(), timeline, copy.duration.seconds());
    // onTimeline drops captions that start too near or past the given length, so an unknown length
    // of 0 would discard them. kMaxTime takes its place as the limit.
    const QList<CaptionSegment> captions =
        ShareCaptionTrack::onTimeline(ShareCaptionTrack::load(copy.captionsFileURL), timeline,
                                      length > 0 ? length : ShareCaptionTrack::kMaxTime);
    const std::optional<QString> vtt = ShareCaptionTrack::writeIfNeeded(captions, assets);
    // Captions the export drew into the picture are not shown a second time by the page.
    const bool captionsInPicture =
        std::any_of(captions.begin(), captions.end(), [&](const CaptionSegment& c) {
            // The captions now carry output times, while the resolver is asked with a source time,
            // so the midpoint is mapped back. With the first 5 seconds cut at normal speed, a
            // caption from 10 to 12 is looked up at source time 16. One caption with subtitles
            // enabled is enough to set the flag.
            const double s = timeline.sourceTime((c.start + c.end) / 2);
            return EffectSegmentResolver::resolve(copy, s).subtitlesEnabled;
        });

    const SharePageSettings settings =
        copy.sharePageSettings.value_or(SharePageSettings{}).sanitizedForUse();
    SharePackageMetadata metadata;
    metadata.title = settings.resolvedTitleFallback().value_or(copy.title);
    metadata.description = settings.description;
    metadata.creatorName = settings.creatorName;
    metadata.duration = length;
    metadata.generatedAt = QDateTime::currentDateTimeUtc();
    metadata.videoPath = QStringLiteral("assets/") + videoName;
    // Without a caption file the path stays unset, so the metadata does not point at a file that
    // was not written.
    if (vtt) {
        metadata.captionsPath = QStringLiteral("assets/captions.vtt");
    }
    metadata.chapters = copy.chapterMarkers.value_or(QList<ChapterMarker>{});
    // The stable sort keeps markers with equal times in the project's order; the title cards below
    // are treated the same way.
    std::stable_sort(
        metadata.chapters.begin(), metadata.chapters.end(),
        [](const ChapterMarker& a, const ChapterMarker& b) { return a.time < b.time; });
    metadata.titleCards = copy.titleCardSegments.value_or(QList<TitleCardSegment>{});
    std::stable_sort(metadata.titleCards.begin(), metadata.titleCards.end(),
                     [](const TitleCardSegment& a, const TitleCardSegment& b) {
                         return a.startTime < b.startTime;
                     });
    metadata.speakerNotes = copy.speakerNotes.value_or(QString());
    metadata.callToActionLabel = settings.callToActionLabel;
    metadata.callToActionURL = settings.callToActionURL;
    metadata.accentHex = hexColor(settings.accentColor);
    metadata.exportSettings = copy.style;

    JsonFile::write(package.filePath(QStringLiteral("metadata.json")),
                    QJsonDocument(metadata.toJson()).toJson(QJsonDocument::Indented));
    const QString index = package.filePath(QStringLiteral("index.html"));
    JsonFile::write(index, SharePageHtml::make(metadata, captions, captionsInPicture).toUtf8());
    return QUrl::fromLocalFile(index);
}

// Probes names in turn until one can be created: for "demo.mp4" it tries "demo-share", then
// "demo-share-2", then "demo-share-3". The parent is made first because create_directory makes a
// single level.
QString LocalSharePackageService::uniquePackageDirectory(const QString& videoName,
                                                         const QString& parent) {
    makeFolders(parent);
    const QDir parentDir(parent);
    const QString base = FileNameParts::of(videoName).base + QStringLiteral("-share");
    for (qint64 n = 1;; ++n) {
        const QString name = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        const QString candidate = parentDir.filePath(name);
        if (somethingAt(candidate)) {
            continue;
        }
        // A folder made meanwhile by someone else is not taken over: the next name is tried.
        std::error_code error;
        // True means that this call made the folder. That, and not the check above, is what claims
        // the name, since another process can create it between the two.
        if (std::filesystem::create_directory(QFile::encodeName(candidate).toStdString(), error)) {
            return candidate;
        }
        // An error with nothing at the path is a real failure, such as a missing permission. It
        // has to end the loop, as further names would probably fail in the same way and the loop
        // has no upper limit.
        if (error && !somethingAt(candidate)) {
            throw folderError(candidate, error);
        }
    }
}

QString LocalSharePackageService::hexColor(const CodableColor& color) {
    const CodableColor c = color.sanitized();
    // The cast cuts the fraction: 0.5 gives 127.5, then 127, written as 7F. The clamp keeps the
    // result in 0 to 255, so each channel fills exactly two hex digits.
    const auto channel = [](double v) { return static_cast<int>(std::clamp(v, 0.0, 1.0) * 255); };
    return QString::asprintf("#%02X%02X%02X", channel(c.r), channel(c.g), channel(c.b));
}

}  // namespace quillorbit
