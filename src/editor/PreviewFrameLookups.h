#pragma once

#include "editor/PreviewRenderMode.h"
#include "model/CameraLayoutSegment.h"
#include "model/CaptionSegment.h"
#include "model/CursorFrame.h"
#include "model/EffectSegment.h"
#include "model/OverlayElement.h"
#include "model/StylePreset.h"
#include "model/TitleCardSegment.h"
#include "processing/zoom/FrameTransform.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillorbit {

struct RecordingProject;

// What the preview frame at one source time shows, looked up in the editor's state. Pure
// functions, callable from any thread on the caller's own values.
class PreviewFrameLookups {
  public:
    PreviewFrameLookups() = delete;

    // The click animation anticipates a press by this much and lasts this long after it.
    static constexpr double kClickLead = 0.22;
    static constexpr double kClickTail = 0.66;
    // A cursor that moved at most this far (source pixels) in the last half second is at rest.
    static constexpr double kStaticCursorDistance = 2;
    static constexpr double kStaticCursorWindow = 0.5;

    // A press: a leftDown or rightDown sample, or an `other` or untyped one that is clicking.
    // Releases never are.
    static bool isPress(const CursorFrame& frame);

    // `seconds` on the mode's preview frame grid: round(t × fps) / fps, halves away from zero.
    static double gridTime(double seconds, PreviewRenderMode mode);

    // The last sample with timestamp <= t; none for an empty list or a time before it.
    static std::optional<CursorFrame> cursorFrame(double t, const QList<CursorFrame>& frames);

    // The phase of the press nearest to t within [t − 0.66, t + 0.22]: −1…0 before it, 0…1
    // after it; of two equally near presses the later one. Releases never count; an `other` or
    // untyped sample counts while clicking. None without a press in the window.
    static std::optional<double> clickAnimationProgress(double t, const QList<CursorFrame>& frames);

    // Whether the cursor is drawn at t: never without a sample or inside a hide-cursor range
    // (both ends included); as an effect segment forces it; otherwise shown, unless the style
    // in force hides a static cursor and it is neither clicking, nor animating a click, nor
    // moved more than 2 pixels since half a second earlier.
    static bool shouldShowCursor(double t, const RecordingProject& project,
                                 const std::optional<CursorFrame>& sample,
                                 std::optional<double> clickProgress,
                                 EffectOverride visibilityOverride,
                                 const QList<CursorFrame>& smoothedCursor);

    // The translation travelled by the zoom since 1/60 s earlier while it is in a transition;
    // (0, 0) otherwise.
    static Point transformVelocity(double t, const FrameTransform& current,
                                   const QList<FrameTransform>& transforms);

    // The text of the first caption (in list order) with start <= t <= end.
    static std::optional<QString> activeSubtitle(double t, const QList<CaptionSegment>& captions);
    // The project's overlays and title cards with startTime <= t <= endTime, in list order.
    static QList<OverlayElement> activeOverlays(double t, const RecordingProject& project);
    static QList<TitleCardSegment> activeTitleCards(double t, const RecordingProject& project);
    // screenOnly without an enabled webcam (`webcamEnabled`, else the project's flag) or
    // without a webcam file; else the mode of the covering layout that starts latest;
    // defaultOverlay when none covers t.
    static CameraLayoutMode activeCameraLayoutMode(double t, const RecordingProject& project,
                                                   std::optional<bool> webcamEnabled);

    // `base` simplified for the preview: performance drops the motion blur; power saving also
    // the high-resolution cursors and the shadow.
    static StylePreset previewStyleConfig(StylePreset base, PreviewRenderMode mode);
};

}  // namespace quillorbit
