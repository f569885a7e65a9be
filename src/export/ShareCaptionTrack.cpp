/*
 * Prepares a project's captions for the share page and writes them as a WebVTT file. load() reads
 * and repairs the stored list in recording time, onTimeline() moves it to output time and limits
 * it to the video, and writeIfNeeded() saves the result. The steps run in that order, since the
 * later ones take finite times and ordered starts as given.
 */
#include "export/ShareCaptionTrack.h"

#include "model/JsonFile.h"
#include "model/JsonReader.h"
#include "processing/captions/CaptionFileWriter.h"
#include "processing/captions/WebVttText.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace quillorbit {

// Captions are optional, so each problem handled here gives an empty list instead of an error.
// Parsing is all or nothing: one entry that cannot be read discards the list, whereas an entry
// with unusable times or text is skipped by itself.
QList<CaptionSegment> ShareCaptionTrack::load(const std::optional<QUrl>& url) {
    if (!url || !url->isLocalFile()) {
        return {};
    }
    const QString path = url->toLocalFile();
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxCaptionFileBytes) {
        return {};
    }
    QList<CaptionSegment> captions;
    try {
        // The limit is passed again because the file may have grown since its size was checked.
        const std::optional<QByteArray> bytes = JsonFile::readAll(path, kMaxCaptionFileBytes);
        if (!bytes) {
            return {};
        }
        const QJsonArray list = json::toArray(JsonFile::parse(*bytes), QString());
        for (qsizetype i = 0; i < list.size(); ++i) {
            captions.append(CaptionSegment::fromJson(list.at(i), QStringLiteral("[%1]").arg(i)));
        }
    } catch (const Error&) {
        return {};
    }

    QList<CaptionSegment> kept;
    for (CaptionSegment caption : captions) {
        if (!std::isfinite(caption.start) || !std::isfinite(caption.end)) {
            continue;
        }
        // Cleaning comes before the empty test, so a caption made of line breaks and spaces is
        // dropped too.
        caption.text = cleanedText(caption.text);
        if (caption.text.isEmpty()) {
            continue;
        }
        caption.start = std::clamp(caption.start, 0.0, kMaxTime);
        // Uses the start already clamped above. An end at or before the start becomes start +
        // kMinCueLength, which may lie beyond kMaxTime for a caption starting there.
        caption.end = std::max(std::min(caption.end, kMaxTime), caption.start + kMinCueLength);
        kept.append(caption);
    }
    // Sorting follows the clamping because that can change starts; captions with equal starts keep
    // their stored order.
    std::stable_sort(
        kept.begin(), kept.end(),
        [](const CaptionSegment& a, const CaptionSegment& b) { return a.start < b.start; });
    return kept;
}

QList<CaptionSegment> ShareCaptionTrack::onTimeline(const QList<CaptionSegment>& captions,
                                                    const RenderTimeline& timeline,
                                                    double videoLength) {
    QList<CaptionSegment> out;
    for (CaptionSegment caption : captions) {
        const auto span = timeline.outputSpan(caption.start, caption.end);
        // A caption inside a cut has no span. One starting less than kMinCueLength before the
        // video's end is dropped as well, so the cap at videoLength below does not squeeze a cue
        // under the minimum.
        if (!span || span->first > videoLength - kMinCueLength) {
            continue;
        }
        caption.start = std::max(span->first, 0.0);
        caption.end = std::min(std::max(span->second, caption.start + kMinCueLength), videoLength);
        out.append(caption);
    }
    return out;
}

QString ShareCaptionTrack::cleanedText(const QString& text) {
    QString cleaned = text;
    // The pair is replaced first; handled singly, its two characters would leave two spaces.
    cleaned.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    cleaned.replace(QLatin1Char('\n'), QLatin1Char(' '));
    cleaned.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // WebVTT uses this arrow between a cue's times and does not allow it in cue text.
    cleaned.replace(QStringLiteral("-->"), QStringLiteral("- ->"));
    return cleaned.trimmed();
}

QString ShareCaptionTrack::cueText(const QString& text) {
    // Cleaning works on the raw characters, so it precedes escaping. It is repeated here for
    // captions that did not come through load().
    return WebVttText::escaped(cleanedText(text));
}

QString ShareCaptionTrack::vttTime(double seconds) {
    // The shared writer already treats a negative or non-finite time as 0 and rounds halves
    // away from zero; the package adds the one-day ceiling.
    return CaptionFileWriter::vttTimestamp(std::isfinite(seconds) ? std::min(seconds, kMaxTime)
                                                                  : 0.0);
}

QByteArray ShareCaptionTrack::vttContent(const QList<CaptionSegment>& captions) {
    QStringList cues;
    qsizetype number = 0;
    for (const CaptionSegment& caption : captions) {
        // A cue is its number, the time line and the text. A blank line ends a cue in WebVTT, so
        // the text must hold no line breaks, which cueText() sees to.
        cues << QString::number(++number) + QLatin1Char('\n') + vttTime(caption.start) +
                    QStringLiteral(" --> ") + vttTime(caption.end) + QLatin1Char('\n') +
                    cueText(caption.text);
    }
    return (QStringLiteral("WEBVTT\n\n") + cues.join(QStringLiteral("\n\n")) + QLatin1Char('\n'))
        .toUtf8();
}

std::optional<QString> ShareCaptionTrack::writeIfNeeded(const QList<CaptionSegment>& captions,
                                                        const QString& folder) {
    // An empty list creates no file, and the missing path tells the caller to leave the caption
    // track out.
    if (captions.isEmpty()) {
        return std::nullopt;
    }
    const QString path = QDir(folder).filePath(QStringLiteral("captions.vtt"));
    JsonFile::write(path, vttContent(captions));
    return path;
}

}  // namespace quillorbit
