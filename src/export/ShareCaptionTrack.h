#pragma once

#include "export/RenderTimeline.h"
#include "model/CaptionSegment.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace quillorbit {

// The captions of a share-page package: read from the project's caption list and written as
// the package's WebVTT file. Stateless; any thread.
class ShareCaptionTrack {
  public:
    // The largest caption list read, in bytes.
    static constexpr qint64 kMaxCaptionFileBytes = CaptionSegment::kMaxListFileBytes;
    // Cue times are limited to one day.
    static constexpr double kMaxTime = 86400;
    // The shortest cue written.
    static constexpr double kMinCueLength = 0.05;

    // The captions of the JSON caption list at `url`, cleaned and sorted by start (stable). No
    // URL, a URL that is not a local file, a missing, unreadable or oversized file, or a list
    // that does not decode gives no captions. A caption with a start or end that is not finite,
    // or whose cleaned text is empty, is dropped; the start is limited to 0 to one day, the end
    // to at most one day and at least kMinCueLength after the start.
    static QList<CaptionSegment> load(const std::optional<QUrl>& url);

    // The captions as they play in the exported video: each caption's source range mapped
    // through `timeline` (RenderTimeline::outputSpan: a caption inside a cut is dropped, one
    // across a cut or a speed change is re-timed), kept at least kMinCueLength long where the
    // video allows, and ended at `videoLength`; a caption that starts within kMinCueLength of
    // the end, or later, is dropped. The order is kept.
    static QList<CaptionSegment> onTimeline(const QList<CaptionSegment>& captions,
                                            const RenderTimeline& timeline, double videoLength);

    // Line breaks ("\r\n", "\n", "\r") become spaces, "-->" becomes "- ->", and the result is
    // trimmed.
    static QString cleanedText(const QString& text);

    // The text as it stands in a cue of the package's WebVTT file and of the page's own copy of
    // the cues: cleanedText() with "&", "<" and ">" as character references, so the browser shows
    // it as typed.
    static QString cueText(const QString& text);

    // "HH:MM:SS.mmm". A time that is not finite or is negative counts as 0 and one beyond a
    // day as a day; milliseconds are rounded, halves away from zero.
    static QString vttTime(double seconds);

    // "WEBVTT", an empty line, then one numbered cue per caption (cueText()) in list order
    // separated by empty lines, and a final line feed.
    static QByteArray vttContent(const QList<CaptionSegment>& captions);

    // Writes "captions.vtt" into `folder` (replacing it atomically) and returns its path, or
    // writes nothing and returns nothing for an empty list. Throws Error "writeFailed" with the
    // file system's message.
    static std::optional<QString> writeIfNeeded(const QList<CaptionSegment>& captions,
                                                const QString& folder);
};

}  // namespace quillorbit
