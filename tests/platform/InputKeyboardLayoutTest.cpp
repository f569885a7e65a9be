/*
 * Tests how KeyboardLayout turns X key codes into position-based key codes, modifier flags and
 * text. Layouts are built from rule, model and layout names, so no X server's keymap is consulted.
 * A layout carries state: press and release of modifier keys change what later presses report, so
 * tests that need a clean start build a new one. A press yields a value for ordinary keys and
 * nothing for modifier keys.
 */
#include "platform/capture/KeyboardLayout.h"

#include "support/QtPrinters.h"

#include "platform/base/Error.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillorbit {
namespace {

// X key codes of the evdev key-code set (Linux input codes plus 8).
constexpr quint32 kEsc = 9, k1 = 10, kBackspace = 22, kTab = 23, kQ = 24, kReturn = 36,
                  kControlL = 37, kA = 38, kShiftL = 50, kC = 54, kAltL = 64, kSpace = 65,
                  kCapsLock = 66, kF1 = 67, kKeypad1 = 87, kUp = 111, kDelete = 119, kSuperL = 133;

KeyboardLayout us() {
    return KeyboardLayout::fromNames("evdev", "pc105", "us");
}

TEST(InputKeyboardLayout, VirtualKeyCodesFollowKeyPositions) {
    const KeyboardLayout layout = us();
    struct Case {
        quint32 xKeycode;
        quint16 expected;
    };
    const Case cases[] = {
        {kA, 0},
        {kQ, 12},
        {kC, 8},
        {k1, 18},
        {kReturn, 36},
        {kTab, 48},
        {kSpace, 49},
        {kBackspace, 51},
        {kEsc, 53},
        {kDelete, 117},
        {kUp, 126},
        {113, 123},
        {114, 124},
        {116, 125},
        {49, 50},  // grave
        {51, 42},
        {20, 27},
        {21, 24},
        {61, 44},
        // Keys without a code of their own keep their X key code above the base.
        {kF1, 256 + kF1},
        {kKeypad1, 256 + kKeypad1},
        {300, 256 + (300 & 0xFF)},
    };
    // Only the low byte of an unmapped key code is kept above the base: 300 & 0xFF is 44, so its
    // code is 256 + 44 = 300, while F1 gives 256 + 67 = 323.
    for (const Case& c : cases) {
        EXPECT_EQ(layout.virtualKeyCode(c.xKeycode), c.expected) << "X key code " << c.xKeycode;
    }
}

TEST(InputKeyboardLayout, CodesArePositionalOnOtherLayouts) {
    // On AZERTY the key in the Q position types "a"; its code stays the Q position's.
    KeyboardLayout fr = KeyboardLayout::fromNames("evdev", "pc105", "fr");
    const auto press = fr.press(kQ);
    ASSERT_TRUE(press);
    // 12 is also what the US layout gives for this key, so the code does not follow the letter
    // typed.
    EXPECT_EQ(press->keyCode, 12);
    EXPECT_EQ(press->text, "a");
}

TEST(InputKeyboardLayout, ModifiersComeFromEarlierPressesAndReleases) {
    KeyboardLayout layout = us();
    struct Step {
        quint32 key;
        bool down;
    };
    struct Case {
        const char* name;
        std::vector<Step> before;
        quint32 key;
        quint32 modifiers;
        QString text;
    };
    const Case cases[] = {
        {"plain", {}, kA, 0, "a"},
        {"control: text without Control applied",
         {{kControlL, true}},
         kC,
         InputModifier::control,
         "c"},
        {"shift applies to the text", {{kShiftL, true}}, k1, InputModifier::shift, "!"},
        {"super is command", {{kSuperL, true}}, kA, InputModifier::command, "a"},
        {"alt is option", {{kAltL, true}}, kA, InputModifier::option, "a"},
        {"released modifiers are gone", {{kControlL, true}, {kControlL, false}}, kA, 0, "a"},
        {"caps lock changes the text, not the modifiers",
         {{kCapsLock, true}, {kCapsLock, false}},
         kA,
         0,
         "A"},
        {"return has no printable text", {}, kReturn, 0, ""},
        {"escape has no printable text", {}, kEsc, 0, ""},
        {"F1 has no text", {}, kF1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own layout, because held modifiers and a locked Caps Lock would
        // otherwise carry over into the next one.
        KeyboardLayout fresh = us();
        for (const Step& s : c.before) {
            if (s.down) {
                // The result is ignored here, since these keys are pressed only for their effect
                // on the state.
                fresh.press(s.key);
            } else {
                fresh.release(s.key);
            }
        }
        const auto press = fresh.press(c.key);
        ASSERT_TRUE(press);
        EXPECT_EQ(press->modifiers, c.modifiers);
        EXPECT_EQ(press->text, c.text);
        // No key is ever pressed on the outer layout, so this also shows that held modifiers leave
        // the key code alone.
        EXPECT_EQ(press->keyCode, layout.virtualKeyCode(c.key));
    }
}

TEST(InputKeyboardLayout, ModifierKeysAloneAreNoPresses) {
    KeyboardLayout layout = us();
    for (quint32 key : {kControlL, kShiftL, kAltL, kSuperL, kCapsLock, 77u /* Num Lock */,
                        108u /* right Alt */}) {
        EXPECT_FALSE(layout.press(key)) << "X key code " << key;
        // Releasing each key before the next keeps held modifiers from piling up. Caps Lock stays
        // locked after its release, so the zero below also shows that this lock is not counted as
        // a modifier.
        layout.release(key);
    }
    EXPECT_EQ(layout.modifiers(), 0u);
}

TEST(InputKeyboardLayout, UnknownLayoutIsAnError) {
    EXPECT_THROW((void)KeyboardLayout::fromNames("evdev", "pc105", "no-such-layout"), Error);
}

}  // namespace
}  // namespace quillorbit
