/*
 * Checks the conversions between JSON values and the model's types, and the saturating number
 * casts at the end. Refusals are compared by the short names failureCase returns: keyNotFound,
 * valueNotFound, typeMismatch for a value of another JSON type, and dataCorrupted for a value of
 * the right type that cannot be accepted. UUIDs, dates, rects and floats are checked in both
 * directions, so a change to how they are read has to agree with how they are written.
 */
#include "model/JsonReader.h"
#include "platform/base/MediaTime.h"
#include "platform/base/Numeric.h"

#include "DocumentFixtures.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTimeZone>

#include <limits>

using namespace quillorbit;
using fixtures::failureCase;

namespace {

// Text that does not parse gives an empty object here, so a typo in a test's JSON shows up as
// missing keys.
QJsonObject objectOf(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

}  // namespace

TEST(JsonReader, RequiredOptionalAndNull) {
    const JsonReader r(objectOf(R"({"a": 1.5, "b": null, "s": "x"})"));
    EXPECT_EQ(r.number(u"a"), 1.5);
    EXPECT_EQ(r.optNumber(u"b"), std::nullopt);
    EXPECT_EQ(r.optNumber(u"missing"), std::nullopt);
    EXPECT_EQ(failureCase([&] { r.number(u"b"); }), "valueNotFound");
    EXPECT_EQ(failureCase([&] { r.number(u"missing"); }), "keyNotFound");
    EXPECT_EQ(failureCase([&] { r.number(u"s"); }), "typeMismatch");
    // Being optional excuses an absent or null value, not one of the wrong type.
    EXPECT_EQ(failureCase([&] { r.optBoolean(u"a"); }), "typeMismatch");
}

TEST(JsonReader, Uuids) {
    struct Case {
        const char* text;
        bool ok;
    };
    // Either letter case is read, but the hyphens are required and braces refused, which is
    // stricter than QUuid's own parser. The fifth text is one digit short.
    const Case cases[] = {
        {"6BA7B810-9DAD-11D1-80B4-00C04FD430C8", true},
        {"6ba7b810-9dad-11d1-80b4-00c04fd430c8", true},
        {"{6ba7b810-9dad-11d1-80b4-00c04fd430c8}", false},
        {"6ba7b8109dad11d180b400c04fd430c8", false},
        {"6ba7b810-9dad-11d1-80b4-00c04fd430c", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QJsonValue v(QString::fromLatin1(c.text));
        if (c.ok) {
            const QUuid id = json::toUuid(v, "id");
            EXPECT_EQ(json::uuidText(id), QString::fromLatin1(c.text).toUpper());
        } else {
            EXPECT_EQ(failureCase([&] { json::toUuid(v, "id"); }), "dataCorrupted");
        }
    }
}

// uuidFromText is narrower than toUuid: it takes the upper-case hyphenated form that uuidText
// writes, and refuses the lower-case spelling of the same id as well as the null id.
TEST(JsonReader, UuidFromTextTakesOnlyTheWrittenForm) {
    const QUuid id = QUuid::fromString(QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8"));
    EXPECT_EQ(json::uuidFromText(json::uuidText(id)), std::optional<QUuid>(id));
    for (const char* other :
         {"6ba7b810-9dad-11d1-80b4-00c04fd430c8", "{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}",
          "6BA7B8109DAD11D180B400C04FD430C8", "00000000-0000-0000-0000-000000000000", "",
          "notes"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(json::uuidFromText(QString::fromLatin1(other)), std::nullopt);
    }
}

TEST(JsonReader, Dates) {
    const QDateTime utc = json::toDate(QJsonValue("2024-03-05T10:20:30Z"), "d");
    EXPECT_EQ(json::dateText(utc), "2024-03-05T10:20:30Z");
    // The offset is taken off to reach UTC: 12:20:30 at +02:00 and 05:50:30 at -04:30 are both
    // 10:20:30Z.
    EXPECT_EQ(json::dateText(json::toDate(QJsonValue("2024-03-05T12:20:30+02:00"), "d")),
              "2024-03-05T10:20:30Z");
    EXPECT_EQ(json::dateText(json::toDate(QJsonValue("2024-03-05T05:50:30-04:30"), "d")),
              "2024-03-05T10:20:30Z");
    // Refused in turn: fractional seconds, a space in place of the T, no zone, month 13, and plain
    // words.
    for (const char* bad : {"2024-03-05T10:20:30.5Z", "2024-03-05 10:20:30Z", "2024-03-05T10:20:30",
                            "2024-13-05T10:20:30Z", "yesterday"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(failureCase([&] { json::toDate(QJsonValue(bad), "d"); }), "dataCorrupted");
    }
    // Dates whose zone offset carries them past the four-digit years are held at the ends, and
    // what is written reads back as the same date.
    for (const auto& [text, held] :
         {std::pair{"9999-12-31T23:59:59-01:00", "9999-12-31T23:59:59Z"},
          std::pair{"9999-12-31T22:59:59-01:00", "9999-12-31T23:59:59Z"},
          std::pair{"9999-12-31T23:59:59+01:00", "9999-12-31T22:59:59Z"},
          std::pair{"0001-01-01T00:00:00+01:00", "0001-01-01T00:00:00Z"},
          std::pair{"0001-01-01T00:30:00+14:00", "0001-01-01T00:00:00Z"},
          std::pair{"0001-01-01T00:00:00-01:00", "0001-01-01T01:00:00Z"}}) {
        SCOPED_TRACE(text);
        // The first text would be 10000-01-01T00:59:59Z, so it is held at the last second of 9999.
        // The second lands exactly on that second without being held.
        const QString written = json::dateText(json::toDate(QJsonValue(text), "d"));
        EXPECT_EQ(written, held);
        EXPECT_EQ(json::dateText(json::toDate(QJsonValue(written), "d")), written);
    }
    // A written date has whole seconds.
    const QDateTime withMs(QDate(2024, 1, 2), QTime(3, 4, 5, 678), QTimeZone::utc());
    // The 678 ms are cut off, not rounded up to second 06.
    EXPECT_EQ(json::dateText(withMs), "2024-01-02T03:04:05Z");
}

TEST(JsonReader, RectsAndIntegers) {
    const Rect r = json::toRect(QJsonDocument::fromJson("[[1, 2], [3.5, 4]]").array(), "r");
    EXPECT_EQ(r, Rect(1, 2, 3.5, 4));
    EXPECT_EQ(json::fromRect(r).toArray(), QJsonDocument::fromJson("[[1, 2], [3.5, 4]]").array());
    // Four flat numbers have the wrong shape and count as corrupted data, while a string inside
    // the right shape is a type mismatch.
    EXPECT_EQ(
        failureCase([] { json::toRect(QJsonDocument::fromJson("[1, 2, 3, 4]").array(), "r"); }),
        "dataCorrupted");
    EXPECT_EQ(failureCase([] {
                  json::toRect(QJsonDocument::fromJson("[[1, 2], [3, \"4\"]]").array(), "r");
              }),
              "typeMismatch");
    EXPECT_EQ(json::toInteger(QJsonValue(4294967295.0), "i", 0, 4294967295LL), 4294967295LL);
    // This double is 2^63, one more than the largest qint64. That limit itself rounds up to 2^63
    // as a double, so a plain comparison of doubles would let the value through and the cast would
    // overflow.
    EXPECT_EQ(failureCase([] {
                  json::toInteger(QJsonValue(9223372036854775808.0), "i", 0,
                                  std::numeric_limits<qint64>::max());
              }),
              "dataCorrupted");
    for (double bad : {-1.0, 1.5, 4294967296.0}) {
        EXPECT_EQ(failureCase([&] { json::toInteger(QJsonValue(bad), "i", 0, 4294967295LL); }),
                  "dataCorrupted");
    }
}

TEST(JsonReader, FloatsKeepTheirShortestDecimal) {
    QJsonObject o;
    // Widening 0.3f directly would write 0.30000001192092896; fromFloat has to pick the double
    // whose text is 0.3, which still narrows back to the same float.
    o.insert("f", json::fromFloat(0.3f));
    const QByteArray text = QJsonDocument(o).toJson(QJsonDocument::Compact);
    EXPECT_EQ(text, R"({"f":0.3})");
    EXPECT_EQ(JsonReader(o).floatNumber(u"f"), 0.3f);
}

// NaN becomes 0 and values out of range stop at the nearest limit. The cast cuts towards zero, and
// saturatingRound takes the half in 2.5 up to 3, not to the even 2.
TEST(Numeric, SaturatingConversions) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(saturatingCast<int>(std::nan("")), 0);
    EXPECT_EQ(saturatingCast<int>(inf), std::numeric_limits<int>::max());
    EXPECT_EQ(saturatingCast<int>(-inf), std::numeric_limits<int>::min());
    EXPECT_EQ(saturatingCast<qint64>(1e300), std::numeric_limits<qint64>::max());
    EXPECT_EQ(saturatingCast<quint32>(-5.0), 0u);
    EXPECT_EQ(saturatingCast<int>(-2.7), -2);
    EXPECT_EQ(saturatingRound<int>(2.5), 3);
    EXPECT_EQ(MediaTime::fromSeconds(12.3456).value, 7407);
    EXPECT_EQ(MediaTime::fromSeconds(inf).value, std::numeric_limits<qint64>::max());
}
