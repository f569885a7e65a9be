/*
 * Checks how a colour of four components is repaired, read from and written to JSON, and exchanged
 * with QColor. Reading JSON or a QColor keeps out-of-range components as they are; repair happens
 * in sanitized() and on the way to a drawing colour.
 */
#include "model/CodableColor.h"
#include "model/JsonReader.h"

#include "support/NonFinite.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <cmath>
#include <limits>

using namespace quillorbit;

namespace quillorbit {
// Has to live in the namespace of CodableColor, where GoogleTest finds it by argument-dependent
// lookup when it prints a failed comparison.
inline void PrintTo(const CodableColor& c, std::ostream* os) {
    *os << '(' << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ')';
}
}  // namespace quillorbit

namespace {

// Text that is not a JSON object yields an empty object here, not an error.
QJsonValue parse(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

}  // namespace

TEST(CodableColor, SanitizedRepairsEachComponent) {
    struct Case {
        CodableColor in;
        CodableColor out;
    };
    // Finite values are clamped to 0 to 1. Non-finite ones get a default whatever their sign: 0
    // for r, g and b, 1 for alpha, so -kInf as alpha becomes 1 while -3 becomes 0.
    const Case cases[] = {
        {{0.2, 0.4, 0.6, 0.8}, {0.2, 0.4, 0.6, 0.8}}, {{1.5, -0.2, 0, 2}, {1, 0, 0, 1}},
        {{kNaN, 0.5, 0.5, kNaN}, {0, 0.5, 0.5, 1}},   {{kInf, -kInf, kNaN, -kInf}, {0, 0, 0, 1}},
        {{0.5, 0.5, 0.5, -3}, {0.5, 0.5, 0.5, 0}},    {{0, 1, 0, 1}, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.in));
        EXPECT_EQ(c.in.sanitized(), c.out);
        // Repairing a repaired colour must change nothing.
        EXPECT_EQ(c.out.sanitized(), c.out);
    }
}

TEST(CodableColor, ReadsFourRequiredComponentsWithoutRepair) {
    const CodableColor c =
        CodableColor::fromJson(parse(R"({"r": 1.5, "g": -0.2, "b": 0.25, "a": 2, "x": 9})"));
    EXPECT_EQ(c, (CodableColor{1.5, -0.2, 0.25, 2}));
    EXPECT_EQ(CodableColor::fromJson(c.toJson()), c);
    // QJsonObject keeps its keys sorted, hence a, b, g, r; the unknown "x" is not carried over.
    EXPECT_EQ(c.toJson().keys(), (QStringList{"a", "b", "g", "r"}));
}

TEST(CodableColor, RefusesIncompleteOrMistypedObjects) {
    struct Case {
        const char* json;
        const char* caseName;
    };
    const Case cases[] = {
        {R"({"r": 1, "g": 1, "b": 1})", "keyNotFound"},
        {R"({"r": 1, "g": 1, "b": 1, "a": null})", "valueNotFound"},
        {R"({"r": "1", "g": 1, "b": 1, "a": 1})", "typeMismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            // The second argument says where the colour sits in the document, and the error
            // message has to repeat it.
            CodableColor::fromJson(parse(c.json), QStringLiteral("style.shadowColor"));
            ADD_FAILURE() << "no error";
        } catch (const JsonDecodeError& e) {
            EXPECT_EQ(e.caseName(), c.caseName);
            EXPECT_TRUE(e.userMessage().contains("style.shadowColor"))
                << e.userMessage().toStdString();
        }
    }
    // A bare number is passed directly, since parse() always returns an object.
    EXPECT_THROW(CodableColor::fromJson(QJsonValue(1.0)), JsonDecodeError);
}

TEST(CodableColor, TakesPickedColourComponentsUnchanged) {
    const QColor rgb = QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0.8f);
    EXPECT_EQ(CodableColor::fromQColor(rgb), (CodableColor{0.2f, 0.4f, 0.6f, 0.8f}));

    // An extended-range colour keeps components beyond 0 to 1; the owner repairs them.
    const QColor wide = QColor::fromRgbF(1.25f, -0.5f, 0.5f, 1.0f);
    // Confirms that QColor switched to its extended form, without which the next check would not
    // test out-of-range values.
    ASSERT_EQ(wide.spec(), QColor::ExtendedRgb);
    EXPECT_EQ(CodableColor::fromQColor(wide), (CodableColor{1.25, -0.5, 0.5, 1}));

    // A colour of another model is converted to RGB first.
    const CodableColor fromHsv = CodableColor::fromQColor(QColor::fromHsvF(0, 1, 1, 1));
    // Hue 0 at full saturation and value is pure red.
    EXPECT_EQ(fromHsv, (CodableColor{1, 0, 0, 1}));

    // Drawing colours are repaired first.
    EXPECT_EQ((CodableColor{0.2f, 0.4f, 0.6f, 0.8f}).toQColor(), rgb);
    // Same repair as sanitized(): 1.5 becomes 1, -1 and NaN become 0, and an infinite alpha
    // becomes 1.
    EXPECT_EQ((CodableColor{1.5, -1, kNaN, kInf}).toQColor(), QColor::fromRgbF(1, 0, 0, 1));
}
