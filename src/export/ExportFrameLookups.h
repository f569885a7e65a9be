#pragma once

#include "model/CameraLayoutSegment.h"
#include "model/CaptionSegment.h"
#include "model/CursorFrame.h"
#include "model/OverlayElement.h"
#include "model/TitleCardSegment.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillorbit {

struct RecordingProject;

// What an exported frame shows at source time `t`, looked up in the export's tracks. Every
// member is pure and may run on any thread; the zoom transform in force comes from
// FrameTransform::at.
class ExportFrameLookups {
  public:
    ExportFrameLookups() = delete;

    // The click animation reaches this far before a press and lasts this long after it.
    static constexpr double kClickLead = 0.22;
    static constexpr double kClickTail = 0.66;

    // Index of the last cursor sample (in time order) with timestamp <= t; none for an empty
    // list or a time before every sample. Binary search.
    static std::optional<qsizetype> lastFrameIndex(double t, const QList<CursorFrame>& frames);

    // Phase of the press nearest to t within [t − 0.66, t + 0.22]: (t − press) / 0.22 down to −1
    // before it, (t − press) / 0.66 up to 1 after it; of two equally near presses the later.
    // A press is a leftDown or rightDown sample, or an `other` or untyped one that is clicking;
    // releases never count. None when no press is in the window.
    static std::optional<double> clickAnimationProgress(double t, const QList<CursorFrame>& frames);

    // Text of the first caption with start <= t <= end (as stored, even empty); none when
    // disabled or uncovered.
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
