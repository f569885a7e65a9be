/*
 * Converts between key codes, key labels and Qt keys with fixed tables. characters() goes from a
 * code to a label, and keyCodeForQtKey() goes from a Qt key or its text to a code. Both use
 * kFallback, read in opposite directions.
 */
#include "recording/KeyFormatter.h"

#include <Qt>

namespace quillorbit {

namespace {

struct CodeText {
    quint16 code;
    const char* text;
};

constexpr CodeText kNamedKeys[] = {
    {36, "Return"}, {48, "Tab"},   {49, "Space"},  {51, "Delete"}, {53, "Esc"},
    {117, "Del"},   {123, "Left"}, {124, "Right"}, {125, "Down"},  {126, "Up"},
};

// The characters of the ANSI keyboard's keys by position.
constexpr CodeText kFallback[] = {
    {0, "A"},   {11, "B"}, {8, "C"},  {2, "D"},  {14, "E"}, {3, "F"},  {5, "G"},  {4, "H"},
    {34, "I"},  {38, "J"}, {40, "K"}, {37, "L"}, {46, "M"}, {45, "N"}, {31, "O"}, {35, "P"},
    {12, "Q"},  {15, "R"}, {1, "S"},  {17, "T"}, {32, "U"}, {9, "V"},  {13, "W"}, {7, "X"},
    {16, "Y"},  {6, "Z"},  {29, "0"}, {18, "1"}, {19, "2"}, {20, "3"}, {21, "4"}, {23, "5"},
    {22, "6"},  {26, "7"}, {28, "8"}, {25, "9"}, {27, "-"}, {24, "="}, {33, "["}, {30, "]"},
    {42, "\\"}, {41, ";"}, {39, "'"}, {43, ","}, {47, "."}, {44, "/"}, {50, "`"},
};

struct QtKeyCode {
    int key;
    quint16 code;
};

// The codes agree with kNamedKeys: Qt's Backspace maps to 51, labelled "Delete", and Qt's Delete
// to 117, labelled "Del".
constexpr QtKeyCode kNamedQtKeys[] = {
    {Qt::Key_Return, 36}, {Qt::Key_Tab, 48},     {Qt::Key_Space, 49}, {Qt::Key_Backspace, 51},
    {Qt::Key_Escape, 53}, {Qt::Key_Delete, 117}, {Qt::Key_Left, 123}, {Qt::Key_Right, 124},
    {Qt::Key_Down, 125},  {Qt::Key_Up, 126},
};

}  // namespace

std::optional<QString> KeyFormatter::characters(quint16 keyCode, const QString& text) {
    // Names win over `text`, so code 36 gives "Return" even when the text is a carriage return.
    for (const CodeText& row : kNamedKeys) {
        if (row.code == keyCode) {
            return QString::fromLatin1(row.text);
        }
    }
    if (!text.isEmpty()) {
        return text.toUpper();
    }
    return fallbackCharacters(keyCode);
}

// Code 0 is a real key ("A"), so a missing row is reported as nullopt, not as 0.
std::optional<QString> KeyFormatter::fallbackCharacters(quint16 keyCode) {
    for (const CodeText& row : kFallback) {
        if (row.code == keyCode) {
            return QString::fromLatin1(row.text);
        }
    }
    return std::nullopt;
}

std::optional<quint16> KeyFormatter::keyCodeForQtKey(int qtKey, const QString& text) {
    for (const QtKeyCode& row : kNamedQtKeys) {
        if (row.key == qtKey) {
            return row.code;
        }
    }
    // The table holds capitals, so "q" is matched as "Q" and gives 12. The whole text must match:
    // an empty text or "!" finds no row.
    const QString upper = text.toUpper();
    for (const CodeText& row : kFallback) {
        if (upper == QLatin1String(row.text)) {
            return row.code;
        }
    }
    return std::nullopt;
}

}  // namespace quillorbit
