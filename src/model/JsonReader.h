#pragma once

#include "model/Geometry.h"
#include "platform/base/Error.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <span>

namespace quillorbit {

// One row of an enumeration's name table: the case and its stored name.
template <class E>
struct EnumName {
    E value;
    const char* name;
};

// The stored name of `value`; every case must have a row.
template <class E>
QString enumName(std::span<const EnumName<E>> table, E value) {
    for (const auto& row : table) {
        if (row.value == value) {
            return QString::fromLatin1(row.name);
        }
    }
    return {};
}

// The case stored as `name`, compared letter for letter (exact case).
template <class E>
std::optional<E> enumFromName(std::span<const EnumName<E>> table, QStringView name) {
    for (const auto& row : table) {
        if (name == QLatin1StringView(row.name)) {
            return row.value;
        }
    }
    return std::nullopt;
}

// Thrown when a stored record cannot be read; the message names the key path.
class JsonDecodeError : public Error {
  public:
    JsonDecodeError(QString caseName, const QString& path, const QString& detail);
};

// Thrown when a value cannot be written as JSON (a number that is not finite); `path` names
// the key inside the object being written.
class JsonEncodeError : public Error {
  public:
    explicit JsonEncodeError(QString path);
    const QString& path() const { return path_; }
    // The same error with `prefix` put before the path, for the owner of a nested record.
    JsonEncodeError under(const QString& prefix) const;

  private:
    QString path_;
};

// Strict reading of JSON values into this system's types. Each throws JsonDecodeError
// ("typeMismatch" or "dataCorrupted") with `path` in its message.
namespace json {
double toDouble(const QJsonValue& v, const QString& path);
float toFloat(const QJsonValue& v, const QString& path);
// An integral JSON number within [min, max].
qint64 toInteger(const QJsonValue& v, const QString& path, qint64 min, qint64 max);
bool toBool(const QJsonValue& v, const QString& path);
QString toString(const QJsonValue& v, const QString& path);
QJsonObject toObject(const QJsonValue& v, const QString& path);
QJsonArray toArray(const QJsonValue& v, const QString& path);
// The canonical 36-character UUID text, either case, no braces.
QUuid toUuid(const QJsonValue& v, const QString& path);
// ISO 8601 internet date-time with any zone designator; a fraction of a second is refused. The
// UTC result is held to years 0001–9999, the range the written form holds.
QDateTime toDate(const QJsonValue& v, const QString& path);
QUrl toUrl(const QJsonValue& v, const QString& path);
// [x, y]
Point toPoint(const QJsonValue& v, const QString& path);
// [width, height]
Size toSize(const QJsonValue& v, const QString& path);
// [[x, y], [width, height]]
Rect toRect(const QJsonValue& v, const QString& path);

// Writing forms: upper-case UUID, UTC date with whole seconds and "Z", absolute URL text,
// nested arrays for geometry; a 32-bit float as its shortest decimal.
QJsonValue fromUuid(const QUuid& id);
QJsonValue fromDate(const QDateTime& date);
QJsonValue fromUrl(const QUrl& url);
QJsonValue fromPoint(const Point& p);
QJsonValue fromSize(const Size& s);
QJsonValue fromRect(const Rect& r);
QJsonValue fromFloat(float f);

// Throws JsonEncodeError when `v` is or holds a number that is not finite: JSON has no form for
// it, and QJsonDocument would quietly write null in its place.
void requireFinite(const QJsonValue& v, const QString& path = {});

QString uuidText(const QUuid& id);
// The identifier `text` stands for when it is exactly uuidText of one (upper case, without
// braces) and not the null identifier; nothing otherwise.
std::optional<QUuid> uuidFromText(const QString& text);
QString dateText(const QDateTime& date);
}  // namespace json

// Reads the keys of one JSON object. Required keys must be present and non-null; an optional
// key that is missing or null gives an absent value; keys the record does not define are
// ignored. Every failure throws JsonDecodeError naming the key path.
class JsonReader {
  public:
    explicit JsonReader(QJsonObject object, QString path = {});

    // Present and not null.
    bool has(QStringView key) const;
    QString pathOf(QStringView key) const;
    const QJsonObject& object() const { return object_; }

    // The value of a required key; throws "keyNotFound" / "valueNotFound" when missing or null.
    QJsonValue required(QStringView key) const;

    // Required key converted by `convert(value, path)`.
    template <class F>
    auto get(QStringView key, F convert) const {
        return convert(required(key), pathOf(key));
    }
    // Optional key converted by `convert(value, path)`; absent when missing or null.
    template <class F>
    auto optional(QStringView key, F convert) const
        -> std::optional<decltype(convert(QJsonValue(), QString()))> {
        if (!has(key)) {
            return std::nullopt;
        }
        return convert(object_.value(key), pathOf(key));
    }

    double number(QStringView key) const { return get(key, json::toDouble); }
    float floatNumber(QStringView key) const { return get(key, json::toFloat); }
    bool boolean(QStringView key) const { return get(key, json::toBool); }
    QString string(QStringView key) const { return get(key, json::toString); }
    QUuid uuid(QStringView key) const { return get(key, json::toUuid); }
    QDateTime date(QStringView key) const { return get(key, json::toDate); }
    QUrl url(QStringView key) const { return get(key, json::toUrl); }
    Rect rect(QStringView key) const { return get(key, json::toRect); }

    std::optional<double> optNumber(QStringView key) const { return optional(key, json::toDouble); }
    std::optional<float> optFloat(QStringView key) const { return optional(key, json::toFloat); }
    std::optional<bool> optBoolean(QStringView key) const { return optional(key, json::toBool); }
    std::optional<QString> optString(QStringView key) const {
        return optional(key, json::toString);
    }
    std::optional<QUrl> optUrl(QStringView key) const { return optional(key, json::toUrl); }
    std::optional<Rect> optRect(QStringView key) const { return optional(key, json::toRect); }

    template <class E>
    E enumeration(QStringView key, std::span<const EnumName<E>> table) const {
        return get(key, [&](const QJsonValue& v, const QString& path) {
            return enumValue(v, path, table);
        });
    }
    template <class E>
    std::optional<E> optEnumeration(QStringView key, std::span<const EnumName<E>> table) const {
        return optional(key, [&](const QJsonValue& v, const QString& path) {
            return enumValue(v, path, table);
        });
    }

    // A required list whose elements are read by `read(const QJsonValue&, const QString& path)`.
    template <class F>
    auto list(QStringView key, F read) const {
        return get(
            key, [&](const QJsonValue& v, const QString& path) { return readList(v, path, read); });
    }
    template <class F>
    auto optList(QStringView key, F read) const {
        return optional(
            key, [&](const QJsonValue& v, const QString& path) { return readList(v, path, read); });
    }

    template <class E>
    static E enumValue(const QJsonValue& v, const QString& path,
                       std::span<const EnumName<E>> table) {
        const QString name = json::toString(v, path);
        if (auto e = enumFromName(table, name)) {
            return *e;
        }
        throw JsonDecodeError(QStringLiteral("dataCorrupted"), path,
                              QStringLiteral("unknown case \"%1\"").arg(name));
    }

    template <class F>
    static auto readList(const QJsonValue& v, const QString& path, F read)
        -> QList<decltype(read(QJsonValue(), QString()))> {
        const QJsonArray array = json::toArray(v, path);
        QList<decltype(read(QJsonValue(), QString()))> out;
        out.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            out.append(
                read(array.at(i), path + QLatin1Char('[') + QString::number(i) + QLatin1Char(']')));
        }
        return out;
    }

  private:
    QJsonObject object_;
    QString path_;
};

// Builds one JSON object: required fields always, optional ones only when present.
class JsonWriter {
  public:
    void set(const QString& key, const QJsonValue& v) { object_.insert(key, v); }
    template <class T, class F>
    void setOptional(const QString& key, const std::optional<T>& v, F encode) {
        if (v) {
            object_.insert(key, encode(*v));
        }
    }
    template <class T>
    void setOptional(const QString& key, const std::optional<T>& v) {
        if (v) {
            object_.insert(key, QJsonValue(*v));
        }
    }
    template <class List, class F>
    static QJsonArray array(const List& items, F encode) {
        QJsonArray a;
        for (const auto& item : items) {
            a.append(encode(item));
        }
        return a;
    }
    // Each record's toJson() in order; a JsonEncodeError from one names its place under `key`.
    template <class List>
    static QJsonArray records(const List& items, const QString& key) {
        QJsonArray a;
        qsizetype i = 0;
        for (const auto& item : items) {
            try {
                a.append(item.toJson());
            } catch (const JsonEncodeError& e) {
                throw e.under(key + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'));
            }
            ++i;
        }
        return a;
    }

    const QJsonObject& object() const { return object_; }

  private:
    QJsonObject object_;
};

}  // namespace quillorbit
