#pragma once

#include "model/ProjectLibrary.h"
#include "model/RecordingProject.h"
#include "platform/base/Error.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

namespace quillorbit {

// Thrown by a load that was cancelled before it finished: no partial list comes out.
class RecordingLoadCancelled : public Error {
  public:
    RecordingLoadCancelled();
};

// The recordings the library shows: every listed project whose movie has a finite duration
// greater than zero, in the listing's order (newest first). Blocks; any thread.
class RecentRecordingLoader {
  public:
    using Listing = std::function<QList<RecordingProject>()>;
    using DurationProbe = std::function<std::optional<double>(const QString& moviePath)>;

    // The listing's error is thrown on unchanged. `cancelled` is read before each project
    // (then RecordingLoadCancelled is thrown) and after each duration read (then that
    // project is dropped).
    static QList<RecordingProject> loadPlayableProjects(const Listing& list,
                                                        const DurationProbe& duration,
                                                        const std::atomic<bool>& cancelled);

    using LibraryListing = std::function<ProjectLibrary::Listing()>;
    // What the library shows: the playable projects of the listing (as loadPlayableProjects
    // keeps them) and, unchanged, its documents that cannot be read.
    static ProjectLibrary::Listing loadLibrary(const LibraryListing& list,
                                               const DurationProbe& duration,
                                               const std::atomic<bool>& cancelled);
};

}  // namespace quillorbit
