#pragma once

#include "editor/EditorServices.h"
#include "platform/audio/AudioPlayback.h"

namespace quillorbit {

// The preview's real services: frame readers on the media layer and sound players on the
// sound server.
class EditorPreviewServices {
  public:
    EditorPreviewServices() = delete;

    // Fills every absent frame-reader factory and player of `services` with the real one,
    // playing on the server and sink of `options`. Opens nothing yet; a player opens its file
    // on a worker thread.
    static void fillAbsent(EditorServices& services, const AudioPlayback::Options& options = {});
};

}  // namespace quillorbit
