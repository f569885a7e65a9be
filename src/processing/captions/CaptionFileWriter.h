#pragma once

#include "model/CaptionSegment.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace quillorbit {

// Writes caption lists as SubRip (".srt") and WebVTT (".vtt") files. Captions are written in the
// given order; each file is replaced atomically, so a failed write leaves no partial target.
// Stateless; any thread.
class CaptionFileWriter {
  public:
    // A caption's text as it may stand in a cue of either format. Texts come from imported files
    // and from typing, so line breaks are normalised ("\r\n" and "\r" become "\n"), empty and
    // blank lines are removed (a cue keeps its lines, never an empty one, which would end it
    // early) and every "-->" becomes "- ->" (the arrow marks a time line).
    static QString cueText(const QString& text);

    // "HH:MM:SS,mmm" (SubRip) or "HH:MM:SS.mmm" (WebVTT). Milliseconds are rounded, halves away
    // from zero; a negative, NaN or infinite time is 0; a count beyond 64 bits saturates. Hours
    // are not wrapped.
    static QString srtTimestamp(double seconds);
    static QString vttTimestamp(double seconds);

    // The whole file content, UTF-8 without a byte-order mark, each line ended by a line feed.
    // WebVTT cue text is cueText() with "&", "<" and ">" as character references
    // (WebVttText::escaped); SubRip cue text is cueText() as it is.
    static QByteArray srtContent(const QList<CaptionSegment>& segments);
    static QByteArray vttContent(const QList<CaptionSegment>& segments);

    // Replace the file whole (JsonFile::write); throw Error "writeFailed" with the file
    // system's message when it cannot be written, the old file then being untouched.
    static void writeSRT(const QList<CaptionSegment>& segments, const QString& path);
    static void writeVTT(const QList<CaptionSegment>& segments, const QString& path);
};

}  // namespace quillorbit
