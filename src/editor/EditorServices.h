#pragma once

#include "editor/BackgroundMusicPreviewPlayer.h"
#include "editor/ClickPreviewPlayer.h"
#include "editor/PreviewCompositor.h"
#include "editor/TimelineAudioPreviewPlayer.h"
#include "editor/VideoFrameReader.h"
#include "platform/desktop/Pasteboard.h"
#include "processing/captions/TranscriptionEngine.h"
#include "processing/cursor/DisplayBoundsProvider.h"

#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>

namespace quillorbit {

// What the editor's model uses of the world outside the document. Every member may be left
// absent; the model then goes without it.
struct EditorServices {
    // Readers of the recording's movie and of the webcam movie. Absent: no picture is read.
    VideoFrameReaderFactory openFrameReader;
    // The compositor of the preview's frames. Absent: the frame renderer's (PreviewFrameComposer).
    PreviewCompositorFactory makePreviewCompositor;
    // The players of the preview's sound. Absent: the preview is silent.
    std::unique_ptr<TimelineAudioPreviewPlayer> sourceAudioPreviewPlayer;
    std::unique_ptr<TimelineAudioPreviewPlayer> micAudioPreviewPlayer;
    std::unique_ptr<BackgroundMusicPreviewPlayer> backgroundMusicPreviewPlayer;
    std::unique_ptr<ClickPreviewPlayer> clickPreviewPlayer;
    // Bounds of the display a recording was made on, used when mapping the cursor track.
    // Absent: the positions are taken in the recording's own screen size, which is what the X11
    // recorder stores (its display units are pixels). Called from a background thread.
    std::shared_ptr<const DisplayBoundsProvider> displays;
    // Where `saveProject()` writes a document. Absent: the recordings folder
    // (ProjectLibrary::documentPath). The project's media folder, the only place where the
    // editor rewrites or deletes side files, is the folder named by the project's ID beside it.
    std::function<QString(const QUuid& projectID)> documentPath;
    // The speech transcriber of caption generation. Absent: one over the system's recogniser,
    // made when captions are first generated.
    std::unique_ptr<TranscriptionEngine> transcriptionEngine;
    // Where a copied preview frame goes. Absent: the system clipboard.
    std::shared_ptr<Pasteboard> pasteboard;
    // The playback clock's wall clock. Absent: steady_clock.
    std::function<std::chrono::steady_clock::time_point()> playbackClock;
};

// How the editor's model loads the recording's side files when it opens a project.
enum class EditorMediaLoading {
    // In the background; the result is applied on the main thread when it is ready.
    background,
    // At once inside the constructor (for tests and tools that need the result right away).
    synchronous,
};

}  // namespace quillorbit
