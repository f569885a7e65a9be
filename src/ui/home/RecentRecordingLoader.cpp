/*
 * Reduces a listing of projects to those whose movie is a local file with a usable length. The
 * listing is fetched whole, then each movie is probed in turn on the calling thread, with the
 * cancel flag read between steps.
 */
#include "ui/home/RecentRecordingLoader.h"

#include <cmath>

namespace quillorbit {

RecordingLoadCancelled::RecordingLoadCancelled()
    : Error(QStringLiteral("cancelled"), QStringLiteral("Loading the recordings was cancelled.")) {}

QList<RecordingProject> RecentRecordingLoader::loadPlayableProjects(
    const Listing& list, const DurationProbe& duration, const std::atomic<bool>& cancelled) {
    const QList<RecordingProject> listed = list();
    QList<RecordingProject> playable;
    for (const RecordingProject& project : listed) {
        if (cancelled.load()) {
            throw RecordingLoadCancelled();
        }
        // The probe takes a file path, so other URLs are skipped before it.
        if (!project.videoFileURL.isLocalFile()) {
            continue;
        }
        const std::optional<double> seconds = duration(project.videoFileURL.toLocalFile());
        // The value is tested for presence before it is read; NaN needs the finite test, since it
        // would pass the comparison with zero.
        if (cancelled.load() || !seconds || !std::isfinite(*seconds) || *seconds <= 0) {
            continue;
        }
        playable.append(project);
    }
    return playable;
}

ProjectLibrary::Listing RecentRecordingLoader::loadLibrary(const LibraryListing& list,
                                                           const DurationProbe& duration,
                                                           const std::atomic<bool>& cancelled) {
    ProjectLibrary::Listing listing = list();
    // The filter walks its own copy of the list, so the listing's projects are replaced only once
    // it has returned.
    listing.projects =
        loadPlayableProjects([&listing] { return listing.projects; }, duration, cancelled);
    return listing;
}

}  // namespace quillorbit
