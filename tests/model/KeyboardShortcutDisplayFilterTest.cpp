/*
 * Checks which key presses have their badge showing at a given time. activeShortcuts compares the
 * age of each press with a duration held within limits, and can leave out single characters typed
 * without modifiers. One form takes the duration and the switch directly, the other reads both
 * from a StylePreset.
 */
#include "model/KeyboardShortcutDisplayFilter.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quillorbit;

namespace {

KeyPressEvent pressWith(double t, quint64 mods, std::optional<QString> chars) {
    return {QUuid::createUuid(), t, 0, ModifierFlags(mods), chars, chars.value_or("Key")};
}

// Returns the times of the shown events in the order the filter gave them, so reordering would
// fail a comparison too.
QList<double> shownTimes(double t, const QList<KeyPressEvent>& events, double duration,
                         bool singleKeys = true) {
    QList<double> out;
    for (const auto& e :
         KeyboardShortcutDisplayFilter::activeShortcuts(t, events, duration, singleKeys)) {
        out.append(e.timestamp);
    }
    return out;
}

}  // namespace

TEST(KeyboardShortcutDisplayFilter, BadgeWindow) {
    // At 5.0 with 1.2 s the window runs from 3.8 to 5.0: 3.79 is too old and 5.01 has not happened
    // yet.
    const QList<KeyPressEvent> events{pressWith(5.01, 1, {}), pressWith(3.79, 1, {}),
                                      pressWith(3.8, 1, {}), pressWith(5.0, 1, {}),
                                      pressWith(4.5, 1, {})};
    // Both ends inclusive; list order kept.
    EXPECT_EQ(shownTimes(5.0, events, 1.2), (QList<double>{3.8, 5.0, 4.5}));

    struct Case {
        double duration;
        QList<double> shown;
    };
    const QList<KeyPressEvent> atOne{pressWith(1, 1, {})};
    // The event is 0.5 s old at 1.5, so a duration of exactly 0.5 still shows it.
    const Case durations[] = {
        {std::numeric_limits<double>::quiet_NaN(), {}},  // 0.4: 1.5 is past the badge
        {0.1, {}},
        {0.5, {1}},
        {100, {1}},
    };
    for (const Case& c : durations) {
        SCOPED_TRACE(c.duration);
        EXPECT_EQ(shownTimes(1.5, atOne, c.duration), c.shown);
    }
    // A duration of 100 is held to 3 s: the event at 1 shows up to 4.0 and is gone at 4.01.
    EXPECT_EQ(shownTimes(4.0, atOne, 100), QList<double>{1});
    EXPECT_EQ(shownTimes(4.01, atOne, 100), QList<double>{});
    // The other side of the NaN case: at an age of 0.4 s the badge still shows.
    EXPECT_EQ(shownTimes(1.4, atOne, std::numeric_limits<double>::quiet_NaN()), QList<double>{1});
}

TEST(KeyboardShortcutDisplayFilter, SingleKeysSwitchedOff) {
    struct Case {
        const char* name;
        KeyPressEvent event;
        bool shownWithoutSingleKeys;
    };
    // With single keys off, a press is hidden when it has no modifiers and its characters are one
    // visible character. The e with its combining mark is two code units but one character, so it
    // is hidden; "Return" is longer, and a press without characters is not counted as a single
    // key.
    const Case cases[] = {
        {"plain letter", pressWith(1, 0, QStringLiteral("A")), false},
        {"letter with combining mark", pressWith(1, 0, QString::fromUtf16(u"e\u0301")), false},
        {"named key", pressWith(1, 0, QStringLiteral("Return")), true},
        {"command C", pressWith(1, 1, QStringLiteral("C")), true},
        {"no characters", pressWith(1, 0, std::nullopt), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shownTimes(1.5, {c.event}, 1.2, false).size(), c.shownWithoutSingleKeys ? 1 : 0);
        EXPECT_EQ(shownTimes(1.5, {c.event}, 1.2, true).size(), 1);
    }
}

TEST(KeyboardShortcutDisplayFilter, TakesDurationAndSingleKeysFromTheStyle) {
    const QList<KeyPressEvent> events{pressWith(1, 0, QStringLiteral("A")),
                                      pressWith(1, 1, QStringLiteral("C"))};
    StylePreset style;
    style.shortcutBadgeDuration = 2;
    style.shortcutBadgeShowSingleKeys = false;
    // Both events are 1.5 s old, inside the style's 2 s, so the switch alone decides that the
    // plain A is left out.
    const auto shown = KeyboardShortcutDisplayFilter::activeShortcuts(2.5, events, style);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].characters, QStringLiteral("C"));
    style.shortcutBadgeShowSingleKeys = true;
    EXPECT_EQ(KeyboardShortcutDisplayFilter::activeShortcuts(2.5, events, style).size(), 2);
    // At 3.5 they are 2.5 s old, so both are gone even with single keys on.
    EXPECT_EQ(KeyboardShortcutDisplayFilter::activeShortcuts(3.5, events, style).size(), 0);
}
