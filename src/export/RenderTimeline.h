#pragma once

#include "export/RenderTimelineSegment.h"
#include "model/EditAction.h"

#include <QList>

#include <optional>
#include <utility>

namespace quillorbit {

struct RecordingProject;

// How the edited video is laid out over the recording: the pieces left between cuts, in
// source order, each placed in output time right after the previous one and played at the
// speed of the speed change in force over it. Maps output time (time in the exported video)
// to source time (time in the recording) for frame lookups, and source time to output time
// for clicks, key presses and captions.
//
// A plain value; every member is pure and may run on any thread.
class RenderTimeline {
  public:
    // Boundaries closer than this merge; pieces are longer than this.
    static constexpr double kBoundaryEpsilon = 0.001;
    static constexpr double kMinSpeed = 0.25;
    static constexpr double kMaxSpeed = 4;

    // An empty timeline (maps every time to itself; no output duration).
    RenderTimeline() = default;
    explicit RenderTimeline(QList<RenderTimelineSegment> segments,
                            bool cutsRemoveEverything = false)
        : segments_(std::move(segments)), cutsRemoveEverything_(cutsRemoveEverything) {}

    // The timeline of the project's edit actions over a recording of `sourceDuration` seconds.
    // Every action's start and end, clamped into [0, D], is a boundary (boundaries within
    // kBoundaryEpsilon of an earlier one are dropped); a range between two boundaries whose
    // midpoint a cut covers (stored times, ends included) is removed, any other becomes a piece
    // at the speed in force at its midpoint. When nothing is kept the result is the single
    // piece (0, D, 0, 1); cutsRemoveEverything() then tells whether cuts removed it all (as
    // opposed to a recording too short to split). Never fails.
    static RenderTimeline make(const RecordingProject& project, double sourceDuration);

    // The speed at source time `t`: the value of the newest (by createdAt; the earlier in the
    // list among equal dates) speed change with startTime <= t <= endTime, clamped to
    // 0.25...4; 1 when there is none or its value is absent or not finite.
    static double speedMultiplier(double t, const QList<EditAction>& actions);

    const QList<RenderTimelineSegment>& segments() const { return segments_; }
    bool isEmpty() const { return segments_.isEmpty(); }
    // True when the project's cuts cover the whole recording and make() fell back to the
    // uncut recording.
    bool cutsRemoveEverything() const { return cutsRemoveEverything_; }

    // The source time shown at `outputTime`: through the first piece whose output range holds
    // it (so a seam maps to the earlier piece's end), never past that piece's end; the last
    // piece's end beyond the output; the time itself for an empty timeline.
    double sourceTime(double outputTime) const;

    // The output time of source time `t`, through the first piece whose source range holds it
    // (a boundary between two pieces maps through the earlier); none inside a removed range or
    // outside the recording.
    std::optional<double> outputTime(double t) const;

    // Where the kept parts of the source range [start, end] play in the output: from the output
    // time of its first kept instant to that of its last (a range across a cut closes up, one
    // across a speed change is stretched or squeezed with it). None when the pieces keep less
    // than kBoundaryEpsilon of it (for example a range inside a cut); the range itself for an
    // empty timeline.
    std::optional<std::pair<double, double>> outputSpan(double start, double end) const;

    // The last piece's output end; none for an empty timeline.
    std::optional<double> outputDuration() const;

    bool operator==(const RenderTimeline&) const = default;

  private:
    QList<RenderTimelineSegment> segments_;
    bool cutsRemoveEverything_ = false;
};

}  // namespace quillorbit
