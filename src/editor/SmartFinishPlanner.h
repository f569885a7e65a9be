#pragma once

#include "editor/ProductionReadiness.h"
#include "model/CaptionSegment.h"
#include "model/RecordingProject.h"
#include "model/TitleCardSegment.h"
#include "model/ZoomSegment.h"

#include <QList>
#include <QString>

namespace quillorbit {

// The finishing steps that turn a raw recording into a presentable video, as changes of the
// document: look, subtitles, key badges, webcam, intro and outro cards, chapters and watermark.
// The zooms, undo and redraw are the editor's. Pure; any thread.
class SmartFinishPlanner {
  public:
    SmartFinishPlanner() = delete;

    // The project's section cards kept, its intro and outro replaced: an intro from 0 (D × 0.18
    // within 1.2...2.4 s, up to D) with the share page's title or the project's ("New
    // Recording" when blank) and "By <creator>" or the description; an outro over the last
    // D × 0.16 s (within 1.4...2.4 s) when D exceeds 4 s, with the call to action or "Thanks
    // for watching" and its link. Sorted by start.
    static QList<TitleCardSegment> smartTitleCards(const RecordingProject& project);

    // The share page's creator when given; else the share page's title or the project's, unless
    // that has 29 characters or more, which gives "QuillOrbit". May be empty.
    static QString preferredWatermarkText(const RecordingProject& project);

    static ProductionReadiness readiness(const RecordingProject& project,
                                         const QList<ZoomSegment>& zoomSegments, bool hasKeyEvents);

    // Applies the `studio` look, switches on subtitles (with captions), key badges (with key
    // presses) and webcam (with a webcam file), replaces the intro and outro cards, generates
    // chapters from `captions` when there are none, and sets a watermark when there is a text
    // for it. Touches no date.
    static ProductionFinishSummary finish(RecordingProject& project,
                                          const QList<CaptionSegment>& captions, bool hasKeyEvents);
};

}  // namespace quillorbit
