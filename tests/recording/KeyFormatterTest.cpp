/*
 * Checks with tables of cases how a key code and its text become a display name, and how a Qt key
 * becomes a key code. A name comes from the named keys first, then from the text in upper case,
 * then from a fallback character for the code, and is absent when none of these applies.
 */
#include "recording/KeyFormatter.h"

#include "support/QtPrinters.h"

#include <Qt>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

TEST(KeyFormatter, Characters) {
    struct Case {
        quint16 keyCode;
        QString text;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        // Named keys win over any text.
        {36, "\r", "Return"},
        {48, "", "Tab"},
        {49, " ", "Space"},
        {51, "", "Delete"},
        {53, "", "Esc"},
        {117, "", "Del"},
        {123, "", "Left"},
        {124, "", "Right"},
        {125, "", "Down"},
        {126, "", "Up"},
        // The key's text in upper case.
        {0, "a", "A"},
        {12, "a", "A"},
        {18, "!", "!"},
        {300, "é", "É"},
        {300, "ß", "SS"},
        // Without text, the ANSI key's character.
        {8, "", "C"},
        {42, "", "\\"},
        {50, "", "`"},
        {29, "", "0"},
        {44, "", "/"},
        // Neither: no press.
        {256 + 67, "", std::nullopt},
        {52, "", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyFormatter::characters(c.keyCode, c.text), c.expected)
            << "key code " << c.keyCode;
    }
}

TEST(KeyFormatter, FallbackTableCoversTheAnsiKeys) {
    // The position in the string is the key code, so code 8 gives C and code 50 the backtick. A
    // question mark stands for a code without a fallback, such as 36, which has a name instead.
    const QString expected = "ASDFHGZXCV?BQWERYT123465=97-80]OU[IP?LJ'K;\\,/NM.??`";
    for (quint16 code = 0; code < 51; ++code) {
        const QChar want = expected.at(code);
        const auto got = KeyFormatter::fallbackCharacters(code);
        if (want == '?') {
            EXPECT_FALSE(got) << "key code " << code;
        } else {
            EXPECT_EQ(got, QString(want)) << "key code " << code;
        }
    }
}

// No native key code is available to this lookup. An exclamation mark is what Shift makes of
// another key, so it has no entry and gives nothing, as F1 does.
TEST(KeyFormatter, KeyCodeForQtKey) {
    struct Case {
        int key;
        QString text;
        std::optional<quint16> expected;
    };
    const Case cases[] = {
        {Qt::Key_Return, "", 36},
        {Qt::Key_Escape, "", 53},
        {Qt::Key_Up, "", 126},
        {Qt::Key_C, "C", 8},
        {Qt::Key_Equal, "=", 24},
        {Qt::Key_F1, "", std::nullopt},
        {Qt::Key_Exclam, "!", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyFormatter::keyCodeForQtKey(c.key, c.text), c.expected) << c.key;
    }
}

}  // namespace
}  // namespace quillorbit
