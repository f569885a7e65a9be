/*
 * Puts back what an interrupted recording left before the projects are listed, so a movie that
 * gets its document back in recover() is already part of the list load() returns.
 */
#include "recording/RecordingsLoader.h"

#include "model/ProjectLibrary.h"
#include "platform/base/Console.h"
#include "platform/base/Error.h"
#include "platform/media/MediaInfo.h"
#include "recording/DesktopIconHider.h"

namespace quillorbit {

QList<RecordingProject> RecordingsLoader::load(bool includeInvalid) {
    recover();
    return ProjectLibrary::loadRecordingProjects(includeInvalid);
}

QList<RecordingRecovery::Recovered> RecordingsLoader::recover() {
    try {
        // A failure here is only printed: icons that stay hidden must not keep the movies below
        // from being recovered.
        DesktopIconHider().restoreIcons();
    } catch (const Error& e) {
        printLine(QStringLiteral("Desktop icons could not be restored: %1").arg(e.userMessage()));
    }
    return RecordingRecovery::recoverInterrupted(&RecordingsLoader::probeMovie);
}

std::optional<RecordingRecovery::Movie> RecordingsLoader::probeMovie(const QString& path) {
    try {
        const MediaInfo info = MediaInfo::probe(path);
        // A file without a picture is treated like one that cannot be read.
        if (!info.hasVideo) {
            return std::nullopt;
        }
        const QSize size = info.displaySize();
        return RecordingRecovery::Movie{
            info.duration, Size{double(size.width()), double(size.height())}, info.hasAudio};
    } catch (const Error&) {
        return std::nullopt;
    }
}

}  // namespace quillorbit
