#pragma once

#include "model/CaptionSegment.h"
#include "model/ChapterMarker.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace quillorbit {

// Chapter markers: generated from the captions or at even intervals, the clamps of added and
// edited markers, and the chapters text file. Pure; any thread.
class ChapterRules {
  public:
    ChapterRules() = delete;

    // A caption starts a new chapter when it starts at least this long after the last one.
    static constexpr double kMinimumChapterSpacing = 25;
    // Longest generated title, in user-perceived characters ("..." included when cut).
    static constexpr qsizetype kMaximumTitleLength = 54;

    // From the captions (in start order) when there are any: the first caption, then each one
    // starting at least 25 s after the last chapter, titled with its text on one line (cut to 51
    // characters and "..." when longer than 54; "Chapter n" when empty), at its start clamped
    // into 0...D. Without captions: "Chapter n" every D/4 seconds (kept within 20...45 s) from 0
    // while below D.
    static QList<ChapterMarker> generated(const QList<CaptionSegment>& captions, double duration);

    // A time clamped into 0...D; a time that is not a number gives D.
    static double clampedTime(double time, double duration);
    // "Chapter " followed by `number`.
    static QString defaultTitle(qsizetype number);
    // Stable sort by time.
    static void sortByTime(QList<ChapterMarker>& chapters);

    // "M:SS" below an hour, "H:MM:SS" from then on; whole seconds rounded down, a time that is
    // negative or not finite counting as 0, a huge one saturating.
    static QString formatChapterTime(double seconds);
    // One line per chapter in time order, "<time> <title>", joined by line feeds, with no line
    // feed after the last; UTF-8.
    static QByteArray fileContent(QList<ChapterMarker> chapters);
};

}  // namespace quillorbit
