#pragma once

#include "model/CameraLayoutSegment.h"
#include "model/CaptionSegment.h"
#include "model/CursorFrame.h"
#include "model/OverlayElement.h"
#include "model/ResolvedEffectSettings.h"
#include "model/TitleCardSegment.h"
#include "processing/zoom/FrameTransform.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillorbit {

struct RecordingProject;

// What one rendered frame shows at source time `t`, looked up in the caller's tracks: the
// editor preview looks up at the playhead's time, the export at the source time its render
// timeline maps each output frame to. Pure functions, callable from any thread on the caller's
// own values.
class FrameLookups {
  public:
    FrameLookups() = delete;

    // The click animation anticipates a press by this much and lasts this long after it.
    static constexpr double kClickLead = 0.22;
    static constexpr double kClickTail = 0.66;
    // A cursor that moved at most this far (track pixels) in the last half second is at rest.
    static constexpr double kStaticCursorDistance = 2;
    static constexpr double kStaticCursorWindow = 0.5;
    // The zoom's travel over this step is the motion blur's velocity.
    static constexpr double kVelocityStep = 1.0 / 60;

    // A press: a leftDown or rightDown sample, or an `other` or untyped one that is clicking.
    // Releases never are.
    static bool isPress(const CursorFrame& frame);

    // Index of the last cursor sample (in time order) with timestamp <= t; none for an empty
    // list or a time before every sample. Binary search.
    static std::optional<qsizetype> lastFrameIndex(double t, const QList<CursorFrame>& frames);

    // Phase of the press nearest to t within [t − 0.66, t + 0.22]: (t − press) / 0.22 down to −1
    // before it, (t − press) / 0.66 up to 1 after it; of two equally near presses the later.
    // None when no press is in the window.
    static std::optional<double> clickAnimationProgress(double t, const QList<CursorFrame>& frames);

    // Whether the cursor is drawn at t (first rule that applies): no sample: hidden; inside a
    // hideCursor edit (both ends included): hidden; forced off or on by an effect segment;
    // otherwise shown, except that with the resolved style's `hideStaticCursor` a cursor that
    // is not clicking, has no click animation and has moved at most 2 pixels since the sample
    // at max(t − 0.5, 0) is hidden. `sampleIndex` indexes `frames`.
    static bool cursorVisible(double t, const RecordingProject& project,
                              const QList<CursorFrame>& frames,
                              std::optional<qsizetype> sampleIndex,
                              std::optional<double> clickProgress,
                              const ResolvedEffectSettings& resolved);

    // The translation travelled by the zoom since 1/60 s earlier (not before 0) while `current`
    // is in a transition; (0, 0) otherwise.
    static Point transformVelocity(double t, const FrameTransform& current,
                                   const QList<FrameTransform>& transforms);

    // Text of the first caption (in list order) with start <= t <= end, as stored, even empty;
    // none when disabled or uncovered.
    static std::optional<QString> activeSubtitle(double t, const QList<CaptionSegment>& captions,
                                                 bool enabled);

    // The project's overlays and title cards with startTime <= t <= endTime, in list order.
    static QList<OverlayElement> activeOverlays(double t, const RecordingProject& project);
    static QList<TitleCardSegment> activeTitleCards(double t, const RecordingProject& project);

    // The camera layout at t: screenOnly without an enabled webcam (`webcamEnabled`, or the
    // project's flag when absent) or without a webcam file named; otherwise the mode of the
    // covering layout that starts latest (the later in the list among equal starts), and
    // defaultOverlay when none covers t.
    static CameraLayoutMode activeCameraLayoutMode(double t, const RecordingProject& project,
                                                   std::optional<bool> webcamEnabled);
};

}  // namespace quillorbit
