#pragma once

#include "model/EffectSegment.h"
#include "model/ResolvedEffectSettings.h"

#include <QList>

namespace quillorbit {

struct RecordingProject;

// Merges the project's settings with the overrides of the effect segments active at a time.
// Pure functions: no state, no cache, no file access; callable from any thread on the caller's
// own copy of the project.
class EffectSegmentResolver {
  public:
    EffectSegmentResolver() = delete;

    // The segments with startTime <= time <= endTime (both ends inclusive), oldest `createdAt`
    // first; segments created at the same moment keep their order in the project's list.
    static QList<EffectSegment> activeSegments(const RecordingProject& project, double time);

    // The settings in force at `time` (seconds on the recording's timeline). Each active
    // segment is applied in the order of activeSegments, so for every field the newest segment
    // that sets it wins.
    static ResolvedEffectSettings resolve(const RecordingProject& project, double time);
};

}  // namespace quillorbit
