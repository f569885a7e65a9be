/*
 * Converts parsed JSON values into the program's types and back, refusing what does not have the
 * expected form. Each reading function takes a value and its key path, checks the JSON type before
 * the content, and throws JsonDecodeError carrying that path. JsonReader supplies both arguments:
 * it looks the key up in its object and extends its own path, so a failure deep in a nested record
 * names its full place. The writing functions do not look for numbers that are not finite;
 * requireFinite is a separate pass over the built value.
 */
#include "model/JsonReader.h"

#include "platform/base/Numeric.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

#include <cmath>

namespace quillorbit {

JsonDecodeError::JsonDecodeError(QString caseName, const QString& path, const QString& detail)
    : Error(caseName, QStringLiteral("The data couldn’t be read: %1 at \"%2\".")
                          .arg(detail, path.isEmpty() ? QStringLiteral("(top level)") : path)) {}

// The base class is built before path_, so the message has already read `path` when it is moved
// from.
JsonEncodeError::JsonEncodeError(QString path)
    : Error(QStringLiteral("invalidValue"),
            QStringLiteral("The data couldn’t be written: the number at \"%1\" is not finite.")
                .arg(path.isEmpty() ? QStringLiteral("(top level)") : path)),
      path_(std::move(path)) {}

// Builds a new error, message included, so owners at several levels can each add their part. With
// prefix "items[2]", a path of "x" becomes "items[2].x" and "[0]" becomes "items[2][0]".
JsonEncodeError JsonEncodeError::under(const QString& prefix) const {
    // An empty path means the nested value itself was at fault; joining would leave a dot with no
    // key after it.
    if (path_.isEmpty()) {
        return JsonEncodeError(prefix);
    }
    return JsonEncodeError(path_.startsWith(QLatin1Char('[')) ? prefix + path_
                                                              : prefix + QLatin1Char('.') + path_);
}

namespace json {
namespace {

QString typeName(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::Null:
            return QStringLiteral("null");
        case QJsonValue::Bool:
            return QStringLiteral("a Boolean");
        case QJsonValue::Double:
            return QStringLiteral("a number");
        case QJsonValue::String:
            return QStringLiteral("a string");
        case QJsonValue::Array:
            return QStringLiteral("an array");
        case QJsonValue::Object:
            return QStringLiteral("an object");
        case QJsonValue::Undefined:
            break;
    }
    return QStringLiteral("nothing");
}

// Being noreturn, this lets a caller convert right after its type check, with no else branch. The
// check matters because QJsonValue's own conversions return a default, such as 0 or an empty
// string, for the wrong type.
[[noreturn]] void mismatch(const QJsonValue& v, const QString& path, const char* expected) {
    throw JsonDecodeError(
        QStringLiteral("typeMismatch"), path,
        QStringLiteral("expected %1 but found %2").arg(QLatin1StringView(expected), typeName(v)));
}

[[noreturn]] void corrupted(const QString& path, const QString& detail) {
    throw JsonDecodeError(QStringLiteral("dataCorrupted"), path, detail);
}

}  // namespace

double toDouble(const QJsonValue& v, const QString& path) {
    if (!v.isDouble()) {
        mismatch(v, path, "a number");
    }
    return v.toDouble();
}

// A double beyond the float range is refused before the cast, whose result would be undefined:
// 1e39 throws, while 0.1 is merely rounded to the nearest float.
float toFloat(const QJsonValue& v, const QString& path) {
    const double d = toDouble(v, path);
    if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        corrupted(path, QStringLiteral("number %1 does not fit a 32-bit float").arg(d));
    }
    return static_cast<float>(d);
}

qint64 toInteger(const QJsonValue& v, const QString& path, qint64 min, qint64 max) {
    const double d = toDouble(v, path);
    // 2^63 is the first double beyond qint64; compare the converted value only once it fits.
    constexpr double kTwo63 = 9223372036854775808.0;
    // The order counts: each cast runs only after the earlier tests have shown that the value fits
    // qint64. -2^63 is itself a valid qint64, hence `<` there but `>=` at the upper end. 3.0
    // passes as 3, and 2.5 fails the trunc test.
    if (!std::isfinite(d) || std::trunc(d) != d || d >= kTwo63 || d < -kTwo63 ||
        static_cast<qint64>(d) < min || static_cast<qint64>(d) > max) {
        corrupted(
            path,
            QStringLiteral("number %1 is not an integer from %2 to %3").arg(d).arg(min).arg(max));
    }
    return static_cast<qint64>(d);
}

bool toBool(const QJsonValue& v, const QString& path) {
    if (!v.isBool()) {
        mismatch(v, path, "a Boolean");
    }
    return v.toBool();
}

QString toString(const QJsonValue& v, const QString& path) {
    if (!v.isString()) {
        mismatch(v, path, "a string");
    }
    return v.toString();
}

QJsonObject toObject(const QJsonValue& v, const QString& path) {
    if (!v.isObject()) {
        mismatch(v, path, "an object");
    }
    return v.toObject();
}

QJsonArray toArray(const QJsonValue& v, const QString& path) {
    if (!v.isArray()) {
        mismatch(v, path, "an array");
    }
    return v.toArray();
}

QUuid toUuid(const QJsonValue& v, const QString& path) {
    // QUuid also parses text in braces, so the pattern decides the form. \z is used because $
    // would also match before a trailing newline.
    static const QRegularExpression canonical(QStringLiteral(
        "\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    const QString text = toString(v, path);
    const QUuid id(text);
    // A null id normally signals failed parsing; it is accepted only when the text is the null
    // identifier written out.
    if (!canonical.match(text).hasMatch() ||
        (id.isNull() && text != QUuid().toString(QUuid::WithoutBraces))) {
        corrupted(path, QStringLiteral("invalid UUID string \"%1\"").arg(text));
    }
    return id;
}

namespace {
// The dates the written form can hold and the reader takes back: four-digit years in UTC.
QDateTime withinWritableYears(const QDateTime& date) {
    static const QDateTime first(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
    static const QDateTime last(QDate(9999, 12, 31), QTime(23, 59, 59), QTimeZone::utc());
    const QDateTime utc = date.toUTC();
    // Clamping compares the moment in UTC, not the local year. std::clamp returns a reference to
    // one of its arguments, here possibly the local `utc`, so the function must return by value.
    return std::clamp(utc, first, last);
}
}  // namespace

QDateTime toDate(const QJsonValue& v, const QString& path) {
    // yyyy-MM-ddTHH:mm:ss followed by Z or ±hh:mm; no fraction of a second.
    static const QRegularExpression form(
        QStringLiteral("\\A(\\d{4})-(\\d{2})-(\\d{2})[Tt](\\d{2}):(\\d{2}):(\\d{2})(?:([Zz])|([+-])"
                       "(\\d{2}):(\\d{2}))\\z"));
    const QString text = toString(v, path);
    const auto m = form.match(text);
    if (!m.hasMatch()) {
        corrupted(
            path,
            QStringLiteral("expected date string to be ISO8601-formatted, found \"%1\"").arg(text));
    }
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    int offsetSeconds = 0;
    // Group 7 holds the Z; when it is empty, groups 8 to 10 hold sign, hours and minutes. "-05:30"
    // gives (5 * 3600 + 30 * 60) * -1 = -19800 seconds.
    if (m.captured(7).isEmpty()) {
        const int hours = m.captured(9).toInt();
        const int minutes = m.captured(10).toInt();
        if (hours > 23 || minutes > 59) {
            corrupted(path, QStringLiteral("invalid zone designator in \"%1\"").arg(text));
        }
        offsetSeconds =
            (hours * 3600 + minutes * 60) * (m.captured(8) == QLatin1String("-") ? -1 : 1);
    }
    // The pattern only counts digits; this catches values that no calendar or clock has, such as
    // 2023-02-29, year 0000, 24:00:00 or a leap second written as :60.
    if (!date.isValid() || !time.isValid()) {
        corrupted(path, QStringLiteral("invalid date \"%1\"").arg(text));
    }
    // A zone offset can carry a date of year 1 or 9999 past the ends of the written form; it
    // is held at the nearest end, so the date survives being written and read again.
    return withinWritableYears(QDateTime(date, time, QTimeZone(offsetSeconds)));
}

QUrl toUrl(const QJsonValue& v, const QString& path) {
    const QString text = toString(v, path);
    // Strict mode refuses malformed text, such as a % without two hex digits, which the default
    // tolerant mode would repair silently.
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid()) {
        corrupted(path, QStringLiteral("invalid URL string \"%1\"").arg(text));
    }
    return url;
}

namespace {
// Each element gets its index in the path, so a bad height in a rectangle at "frame" is reported
// at "frame[1][1]". The signs of the numbers are not checked.
std::pair<double, double> numberPair(const QJsonValue& v, const QString& path) {
    const QJsonArray a = toArray(v, path);
    if (a.size() != 2) {
        corrupted(path, QStringLiteral("expected an array of two numbers"));
    }
    return {toDouble(a.at(0), path + QStringLiteral("[0]")),
            toDouble(a.at(1), path + QStringLiteral("[1]"))};
}
}  // namespace

Point toPoint(const QJsonValue& v, const QString& path) {
    const auto [x, y] = numberPair(v, path);
    return {x, y};
}

Size toSize(const QJsonValue& v, const QString& path) {
    const auto [w, h] = numberPair(v, path);
    return {w, h};
}

Rect toRect(const QJsonValue& v, const QString& path) {
    const QJsonArray a = toArray(v, path);
    if (a.size() != 2) {
        corrupted(path, QStringLiteral("expected [[x, y], [width, height]]"));
    }
    return {toPoint(a.at(0), path + QStringLiteral("[0]")),
            toSize(a.at(1), path + QStringLiteral("[1]"))};
}

// Walks the value depth first and throws at the first bad number, building paths as it goes: an
// infinity second in the array under "a" is reported at "a[1]". Strings, Booleans and null pass.
void requireFinite(const QJsonValue& v, const QString& path) {
    if (v.isDouble()) {
        if (!std::isfinite(v.toDouble())) {
            throw JsonEncodeError(path);
        }
    } else if (v.isArray()) {
        const QJsonArray a = v.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) {
            requireFinite(a.at(i), path + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'));
        }
    } else if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
            requireFinite(it.value(),
                          path.isEmpty() ? it.key() : path + QLatin1Char('.') + it.key());
        }
    }
}

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromText(const QString& text) {
    const QUuid id = QUuid::fromString(text);
    // Parsing alone would accept braces or lower case. Writing the id out again and comparing
    // refuses every spelling but the one uuidText makes, so one id has one accepted text.
    if (id.isNull() || uuidText(id) != text) {
        return std::nullopt;
    }
    return id;
}

// The format carries no zone, so the appended Z is true only because withinWritableYears returns
// UTC. A fraction of a second is cut off, not rounded.
QString dateText(const QDateTime& date) {
    return withinWritableYears(date).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QLatin1Char('Z');
}

QJsonValue fromUuid(const QUuid& id) {
    return uuidText(id);
}
QJsonValue fromDate(const QDateTime& date) {
    return dateText(date);
}
QJsonValue fromUrl(const QUrl& url) {
    return url.toString(QUrl::FullyEncoded);
}
QJsonValue fromPoint(const Point& p) {
    return QJsonArray{p.x, p.y};
}
QJsonValue fromSize(const Size& s) {
    return QJsonArray{s.width, s.height};
}
QJsonValue fromRect(const Rect& r) {
    return QJsonArray{fromPoint(r.origin), fromSize(r.size)};
}
// Widening the float directly would make 0.1f appear as 0.10000000149011612 in the file.
QJsonValue fromFloat(float f) {
    return floatToJsonDouble(f);
}

}  // namespace json

JsonReader::JsonReader(QJsonObject object, QString path)
    : object_(std::move(object)), path_(std::move(path)) {}

// Null counts as missing here, so optional() returns nothing for it and never hands a null to a
// converter.
bool JsonReader::has(QStringView key) const {
    const auto it = object_.constFind(key);
    return it != object_.constEnd() && !it->isNull() && !it->isUndefined();
}

QString JsonReader::pathOf(QStringView key) const {
    return path_.isEmpty() ? key.toString() : path_ + QLatin1Char('.') + key.toString();
}

// A missing key and a null value are told apart by the error's case name. The end test has to come
// first, since the iterator may not be dereferenced there.
QJsonValue JsonReader::required(QStringView key) const {
    const auto it = object_.constFind(key);
    if (it == object_.constEnd()) {
        throw JsonDecodeError(QStringLiteral("keyNotFound"), pathOf(key),
                              QStringLiteral("no value associated with key"));
    }
    if (it->isNull() || it->isUndefined()) {
        throw JsonDecodeError(QStringLiteral("valueNotFound"), pathOf(key),
                              QStringLiteral("expected a value but found null"));
    }
    return *it;
}

}  // namespace quillorbit
