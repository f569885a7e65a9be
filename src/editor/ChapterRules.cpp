/*
 * Builds chapter markers for a recording and writes them out as text. Generation takes one of two
 * paths: captions thinned by a minimum spacing, or evenly spaced times when there are no captions.
 * Both give each marker a fresh id and a time within the recording. The text export sorts its own
 * copy of the list, so the caller's order stays as it was. No state is kept between calls.
 */
#include "editor/ChapterRules.h"

#include "editor/CaptionDocument.h"
#include "model/TextLength.h"
#include "platform/base/Numeric.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {

QString chapterTitle(QString text, qsizetype number) {
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text = text.trimmed();
    if (text.isEmpty()) {
        return ChapterRules::defaultTitle(number);
    }
    if (TextLength::characterCount(text) > ChapterRules::kMaximumTitleLength) {
        return TextLength::truncated(text, ChapterRules::kMaximumTitleLength - 3) +
               QStringLiteral("...");
    }
    return text;
}

ChapterMarker marker(double time, QString title) {
    return {QUuid::createUuid(), time, std::move(title)};
}

}  // namespace

QList<ChapterMarker> ChapterRules::generated(const QList<CaptionSegment>& captions,
                                             double duration) {
    const double d = std::isfinite(duration) ? std::max(duration, 0.0) : 0.0;
    QList<ChapterMarker> chapters;
    if (!captions.isEmpty()) {
        QList<CaptionSegment> sorted = captions;
        CaptionDocument::sortByStart(sorted);
        std::optional<double> last;
        for (const CaptionSegment& caption : sorted) {
            // The gap is measured between unclamped starts, from the last caption that became a
            // chapter: starts 0, 10, 24, 25 and 49 give chapters at 0 and 25 if the duration
            // reaches that far. The negated test also skips a later caption whose start is not a
            // number.
            if (last && !(caption.start - *last >= kMinimumChapterSpacing)) {
                continue;
            }
            last = caption.start;
            chapters.append(marker(clampedTime(caption.start, d),
                                   chapterTitle(caption.text, chapters.size() + 1)));
        }
        return chapters;
    }
    // A 60 s recording gives 15, raised to 20, so chapters at 0, 20 and 40; a duration of 0 gives
    // none.
    const double interval = std::clamp(d * 0.25, 20.0, 45.0);
    qsizetype number = 1;
    for (double time = 0; time < d; time += interval, ++number) {
        chapters.append(marker(time, defaultTitle(number)));
    }
    return chapters;
}

double ChapterRules::clampedTime(double time, double duration) {
    const double d = std::isfinite(duration) ? std::max(duration, 0.0) : 0.0;
    return std::isnan(time) ? d : std::clamp(time, 0.0, d);
}

QString ChapterRules::defaultTitle(qsizetype number) {
    return QStringLiteral("Chapter %1").arg(number);
}

void ChapterRules::sortByTime(QList<ChapterMarker>& chapters) {
    std::stable_sort(
        chapters.begin(), chapters.end(),
        [](const ChapterMarker& a, const ChapterMarker& b) { return a.time < b.time; });
}

QString ChapterRules::formatChapterTime(double seconds) {
    // Finiteness is checked before the cast; -0.5 floors to -1 and is lifted to 0, while 3725.9
    // prints as 1:02:05.
    const qint64 s = std::max<qint64>(
        std::isfinite(seconds) ? saturatingCast<qint64>(std::floor(seconds)) : 0, 0);
    if (s < 3600) {
        return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s % 3600 / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QByteArray ChapterRules::fileContent(QList<ChapterMarker> chapters) {
    sortByTime(chapters);
    QStringList lines;
    for (const ChapterMarker& chapter : chapters) {
        lines.append(formatChapterTime(chapter.time) + QLatin1Char(' ') + chapter.title);
    }
    return lines.join(QLatin1Char('\n')).toUtf8();
}

}  // namespace quillorbit
