#pragma once

#include "model/ExportProfile.h"
#include "processing/render/RenderTracks.h"

namespace quillorbit {

class DisplayBoundsProvider;
struct RecordingProject;

// The render tracks of an export, prepared once before the first frame from the project and its
// side files: cursor and transforms at the profile's frame rate, the zoom on the encoded canvas
// in the profile's orientation. Side files that are missing, too large or unreadable give empty
// tracks.
class ExportTracks {
  public:
    ExportTracks() = delete;

    // Reads the side files (blocks); `sourceDuration` is the recording's length in seconds;
    // `displays` (may be null) gives the recorded display's bounds.
    static RenderTracks prepare(const RecordingProject& project, const ExportProfile& profile,
                                double sourceDuration, const DisplayBoundsProvider* displays);
};

}  // namespace quillorbit
