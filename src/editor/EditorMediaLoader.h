#pragma once

#include "model/CaptionSegment.h"
#include "model/CursorRecording.h"
#include "model/KeyPressEvent.h"
#include "model/RecordingProject.h"
#include "model/StyleEnums.h"
#include "processing/cursor/DisplayBoundsProvider.h"
#include "processing/render/RenderSideFiles.h"
#include "processing/zoom/FrameTransform.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace quillorbit {

// What the side-file load starts from: the working copy as it was when the load began.
struct EditorMediaLoadInput {
    RecordingProject project;
    double previewFPS = 24;
    // Absent: cursor positions are taken in the recording's own screen size.
    std::shared_ptr<const DisplayBoundsProvider> displays;
};

// What the side-file load made of the recording's files.
struct EditorMediaLoadResult {
    QDateTime projectModifiedAt;                           // of the input project
    QList<ZoomSegment> inputZoomSegments;                  // of the input project
    std::optional<Rect> detectedSourceRect;                // the movie's frame when none was stored
    QList<CaptionSegment> captionSegments;                 // as stored in the captions file
    QList<KeyPressEvent> keyEvents;                        // sanitised
    std::optional<CursorRecording> rawCursorRecording;     // sanitised, recorded coordinates
    std::optional<CursorRecording> renderCursorRecording;  // mapped into source pixels
    QList<CursorFrame> smoothedCursor;                     // at the preview frame rate
    std::optional<CursorMovementStyle> smoothedCursorStyle;
    QList<ZoomSegment> zoomSegments;        // generated automatic zooms, or the input's list
    QList<FrameTransform> frameTransforms;  // for `zoomSegments`
    double previewFPS = 24;                 // the frame rate of `frameTransforms`
    std::optional<QString> cursorLoadErrorDescription;  // why an existing cursor file was unusable
};

// Reads and prepares the recording's side files for the editor in one pass: captions, key
// presses, the cursor track (mapped and smoothed), automatic zooms and the preview's zoom
// transforms. Touches nothing but its input and the files it names, so it runs on any thread;
// every call blocks while it reads.
class EditorMediaLoader {
  public:
    EditorMediaLoader() = delete;

    // Size limits of the side files, compared with the size the file system reports before
    // anything is read; a file of exactly the limit is read.
    static constexpr qint64 kMaxCaptionFileBytes = RenderSideFiles::kMaxCaptionFileBytes;
    static constexpr qint64 kMaxKeyEventFileBytes = RenderSideFiles::kMaxKeyEventFileBytes;
    static constexpr qint64 kMaxCursorFileBytes = RenderSideFiles::kMaxCursorFileBytes;

    // The reason given for a cursor file over its limit.
    static QString cursorFileTooLargeDescription() {
        return RenderSideFiles::cursorFileTooLargeDescription();
    }

    // Never fails: a missing, oversized or unreadable file leaves its part of the result empty.
    static EditorMediaLoadResult prepare(const EditorMediaLoadInput& input);

    // The file system reports a size for the item at `path` and it is at most `maxBytes`.
    static bool fileIsLoadable(const QString& path, qint64 maxBytes);

    // The movie's own frame (0, 0, width, height) when the project stores no source rectangle
    // and its movie can be read; absent otherwise.
    static std::optional<Rect> detectSourceRectIfNeeded(const RecordingProject& project);

    // Gives back the storage of a mapped cursor track no longer used (an editor closing): the
    // next load maps into it. A long track's list (over 32 MiB for a few hours) would otherwise
    // get fresh pages from the system on every open. The largest list given back is kept; a
    // list still shared elsewhere is not taken. Any thread.
    static void recycleCursorFrames(QList<CursorFrame> frames);
};

}  // namespace quillorbit
