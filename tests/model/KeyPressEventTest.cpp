/*
 * Covers a key press from system event flags through repair to its JSON file. sanitizedForUse
 * mends or refuses one event; the list form, sanitized, also sorts, drops quick repeats and caps
 * the length. toJson and fromJson handle one event, while fileContent builds the bytes for a whole
 * list and must match what QJsonDocument would write. writeFile and readFile are tested on a
 * temporary directory, including the failures a caller has to expect.
 */
#include "model/JsonReader.h"
#include "model/KeyPressEvent.h"
#include "platform/base/Error.h"

#include "DocumentFixtures.h"
#include "support/NonFinite.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <limits>

using namespace quillorbit;

namespace {

// Gives a fresh random id on each call, so a test that needs a known id sets it afterwards.
KeyPressEvent key(double t, quint16 code, quint64 mods = 0,
                  std::optional<QString> chars = QStringLiteral("A"),
                  QString display = QStringLiteral("A")) {
    return {QUuid::createUuid(), t, code, ModifierFlags(mods), std::move(chars),
            std::move(display)};
}

// Reduces a list to its times in list order, so one comparison checks both which events were kept
// and how they are sorted.
QList<double> times(const QList<KeyPressEvent>& events) {
    QList<double> out;
    for (const auto& e : events) {
        out.append(e.timestamp);
    }
    return out;
}

}  // namespace

TEST(ModifierFlags, EventFlagsAndSymbols) {
    struct Case {
        quint64 eventFlags;
        quint64 raw;
        const char16_t* symbols;
    };
    // The four event flags map to bits 1, 2, 4 and 8, and the symbols come out in that bit order.
    // In the sixth row 0x1E0000 is all four flags together, and the other bits mixed in leave no
    // trace: the result is 15.
    const Case cases[] = {
        {0x100000, 1, u"⌘"},
        {0x80000, 2, u"⌥"},
        {0x40000, 4, u"⌃"},
        {0x20000, 8, u"⇧"},
        {0x100000 | 0x20000, 9, u"⌘⇧"},
        {0x1E0000 | 0x10000 | 0x800000 | 0xFF, 15, u"⌘⌥⌃⇧"},
        {0x10000 | 0x1, 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eventFlags);
        const ModifierFlags f = ModifierFlags::fromEventFlags(c.eventFlags);
        EXPECT_EQ(f.rawValue, c.raw);
        EXPECT_EQ(f.symbolString(), QString::fromUtf16(c.symbols));
    }
}

TEST(KeyPressEvent, SingleEventRepairs) {
    struct Case {
        const char* name;
        KeyPressEvent in;
        std::optional<QString> characters;
        QString display;
        quint64 modifiers;
        double timestamp;
    };
    const QString long40 = QString(40, QLatin1Char('x'));
    // A family emoji (several code points joined) is one character.
    const QString family = QString::fromUtf16(u"👨‍👩‍👧");
    // An empty or blank display text is rebuilt from the modifier symbols and the characters, with
    // "Key" standing in when there are none: modifiers 9 are 1 + 8, giving ⌘⇧Key. Modifiers keep
    // their low four bits, so 0xFF becomes 15. Times are held between 0 and 86400 seconds.
    const Case cases[] = {
        {"characters trimmed", key(1, 0, 0, QStringLiteral("\n a \n"), QStringLiteral("A")),
         QStringLiteral("a"), QStringLiteral("A"), 0, 1},
        {"blank characters become absent",
         key(1, 0, 0, QStringLiteral(" \t\n "), QStringLiteral("A")), std::nullopt,
         QStringLiteral("A"), 0, 1},
        {"empty display from modifiers", key(1, 0, 9, std::nullopt, QString()), std::nullopt,
         QString::fromUtf16(u"⌘⇧Key"), 9, 1},
        {"blank display from characters", key(1, 0, 1, QStringLiteral("C"), QStringLiteral(" \n")),
         QStringLiteral("C"), QString::fromUtf16(u"⌘C"), 1, 1},
        {"inner line feed becomes space",
         key(1, 0, 0, QStringLiteral("a\nb"), QStringLiteral("x\ny")), QStringLiteral("a b"),
         QStringLiteral("x y"), 0, 1},
        {"modifier bits masked", key(1, 0, 0xFF), QStringLiteral("A"), QStringLiteral("A"), 15, 1},
        {"long texts cut", key(1, 0, 0, long40, long40), long40.left(32), long40.left(32), 0, 1},
        {"cut counts characters", key(1, 0, 0, family.repeated(33), family.repeated(40)),
         family.repeated(32), family.repeated(32), 0, 1},
        {"negative time", key(-3, 0), QStringLiteral("A"), QStringLiteral("A"), 0, 0},
        {"time above a day", key(1e9, 0), QStringLiteral("A"), QStringLiteral("A"), 0, 86400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = c.in.sanitizedForUse();
        // Stops the test on an empty result, because the checks below dereference it.
        ASSERT_TRUE(out);
        EXPECT_EQ(out->characters, c.characters);
        EXPECT_EQ(out->displayString, c.display);
        EXPECT_EQ(out->modifiers.rawValue, c.modifiers);
        EXPECT_EQ(out->timestamp, c.timestamp);
        EXPECT_EQ(out->id, c.in.id);
        EXPECT_EQ(out->keyCode, c.in.keyCode);
    }
    // A time that is not finite is not pulled into range like 1e9 above; the whole event is
    // refused, even for positive infinity.
    EXPECT_EQ(key(kNaN, 0).sanitizedForUse(), std::nullopt);
    EXPECT_EQ(key(std::numeric_limits<double>::infinity(), 0).sanitizedForUse(), std::nullopt);
}

TEST(KeyPressEvent, ListRepeatsAndOrder) {
    struct Case {
        const char* name;
        QList<KeyPressEvent> in;
        QList<double> keptTimes;
    };
    // A repeat needs the same key and the same modifiers. It is measured from the last event kept:
    // 1.02 falls to 1.00, and 1.04 then stays because it is 0.04 after 1.00, though just 0.02
    // after the dropped one. Sorting has to come before this step, or the last row's 1.02 would
    // not be seen to follow 1.00.
    const Case cases[] = {
        {"repeat within 0.03 s dropped", {key(1.00, 8), key(1.02, 8)}, {1.00}},
        {"compared with last kept", {key(1.00, 8), key(1.02, 8), key(1.04, 8)}, {1.00, 1.04}},
        {"0.03 s apart both kept", {key(1.00, 8), key(1.03, 8)}, {1.00, 1.03}},
        {"other modifiers kept", {key(1.00, 8), key(1.02, 8, 1)}, {1.00, 1.02}},
        {"other key kept", {key(1.00, 8), key(1.02, 9)}, {1.00, 1.02}},
        {"sorted by time", {key(3, 1), key(1, 2), key(2, 3)}, {1, 2, 3}},
        {"non-finite dropped", {key(kNaN, 1), key(2, 1)}, {2}},
        {"repeat found after sorting", {key(1.02, 8), key(5, 9), key(1.00, 8)}, {1.00, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(times(KeyPressEvent::sanitized(c.in)), c.keptTimes);
    }

    // Events at the same time are ordered by display text, whatever their input order or key code.
    // The comparison is by code, so capital C (0x43) comes before a (0x61).
    const QList<KeyPressEvent> tied = KeyPressEvent::sanitized(
        {key(1, 1, 0, {}, QStringLiteral("b")), key(1, 2, 0, {}, QStringLiteral("C")),
         key(1, 3, 0, {}, QStringLiteral("a"))});
    ASSERT_EQ(tied.size(), 3);
    EXPECT_EQ(tied[0].displayString, "C");
    EXPECT_EQ(tied[1].displayString, "a");
    EXPECT_EQ(tied[2].displayString, "b");
}

TEST(KeyPressEvent, ListCapKeepsTheEarliest) {
    QList<KeyPressEvent> events;
    const qsizetype count = KeyPressEvent::kMaxEvents + 5;
    // Added latest first, so cutting the list before sorting would keep the wrong end. The 0.1 s
    // spacing is wide enough that no event is dropped as a repeat.
    for (qsizetype i = count - 1; i >= 0; --i) {
        events.append(key(double(i) * 0.1, 4));
    }
    const QList<KeyPressEvent> out = KeyPressEvent::sanitized(events);
    ASSERT_EQ(out.size(), KeyPressEvent::kMaxEvents);
    EXPECT_EQ(out.first().timestamp, 0);
    // Uses the same expression as the loop, so the doubles match exactly.
    EXPECT_EQ(out.last().timestamp, double(KeyPressEvent::kMaxEvents - 1) * 0.1);
}

TEST(KeyPressEvent, JsonForm) {
    KeyPressEvent e = key(1.25, 8, 9, QStringLiteral("C"), QString::fromUtf16(u"⌘⇧C"));
    e.id = QUuid(QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8"));
    // QJsonObject keeps its keys sorted, which fixes the field order in this text.
    EXPECT_EQ(QJsonDocument(e.toJson()).toJson(QJsonDocument::Compact),
              QString::fromUtf16(u"{\"characters\":\"C\",\"displayString\":\"⌘⇧C\","
                                 u"\"id\":\"6BA7B810-9DAD-11D1-80B4-00C04FD430C8\","
                                 u"\"keyCode\":8,\"modifiers\":9,\"timestamp\":1.25}")
                  .toUtf8());
    EXPECT_EQ(KeyPressEvent::fromJson(e.toJson(), QString()), e);
    e.characters.reset();
    // Absent characters are left out of the object, not written as null, though reading accepts
    // null as well.
    EXPECT_FALSE(e.toJson().contains(QStringLiteral("characters")));

    // Replaces one field of a valid object and returns the name of the error, or "no error". The
    // event has lost its characters by now, so these decodes also show that the key may be
    // missing.
    const auto decodeWith = [&](const char* key, QJsonValue value) {
        QJsonObject o = e.toJson();
        o.insert(QLatin1String(key), value);
        return fixtures::failureCase([&] { KeyPressEvent::fromJson(o, QString()); });
    };
    EXPECT_EQ(decodeWith("characters", QJsonValue::Null), "no error");
    EXPECT_EQ(decodeWith("keyCode", 65535), "no error");
    EXPECT_EQ(decodeWith("keyCode", 65536), "dataCorrupted");
    EXPECT_EQ(decodeWith("keyCode", -1), "dataCorrupted");
    EXPECT_EQ(decodeWith("keyCode", 1.5), "dataCorrupted");
    EXPECT_EQ(decodeWith("modifiers", -1), "dataCorrupted");
    // This is 2^64, one past the largest quint64. The next value, 2^53, is well inside the range
    // and is accepted.
    EXPECT_EQ(decodeWith("modifiers", 1.8446744073709552e19), "dataCorrupted");
    EXPECT_EQ(decodeWith("modifiers", 9007199254740992.0), "no error");
    EXPECT_EQ(decodeWith("modifiers", QStringLiteral("9")), "typeMismatch");
    EXPECT_EQ(decodeWith("id", QStringLiteral("not-a-uuid")), "dataCorrupted");
    EXPECT_EQ(decodeWith("displayString", QJsonValue::Null), "valueNotFound");
}

TEST(KeyPressEvent, FileContentIsWhatTheDocumentWriterMakes) {
    const QChar loneHigh(0xd83d);
    const QChar loneLow(0xde00);
    // Texts whose escaping is easy to get wrong: quotes and backslashes, control characters, a
    // NUL, characters outside ASCII, and surrogates without their partner.
    const QList<QString> texts{QString(),
                               QStringLiteral("plain"),
                               QStringLiteral("quote \" back \\ slash /"),
                               QString::fromUtf8("\b\f\n\r\t\x01\x1f\x7f"),
                               QString(QChar(0)) + QStringLiteral("nul"),
                               QString::fromUtf16(u"é ⌘⇧ 😀 中"),
                               QString(loneHigh) + QStringLiteral("x") + loneLow,
                               QString(loneHigh)};
    const QList<double> times{0.0, -0.0, 1.25, 1.0 / 3, 1e-7, 86400, 123456.789, 5e-324, 1e300};
    // Above 2^53 a double cannot hold every integer: 2^53 + 1 falls between two doubles.
    // fileContent has to write such values just as the document writer does.
    const QList<quint64> modifiers{0, 9, 1ULL << 53, (1ULL << 53) + 1, 1ULL << 63, ~0ULL};
    QList<KeyPressEvent> events;
    // Runs as long as the longest list, nine times, and the shorter lists wrap round. Every third
    // event has no characters, but its display text still carries the sample.
    for (qsizetype i = 0; i < std::max({texts.size(), times.size(), modifiers.size()}); ++i) {
        const QString& text = texts[i % texts.size()];
        events.append({QUuid::createUuid(), times[i % times.size()],
                       static_cast<quint16>(i % 2 == 0 ? 65535 : i),
                       ModifierFlags(modifiers[i % modifiers.size()]),
                       i % 3 == 0 ? std::nullopt : std::optional<QString>(text), text});
    }
    // The reference bytes: each event goes through toJson and the array through QJsonDocument, so
    // fileContent is held to the same output.
    const auto documentBytes = [](const QList<KeyPressEvent>& list) {
        return QJsonDocument(
                   JsonWriter::array(list, [](const KeyPressEvent& e) { return e.toJson(); }))
            .toJson(QJsonDocument::Compact);
    };
    EXPECT_EQ(KeyPressEvent::fileContent(events), documentBytes(events));
    // One event and none check the separators and brackets at the ends of the list.
    EXPECT_EQ(KeyPressEvent::fileContent({events[0]}), documentBytes({events[0]}));
    EXPECT_EQ(KeyPressEvent::fileContent({}), "[]");

    // JSON has no infinity, so writing must throw, and the path has to name the list index and the
    // field. Without the failure line inside the try, a call that did not throw would pass
    // unnoticed.
    events[2].timestamp = kInf;
    try {
        KeyPressEvent::fileContent(events);
        ADD_FAILURE() << "a timestamp that is not finite was written";
    } catch (const JsonEncodeError& e) {
        EXPECT_EQ(e.path(), QStringLiteral("[2].timestamp"));
    }
}

TEST(KeyPressEvent, Files) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("key_events.json"));
    const QList<KeyPressEvent> events{key(1, 2), key(3, 4, 1, std::nullopt, QStringLiteral("x"))};
    KeyPressEvent::writeFile(path, events);
    EXPECT_EQ(KeyPressEvent::readFile(path), events);

    // An empty list removes the file instead of writing an empty array; twice is fine.
    KeyPressEvent::writeFile(path, {});
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_NO_THROW(KeyPressEvent::writeFile(path, {}));

    // The folder "no" does not exist, so the file cannot be created there.
    EXPECT_EQ(fixtures::failureCase([&] {
                  KeyPressEvent::writeFile(dir.filePath(QStringLiteral("no/k.json")), events);
              }),
              "writeFailed");
    QFile object(dir.filePath(QStringLiteral("object.json")));
    ASSERT_TRUE(object.open(QIODevice::WriteOnly));
    object.write("{}");
    // Closing flushes the bytes to disk before readFile opens the file by name.
    object.close();
    EXPECT_EQ(fixtures::failureCase([&] { KeyPressEvent::readFile(object.fileName()); }),
              "typeMismatch");

    QFile big(dir.filePath(QStringLiteral("big.json")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Growing the file fills it with zero bytes, which are not JSON. Getting keyEventsTooLarge
    // therefore shows that the size is judged before the content is parsed.
    ASSERT_TRUE(big.resize(KeyPressEvent::kMaxFileBytes + 1));
    big.close();
    EXPECT_EQ(fixtures::failureCase([&] { KeyPressEvent::readFile(big.fileName()); }),
              "keyEventsTooLarge");
}
