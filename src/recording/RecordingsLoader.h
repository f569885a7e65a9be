#pragma once

#include "model/RecordingProject.h"
#include "model/RecordingRecovery.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillorbit {

// Loads the recordings list the way the home screen does: what an interrupted recording left
// behind comes back first (recover), then the projects are listed
// (ProjectLibrary::loadRecordingProjects). Blocks; any thread.
class RecordingsLoader {
  public:
    // Throws Error "listFailed" only when the recordings folder cannot be listed.
    static QList<RecordingProject> load(bool includeInvalid);

    // Brings back what an interrupted recording left behind: the Desktop items it left hidden
    // and every movie without a document (RecordingRecovery). Returns the recordings that came
    // back; a recording comes back once, as its document is written then.
    static QList<RecordingRecovery::Recovered> recover();

    // The movie's duration, picture size and whether it has a sound track, read from its
    // container; nothing when it cannot be read.
    static std::optional<RecordingRecovery::Movie> probeMovie(const QString& path);
};

}  // namespace quillorbit
