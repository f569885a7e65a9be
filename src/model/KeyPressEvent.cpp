/*
 * Turns recorded key presses into clean lists and moves them to and from their JSON file. Reading
 * goes from readFile through the size limit and the parser to fromJson for each array element, and
 * leaves values as stored. Repair is a separate step: sanitized runs sanitizedForUse on each
 * event, then sorts, caps and drops repeats. Writing goes from writeFile to fileContent, which
 * builds the text by hand with appendNumber and appendString and has to stay in step with toJson.
 */
#include "model/KeyPressEvent.h"

#include "model/JsonFile.h"
#include "model/JsonReader.h"
#include "model/TextLength.h"

#include <QJsonDocument>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>
#include <vector>

namespace quillorbit {

namespace {
constexpr double kMaxKeyPressTimestamp = 86400;
// A press of the same key and modifiers closer than this to the last kept one is a repeat.
constexpr double kRepeatInterval = 0.03;

// The document writer's text for a number: integers (of any stored type) in plain digits, the
// rest in the shortest form that reads back as the same value.
void appendNumber(QByteArray& out, double value) {
    constexpr double kTwoTo64 = 18446744073709551616.0;
    // NaN and the infinities fail this test, as do fractions. Whole values need format f because g
    // can switch to an exponent for large ones.
    const bool whole = std::fabs(value) < kTwoTo64 && std::trunc(value) == value;
    out += QByteArray::number(value, whole ? 'f' : 'g', QLocale::FloatingPointShortest);
}

// A JSON string as the document writer makes it: quote, backslash and control characters
// escaped, the rest in UTF-8.
void appendString(QByteArray& out, const QString& text) {
    out += '"';
    if (!QStringView(text).isValidUtf16()) {
        // The writer escapes a lone surrogate as \uXXXX; such text is rare enough to hand over.
        const QByteArray quoted = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        // The array text is ["…"], so two bytes go from each end: for ["a"], five bytes long,
        // sliced(2, 1) leaves a. The opening quote is already in out.
        out += QByteArrayView(quoted).sliced(2, quoted.size() - 4);
        out += '"';
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    // Start of the run of plain bytes not yet copied. For a"b the quote at index 1 flushes a,
    // plainFrom becomes 2, and the slice after the loop adds b.
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        // Bytes of multi-byte UTF-8 characters are 0x80 and up; as a signed char they would be
        // negative and be taken for control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        out += QByteArrayView(utf8).sliced(plainFrom, i - plainFrom);
        plainFrom = i + 1;
        // The characters with a one-letter escape, and their letters.
        constexpr std::string_view kNamed = "\"\\\b\f\n\r\t";
        constexpr std::string_view kLetters = "\"\\bfnrt";
        out += '\\';
        // Both tables share one order, so the index found in the first picks the letter in the
        // second: a line feed is at 4, giving n.
        if (const size_t k = kNamed.find(c); k != std::string_view::npos) {
            out += kLetters[k];
        } else {
            out += "u00";
            out += "0123456789abcdef"[u >> 4];
            out += "0123456789abcdef"[u & 0xf];
        }
    }
    out += QByteArrayView(utf8).sliced(plainFrom);
    out += '"';
}

// Line feeds become spaces, both ends are trimmed, the rest is cut to the character limit.
QString cleaned(QString text) {
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Trimming comes before the cut so that leading blanks don't use up the character limit.
    return TextLength::truncated(text.trimmed(), KeyPressEvent::kMaxTextCharacters);
}
}  // namespace

std::optional<KeyPressEvent> KeyPressEvent::sanitizedForUse() const {
    if (!std::isfinite(timestamp)) {
        return std::nullopt;
    }
    KeyPressEvent e = *this;
    // Times outside the range are moved to its nearest end, not dropped: -2 becomes 0 and 90000
    // becomes 86400.
    e.timestamp = timestamp <= 0 ? 0.0 : std::min(timestamp, kMaxKeyPressTimestamp);
    // Stray bits would make two presses with the same modifiers compare unequal in the repeat
    // check of sanitized.
    e.modifiers = ModifierFlags(modifiers.rawValue & ModifierFlags::kMemberMask);
    if (e.characters) {
        e.characters = cleaned(*e.characters);
        if (e.characters->isEmpty()) {
            // Blank characters become absent so that the fallback label below applies.
            e.characters.reset();
        }
    }
    e.displayString = cleaned(displayString);
    if (e.displayString.isEmpty()) {
        // Modifiers 9 with characters K give ⌘⇧K, and without characters ⌘⇧Key. The joined text is
        // not cut again.
        e.displayString = e.modifiers.symbolString() + e.characters.value_or(QStringLiteral("Key"));
    }
    return e;
}

QList<KeyPressEvent> KeyPressEvent::sanitized(const QList<KeyPressEvent>& events) {
    QList<KeyPressEvent> repaired;
    repaired.reserve(events.size());
    for (const KeyPressEvent& e : events) {
        if (auto r = e.sanitizedForUse()) {
            repaired.append(std::move(*r));
        }
    }
    // Sort positions rather than the events themselves: cheaper than moving whole events.
    std::vector<qsizetype> order(static_cast<size_t>(repaired.size()));
    std::iota(order.begin(), order.end(), qsizetype{0});
    // Non-finite times are gone by now, which the comparison needs for a consistent order. Events
    // equal in time and label keep their incoming order.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype ia, qsizetype ib) {
        const KeyPressEvent& a = repaired[ia];
        const KeyPressEvent& b = repaired[ib];
        if (a.timestamp != b.timestamp) {
            return a.timestamp < b.timestamp;
        }
        return a.displayString < b.displayString;
    });
    // The cap keeps the earliest events and comes before repeats are removed, so the result can be
    // shorter than the cap even when later events were cut.
    if (order.size() > static_cast<size_t>(kMaxEvents)) {
        order.resize(static_cast<size_t>(kMaxEvents));
    }
    QList<KeyPressEvent> kept;
    kept.reserve(static_cast<qsizetype>(order.size()));
    for (const qsizetype i : order) {
        const KeyPressEvent& e = repaired[i];
        if (!kept.isEmpty()) {
            const KeyPressEvent& last = kept.constLast();
            // Compared with the last kept event, not the last seen: the same key at 0, 0.02 and
            // 0.04 keeps the first and third. Another key in between also ends the run.
            if (last.keyCode == e.keyCode && last.modifiers == e.modifiers &&
                std::fabs(e.timestamp - last.timestamp) < kRepeatInterval) {
                continue;
            }
        }
        kept.append(e);
    }
    return kept;
}

KeyPressEvent KeyPressEvent::fromJson(const QJsonValue& v, const QString& path) {
    const JsonReader r(json::toObject(v, path), path);
    KeyPressEvent e;
    e.id = r.uuid(u"id");
    e.timestamp = r.number(u"timestamp");
    // The range check comes before the cast, so the narrowing can't change the value.
    e.keyCode =
        static_cast<quint16>(r.get(u"keyCode", [](const QJsonValue& value, const QString& p) {
            return json::toInteger(value, p, 0, 65535);
        }));
    e.modifiers = r.get(u"modifiers", ModifierFlags::fromJson);
    e.characters = r.optString(u"characters");
    e.displayString = r.string(u"displayString");
    return e;
}

// A key added or changed here needs the same change in fileContent, at its sorted place.
QJsonObject KeyPressEvent::toJson() const {
    JsonWriter w;
    w.set(QStringLiteral("id"), json::fromUuid(id));
    w.set(QStringLiteral("timestamp"), timestamp);
    w.set(QStringLiteral("keyCode"), static_cast<int>(keyCode));
    w.set(QStringLiteral("modifiers"), modifiers.toJson());
    w.setOptional(QStringLiteral("characters"), characters);
    w.set(QStringLiteral("displayString"), displayString);
    return w.object();
}

QList<KeyPressEvent> KeyPressEvent::readFile(const QString& path) {
    const auto bytes = JsonFile::readAll(path, kMaxFileBytes);
    if (!bytes) {
        throw Error(QStringLiteral("keyEventsTooLarge"),
                    QStringLiteral("Key events file is too large to load safely."));
    }
    return JsonReader::readList(JsonFile::parse(*bytes), QString(), fromJson);
}

QByteArray KeyPressEvent::fileContent(const QList<KeyPressEvent>& events) {
    QByteArray out;
    // About 150 bytes a press.
    out.reserve(events.size() * 160 + 2);
    out += '[';
    for (qsizetype i = 0; i < events.size(); ++i) {
        const KeyPressEvent& e = events[i];
        // JSON has no form for NaN or infinity. The error names the element, such as
        // [3].timestamp.
        if (!std::isfinite(e.timestamp)) {
            throw JsonEncodeError(QStringLiteral("[%1].timestamp").arg(i));
        }
        if (i > 0) {
            out += ',';
        }
        // Keys in the document writer's order, which is sorted.
        out += '{';
        // Absent characters leave out the key. The comma can follow directly because displayString
        // comes next in either case.
        if (e.characters) {
            out += "\"characters\":";
            appendString(out, *e.characters);
            out += ',';
        }
        out += "\"displayString\":";
        appendString(out, e.displayString);
        out += ",\"id\":\"";
        out += e.id.toByteArray(QUuid::WithoutBraces).toUpper();
        out += "\",\"keyCode\":";
        out += QByteArray::number(e.keyCode);
        out += ",\"modifiers\":";
        // Goes through double as in toJson, so a word above 2^53 is rounded the same way in both.
        appendNumber(out, static_cast<double>(e.modifiers.rawValue));
        out += ",\"timestamp\":";
        appendNumber(out, e.timestamp);
        out += '}';
    }
    out += ']';
    return out;
}

void KeyPressEvent::writeFile(const QString& path, const QList<KeyPressEvent>& events) {
    if (events.isEmpty()) {
        JsonFile::removeIfPresent(path);
        return;
    }
    // The content is built before write is entered, so a non-finite timestamp throws while the old
    // file is still untouched.
    JsonFile::write(path, fileContent(events));
}

}  // namespace quillorbit
