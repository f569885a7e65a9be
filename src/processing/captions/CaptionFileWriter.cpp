#include "processing/captions/CaptionFileWriter.h"

#include "model/JsonFile.h"
#include "platform/base/Numeric.h"
#include "processing/captions/WebVttText.h"

#include <QStringList>

#include <cmath>

namespace quillorbit {

namespace {

qint64 millisecondCount(double seconds) {
    if (!std::isfinite(seconds)) {
        return 0;
    }
    const auto ms = saturatingRound<qint64>(seconds * 1000.0);
    return ms < 0 ? 0 : ms;
}

QString timestamp(double seconds, char separator) {
    const qint64 ms = millisecondCount(seconds);
    return QString::asprintf("%02lld:%02lld:%02lld%c%03lld", static_cast<long long>(ms / 3600000),
                             static_cast<long long>(ms / 60000 % 60),
                             static_cast<long long>(ms / 1000 % 60), separator,
                             static_cast<long long>(ms % 1000));
}

// SubRip and WebVTT share everything but the header, the cue numbers, the separator and the
// character references of WebVTT cue text.
QByteArray content(const QList<CaptionSegment>& segments, bool webVtt) {
    QStringList lines;
    if (webVtt) {
        lines << QStringLiteral("WEBVTT") << QString();
    }
    qsizetype number = 0;
    for (const CaptionSegment& caption : segments) {
        if (!webVtt) {
            lines << QString::number(++number);
        }
        const char separator = webVtt ? '.' : ',';
        const QString text = CaptionFileWriter::cueText(caption.text);
        lines << timestamp(caption.start, separator) + QStringLiteral(" --> ") +
                     timestamp(caption.end, separator)
              << (webVtt ? WebVttText::escaped(text) : text) << QString();
    }
    // One line feed between lines: every cue's closing empty line gives the line feed after its
    // text, so the file ends with exactly one, and an empty list gives an empty SubRip file and
    // "WEBVTT" with one line feed.
    return lines.join(QLatin1Char('\n')).toUtf8();
}

}  // namespace

QString CaptionFileWriter::cueText(const QString& text) {
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList kept;
    for (const QString& line : normalized.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty()) {
            kept << line;
        }
    }
    QString joined = kept.join(QLatin1Char('\n'));
    // Replacing never forms a new arrow, but a loop states the guarantee plainly.
    while (joined.contains(QStringLiteral("-->"))) {
        joined.replace(QStringLiteral("-->"), QStringLiteral("- ->"));
    }
    return joined;
}

QString CaptionFileWriter::srtTimestamp(double seconds) {
    return timestamp(seconds, ',');
}
QString CaptionFileWriter::vttTimestamp(double seconds) {
    return timestamp(seconds, '.');
}

QByteArray CaptionFileWriter::srtContent(const QList<CaptionSegment>& segments) {
    return content(segments, false);
}

QByteArray CaptionFileWriter::vttContent(const QList<CaptionSegment>& segments) {
    return content(segments, true);
}

void CaptionFileWriter::writeSRT(const QList<CaptionSegment>& segments, const QString& path) {
    JsonFile::write(path, srtContent(segments));
}

void CaptionFileWriter::writeVTT(const QList<CaptionSegment>& segments, const QString& path) {
    JsonFile::write(path, vttContent(segments));
}

}  // namespace quillorbit
