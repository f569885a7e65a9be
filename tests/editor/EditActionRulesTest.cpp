/*
 * Pins down the pure rules for edit actions: the texts that describe them, the limits on speed
 * factors, which speed ranges a new one replaces, the rate in force at a given time, and the
 * typing bursts found in key presses. Two helpers build presses and actions from plain numbers, so
 * the rules run without an editor or a project. The tests share no state, and most of them walk a
 * table of inputs with expected results.
 */
#include "editor/EditActionRules.h"

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

using Type = EditAction::EditType;

// Passing std::nullopt makes a press without characters, while QString() makes one whose text is
// present but empty; the burst rules treat the two differently.
KeyPressEvent typed(double t, std::optional<QString> characters = QStringLiteral("a")) {
    KeyPressEvent e;
    e.timestamp = t;
    e.characters = std::move(characters);
    return e;
}

// createdSecond sets the creation order of actions; those that leave it at 0 share one creation
// time.
EditAction action(Type type, double start, double end, std::optional<double> value = {},
                  int createdSecond = 0) {
    EditAction a;
    a.id = QUuid::createUuid();
    a.type = type;
    a.startTime = start;
    a.endTime = end;
    a.value = value;
    a.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0, createdSecond), Qt::UTC);
    return a;
}

TEST(EditActionRulesTest, Labels) {
    // Seconds are cut off, not rounded (12.9 gives 0:12), and minutes run on past an hour: 3725 =
    // 62 * 60 + 5 gives 62:05.
    EXPECT_EQ(EditActionRules::cutDescription(5.4, 12.9), "Cut 0:05 to 0:12");
    EXPECT_EQ(EditActionRules::hideCursorDescription(61, 3725), "Hide cursor 1:01 to 62:05");
    EXPECT_EQ(EditActionRules::speedDescription(1.5), "Speed 1.50x");
    EXPECT_EQ(EditActionRules::speedDescription(4), "Speed 4.00x");
    EXPECT_EQ(EditActionRules::typingDescription(3), "Typing 3.0x");
    EXPECT_EQ(EditActionRules::retimedDescription(Type::speedChange, 2, 6), "Speed 0:02 to 0:06");
    EXPECT_EQ(EditActionRules::retimedDescription(Type::cut, 0.2, 9.99), "Cut 0:00 to 0:09");
    EXPECT_EQ(EditActionRules::retimedDescription(Type::hideCursor, 1, 2),
              "Hide cursor 0:01 to 0:02");
}

TEST(EditActionRulesTest, FactorLimits) {
    const struct {
        // NaN comes out as the upper limit of each factor, 4 and 6, so it never reaches a
        // description or a rate.
        double in, speed, typing;
    } cases[] = {
        {10, 4, 6}, {0.1, 0.5, 1.1}, {1, 1, 1.1}, {3, 3, 3}, {std::nan(""), 4, 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EditActionRules::clampedSpeed(c.in), c.speed) << c.in;
        EXPECT_EQ(EditActionRules::clampedTypingSpeed(c.in), c.typing) << c.in;
    }
    EXPECT_EQ(EditActionRules::typingDescription(EditActionRules::clampedTypingSpeed(10)),
              "Typing 6.0x");
    EXPECT_EQ(EditActionRules::typingDescription(EditActionRules::clampedTypingSpeed(1)),
              "Typing 1.1x");
}

TEST(EditActionRulesTest, NewSpeedRangeReplacesOverlappingSpeedRangesOnly) {
    QList<EditAction> actions = {action(Type::speedChange, 5, 8, 2),
                                 action(Type::speedChange, 6, 9, 2), action(Type::cut, 3, 4),
                                 action(Type::speedChange, 0, 2, 2),
                                 action(Type::hideCursor, 2, 6)};
    // The ids are taken first because the removal edits the list in place: the action at index 1
    // ends up at index 0.
    const QUuid touchingAfter = actions[1].id;
    const QUuid cut = actions[2].id;
    const QUuid touchingBefore = actions[3].id;
    const QUuid hidden = actions[4].id;
    // Of the speed ranges, 5 to 8 overlaps 2 to 6 and goes; 6 to 9 and 0 to 2 merely share an
    // endpoint and stay.
    EditActionRules::removeOverlappingSpeedChanges(actions, 2, 6);
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0].id, touchingAfter);
    EXPECT_EQ(actions[1].id, cut);
    EXPECT_EQ(actions[2].id, touchingBefore);
    EXPECT_EQ(actions[3].id, hidden);
}

TEST(EditActionRulesTest, SpeedInForce) {
    const QList<EditAction> actions = {
        action(Type::speedChange, 2, 6, 2, 1), action(Type::speedChange, 4, 8, 0.5, 2),
        action(Type::speedChange, 10, 12, 10, 3), action(Type::speedChange, 14, 16, {}, 4),
        action(Type::cut, 20, 22)};
    const struct {
        double time, rate;
    } cases[] = {{1, 1}, {2, 2}, {5, 0.5}, {8, 0.5}, {11, 4}, {15, 1}, {21, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(EditActionRules::speedMultiplier(actions, c.time), c.rate) << c.time;
    }
}

TEST(EditActionRulesTest, TypingBursts) {
    // A burst needs three presses with gaps of at most one second, and its range runs from 0.25 s
    // before the first to 0.55 s after the last, held within 0 and the duration: 1.0 to 1.4 gives
    // 0.75 to 1.95. An empty text still counts as a press, so the one at 1.5 moves the end to
    // 2.05.
    const struct {
        const char* name;
        QList<KeyPressEvent> events;
        double duration;
        QList<TimeRange> expected;
    } cases[] = {
        {"one burst", {typed(1.0), typed(1.2), typed(1.4)}, 10, {{0.75, 1.95}}},
        {"gaps of exactly one second", {typed(1.0), typed(2.0), typed(3.0)}, 10, {{0.75, 3.55}}},
        {"gaps over one second", {typed(1.0), typed(2.1), typed(3.2)}, 10, {}},
        {"two presses", {typed(1.0), typed(1.2)}, 10, {}},
        {"starts at 0", {typed(0.1), typed(0.2), typed(0.3)}, 10, {{0, 0.85}}},
        {"unsorted, ends at the duration", {typed(9.9), typed(9.7), typed(9.8)}, 10, {{9.45, 10}}},
        {"presses without characters do not count",
         {typed(1.0), typed(1.2, std::nullopt), typed(1.4), typed(1.5, QString())},
         10,
         {{0.75, 2.05}}},
        {"too short once cut at the end", {typed(0.2), typed(0.2), typed(0.2)}, 0.2, {}},
        {"two bursts",
         {typed(1), typed(1.5), typed(2), typed(5), typed(5.5), typed(6)},
         10,
         {{0.75, 2.55}, {4.75, 6.55}}},
    };
    for (const auto& c : cases) {
        const QList<TimeRange> got = EditActionRules::typingRanges(c.events, c.duration);
        // Stops the test on a differing count, since the loop below indexes both lists.
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].start, c.expected[i].start, 1e-9) << c.name;
            EXPECT_NEAR(got[i].end, c.expected[i].end, 1e-9) << c.name;
        }
    }
}

}  // namespace
}  // namespace quillorbit
