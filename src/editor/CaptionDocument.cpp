/*
 * Reads caption files into segments, makes them fit a recording and turns lists back into JSON. An
 * import runs from captionImportData(), which checks and reads the file, through the text or JSON
 * parser to clampedToRecording(). The text parser skips blocks it cannot use, whereas the JSON
 * reader throws at the first bad element. importableCaptions() evens this out by treating an
 * undecodable list like an empty one.
 */
#include "editor/CaptionDocument.h"

#include "model/CaptionImportError.h"
#include "model/JsonFile.h"
#include "model/JsonReader.h"
#include "processing/captions/WebVttText.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QStringConverter>
#include <QStringList>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {

// A whole piece read as a decimal number, or 0.
double numberOrZero(const QString& piece) {
    bool ok = false;
    const double value = piece.toDouble(&ok);
    return ok ? value : 0.0;
}

// The kind of item a file mode names, or nothing for a regular file.
std::optional<CaptionImportError::ItemKind> notAFileKind(mode_t mode) {
    using Kind = CaptionImportError::ItemKind;
    if (S_ISREG(mode)) {
        return std::nullopt;
    }
    if (S_ISDIR(mode)) {
        return Kind::folder;
    }
    if (S_ISFIFO(mode)) {
        return Kind::namedPipe;
    }
    // What remains counts as a device. Symbolic links do not turn up here, because the mode comes
    // from stat(), which follows them.
    return S_ISSOCK(mode) ? Kind::socket : Kind::device;
}

}  // namespace

QByteArray CaptionDocument::captionImportData(const QString& path) {
    // What the path names comes first, then its size: nothing larger than the limit is read, and
    // a folder, a pipe (whose opening would wait for a writer) or a device is never opened. A
    // link is judged by what it leads to. A missing or unreadable file fails in the read, in
    // the system's words.
    struct stat item {};
    if (::stat(QFile::encodeName(path).constData(), &item) == 0) {
        if (const auto kind = notAFileKind(item.st_mode)) {
            throw CaptionImportError::notAFile(QFileInfo(path).fileName(), *kind);
        }
        if (item.st_size > kMaxImportBytes) {
            throw CaptionImportError::fileTooLarge(kMaxImportBytes);
        }
    }
    // The file the user picked may be a link; what it leads to is read, under the same rules.
    const auto bytes = JsonFile::readAll(path, kMaxImportBytes, JsonFile::LinkToRead::follow);
    if (!bytes) {  // it grew meanwhile
        throw CaptionImportError::fileTooLarge(kMaxImportBytes);
    }
    return *bytes;
}

QList<CaptionSegment> CaptionDocument::importedCaptionSegments(const QString& path) {
    const QString extension = QFileInfo(path).suffix().toLower();
    // Read before the format is chosen, so the type and size checks hold for text and JSON alike.
    const QByteArray bytes = captionImportData(path);
    if (extension == QLatin1String("srt") || extension == QLatin1String("vtt")) {
        // Invalid UTF-8 becomes U+FFFD; decoding never fails.
        auto decode = QStringDecoder(QStringDecoder::Utf8);
        QList<CaptionSegment> captions = parseCaptionDocument(decode(bytes));
        // WebVTT cue text writes "&", "<" and ">" as character references; SubRip has none.
        if (extension == QLatin1String("vtt")) {
            // Done after the cues are separated: unescaping first would turn "--&gt;" into "-->",
            // which the parser could take for a time line.
            for (CaptionSegment& caption : captions) {
                caption.text = WebVttText::unescaped(caption.text);
            }
        }
        return captions;
    }
    return fromJsonBytes(bytes);
}

QList<CaptionSegment> CaptionDocument::importableCaptions(const QString& path, double duration) {
    QList<CaptionSegment> captions;
    try {
        // Only a decoding failure is turned into an empty list; a refused or unreadable file keeps
        // its own error, which tells the user more.
        captions = importedCaptionSegments(path);
    } catch (const JsonDecodeError&) {
        captions.clear();
    }
    // Also true for an empty list, so a failed decoding ends here too. One caption with text is
    // enough to pass, and any blank ones beside it stay in the list.
    if (std::none_of(captions.cbegin(), captions.cend(),
                     [](const CaptionSegment& c) { return !c.text.trimmed().isEmpty(); })) {
        throw Error(QStringLiteral("noCaptions"),
                    QStringLiteral("No captions could be read from \u201C%1\u201D.")
                        .arg(QFileInfo(path).fileName()));
    }
    return clampedToRecording(std::move(captions), duration);
}

QList<CaptionSegment> CaptionDocument::parseCaptionDocument(QString text) {
    // The pairs go first: replacing single carriage returns before them would make two line feeds
    // of each "\r\n", and every line end would then separate blocks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QList<CaptionSegment> captions;
    // Further empty lines do no harm: three line feeds leave the next block with an empty first
    // line, which the search for the time line passes over.
    const QStringList blocks = text.split(QLatin1String("\n\n"));
    for (const QString& block : blocks) {
        const QStringList lines = block.split(QLatin1Char('\n'));
        const auto timing = std::find_if(lines.cbegin(), lines.cend(), [](const QString& line) {
            return line.contains(QLatin1String("-->"));
        });
        if (timing == lines.cend()) {
            continue;
        }
        const QStringList sides = timing->split(QLatin1String("-->"));
        // Cue settings may follow the end time: from " 00:02 align:start" parseCaptionTime() takes
        // "00:02".
        const auto start = parseCaptionTime(sides.value(0));
        const auto end = parseCaptionTime(sides.value(1));
        if (!start || !end) {
            continue;
        }
        // When the time line is the block's last, the range is empty and so is the text, and the
        // block is skipped.
        const QString caption =
            QStringList(timing + 1, lines.cend()).join(QLatin1Char(' ')).trimmed();
        if (caption.isEmpty()) {
            continue;
        }
        captions.append({QUuid::createUuid(), std::max(*start, 0.0),
                         std::max(*end, *start + kMinimumLength), caption});
    }
    sortByStart(captions);
    return captions;
}

std::optional<double> CaptionDocument::parseCaptionTime(const QString& text) {
    static const QRegularExpression whitespace(QStringLiteral("\\s"));
    // Trimmed before the first space is looked for; otherwise the space after "-->" would cut the
    // word down to nothing.
    QString word = text.trimmed();
    const qsizetype space = word.indexOf(whitespace);
    if (space >= 0) {
        word.truncate(space);
    }
    // After this, SubRip's comma and WebVTT's dot take the same path. "01:02:03,5" splits into
    // "01", "02" and "03.5", giving 3 + 3600 + 120 + 0.5 = 3723.5 s.
    word.replace(QLatin1Char(','), QLatin1Char('.'));
    const QStringList pieces = word.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.size() < 2 || pieces.size() > 3) {
        return std::nullopt;
    }
    const QStringList seconds = pieces.last().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    const double whole = seconds.isEmpty() ? 0.0 : numberOrZero(seconds.first());
    // Read as the digits behind "0.", so their number matters: "5" is half a second, "050" a
    // twentieth.
    const double fraction =
        seconds.size() < 2 ? 0.0 : numberOrZero(QStringLiteral("0.") + seconds.at(1));
    const double hours = pieces.size() == 3 ? numberOrZero(pieces.at(0)) : 0.0;
    // With two fields the first holds the minutes, with three the second. A field that is no
    // number counts as 0, so only the number of fields and the finite check below reject a time.
    const double minutes = numberOrZero(pieces.at(pieces.size() == 3 ? 1 : 0));
    const double result = whole + hours * 3600 + minutes * 60 + fraction;
    // "inf:00" or a field of 400 digits reads, but is no time.
    if (!std::isfinite(result)) {
        return std::nullopt;
    }
    return result;
}

QList<CaptionSegment> CaptionDocument::clampedToRecording(QList<CaptionSegment> captions,
                                                          double duration) {
    // An unknown length, NaN or infinite, is treated as 0, which puts every start at 0 and every
    // end at 0.2.
    const double d = std::isfinite(duration) ? std::max(duration, 0.0) : 0.0;
    const double latestStart = std::max(d - kMinimumLength, 0.0);
    for (CaptionSegment& c : captions) {
        // NaN is replaced first because std::clamp would let it through. In a recording of 10 s, a
        // caption from 12 to 15 starts at 9.8 and ends at 10.
        const double start = std::isnan(c.start) ? 0.0 : std::clamp(c.start, 0.0, latestStart);
        const double end = std::isnan(c.end) ? start : c.end;
        c.start = start;
        // The upper bound is raised to the lower one where needed, since std::clamp requires them
        // in order. In a recording of 0.1 s the caption runs from 0 to 0.2, past the end: the
        // minimum length wins over the duration.
        c.end = std::clamp(end, start + kMinimumLength, std::max(d, start + kMinimumLength));
    }
    return captions;
}

QByteArray CaptionDocument::jsonBytes(const QList<CaptionSegment>& captions,
                                      QJsonDocument::JsonFormat format) {
    QJsonArray array;
    for (const CaptionSegment& c : captions) {
        array.append(c.toJson());
    }
    return QJsonDocument(array).toJson(format);
}

QList<CaptionSegment> CaptionDocument::fromJsonBytes(const QByteArray& bytes) {
    const QJsonArray array = json::toArray(JsonFile::parse(bytes), QString());
    QList<CaptionSegment> captions;
    captions.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        // The element's index is passed as its path, "[2]" for the third. Elements stay in file
        // order; nothing sorts them here.
        captions.append(CaptionSegment::fromJson(array.at(i), QStringLiteral("[%1]").arg(i)));
    }
    return captions;
}

void CaptionDocument::sortByStart(QList<CaptionSegment>& captions) {
    // Starts must not be NaN, which would break the strict ordering the sort relies on.
    // parseCaptionTime() returns finite times only.
    std::stable_sort(
        captions.begin(), captions.end(),
        [](const CaptionSegment& a, const CaptionSegment& b) { return a.start < b.start; });
}

QList<CaptionSegment> CaptionDocument::savedCaptions(const QList<CaptionSegment>& captions) {
    QList<CaptionSegment> kept;
    // Works on a copy, so the caller's list keeps its blank captions and its order.
    std::copy_if(captions.cbegin(), captions.cend(), std::back_inserter(kept),
                 [](const CaptionSegment& c) { return !c.text.trimmed().isEmpty(); });
    sortByStart(kept);
    return kept;
}

}  // namespace quillorbit
