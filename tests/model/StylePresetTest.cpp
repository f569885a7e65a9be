/*
 * Tests how a style preset is decoded from JSON, repaired and written back. Absent keys take
 * defaults and numbers outside their range are clamped, while wrong types and unknown case names
 * raise an error that names the path. The repair is reached in two ways: through fromJson(), which
 * applies it while decoding, and through sanitizeForUse() or sanitized() on a preset filled in
 * memory. Many checks compare whole presets or whole JSON objects, so a side effect on an
 * unrelated field shows up as well.
 */
#include "model/StylePreset.h"

#include "StylePresetPrinter.h"
#include "support/NonFinite.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <functional>
#include <limits>

using namespace quillorbit;

namespace {

// Parses the JSON literal of a test case. A typo in the literal is reported here with its text;
// otherwise it would yield an empty object, which decodes to the defaults without an error.
QJsonObject checkedObject(const char* text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.object();
}

// Takes the object by value, so the caller's object keeps the key.
QJsonObject withoutKey(QJsonObject o, const QString& key) {
    o.remove(key);
    return o;
}

// The colours that must replace a gradient list with fewer than two entries, the dark one first.
const CodableColor kFallbackDark{0.07, 0.08, 0.095, 1};
const CodableColor kFallbackLight{0.23, 0.25, 0.31, 1};

}  // namespace

TEST(StylePreset, DefaultsAreStableUnderRepairAndEmptyJson) {
    const StylePreset& d = StylePreset::defaults();
    EXPECT_EQ(d, StylePreset());
    // The defaults have to lie inside every range already, or the repair would alter a fresh
    // preset.
    EXPECT_EQ(d.sanitized(), d);
    EXPECT_EQ(StylePreset::fromJson(QJsonObject()), d);
    // An explicit null counts as an absent key, for a number and for an enumeration alike.
    EXPECT_EQ(StylePreset::fromJson(
                  QJsonObject{{"padding", QJsonValue::Null}, {"webcamShape", QJsonValue::Null}}),
              d);

    // A sample of the defaults, as written (floats as their shortest decimal).
    const QJsonObject o = d.toJson();
    EXPECT_EQ(o.size(), 75);  // the four URLs are absent
    EXPECT_EQ(o.value("backgroundType"), "solid");
    EXPECT_EQ(o.value("cursorStyle"), "default");
    EXPECT_EQ(o.value("webcamShape"), "roundedRect");
    EXPECT_EQ(o.value("shortcutBadgeStyle"), "pillDark");
    EXPECT_EQ(o.value("watermarkPosition"), "topRight");
    EXPECT_EQ(o.value("padding"), 80);
    EXPECT_EQ(o.value("autoZoomScale"), 1.45);
    EXPECT_EQ(o.value("clickSoundVolume"), 0.38);
    EXPECT_EQ(o.value("webcamBrightness"), 0.035);
    EXPECT_EQ(o.value("micNoiseGateThreshold"), -45);
    EXPECT_EQ(o.value("backgroundColor"),
              (QJsonObject{{"r", 0.11}, {"g", 0.11}, {"b", 0.12}, {"a", 1}}));
    // An empty list and an empty text are still written as keys, unlike an unset URL.
    EXPECT_EQ(o.value("backgroundGradientColors"), QJsonArray());
    EXPECT_EQ(o.value("watermarkText"), "");
    EXPECT_EQ(o.value("loopCursorPosition"), false);
}

// Out-of-range numbers in the JSON are clamped; every other field keeps its default.
TEST(StylePreset, DecodingClampsNumbersIntoTheirRanges) {
    struct Case {
        const char* key;
        double in;
        double out;
    };
    // Angles are clamped, not wrapped: -30 gives 0 rather than 330, and 400 gives 360 rather than
    // 40. The webcam width has a gap in its range: zero or less gives 0, but a positive width is
    // raised to at least 96, so -5 becomes 0 and 50 becomes 96. The height has the same lower step
    // (0.5 becomes 96), but its upper bound is 320 instead of 420.
    const Case cases[] = {
        {"padding", 500, 180},
        {"padding", -10, 0},
        {"padding", 42.5, 42.5},
        {"backgroundGradientAngle", -30, 0},
        {"backgroundGradientAngle", 400, 360},
        {"shadowOffsetX", -51, -50},
        {"cursorScale", 0.1, 0.5},
        {"autoZoomScale", 9, 2.4},
        {"webcamWidth", -5, 0},
        {"webcamWidth", 50, 96},
        {"webcamWidth", 1000, 420},
        {"webcamWidth", 0, 0},
        {"webcamWidth", 300, 300},
        {"webcamHeight", 1000, 320},
        {"webcamHeight", 0.5, 96},
        {"webcamOffsetY", -1000, -360},
        {"watermarkScale", 0, 0.7},
        // 32-bit fields: clamped to the float nearest the bound, written as its shortest decimal.
        {"micNoiseGateThreshold", -80, -65},
        {"micNoiseGateThreshold", 0, -25},
        {"shadowOpacity", 2, 1},
        {"webcamBrightness", -1, -0.08},
        {"webcamSaturation", 3, 1.35},
        {"webcamShadowOpacity", 0.9, 0.8},
        {"shortcutBadgeBackgroundOpacity", 0, 0.15},
        {"watermarkOpacity", 0.1, 0.12},
        {"motionBlurStrength", 13, 12},
    };
    const QJsonObject defaults = StylePreset::defaults().toJson();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.in));
        // Encoding the result again lets one table check double and 32-bit fields by key. The
        // exact comparison works for the latter because -0.08f is written as -0.08, not as the
        // longer decimal of the widened float.
        const QJsonObject o = StylePreset::fromJson(QJsonObject{{c.key, c.in}}).toJson();
        EXPECT_EQ(o.value(c.key).toDouble(), c.out);
        EXPECT_EQ(withoutKey(o, c.key), withoutKey(defaults, c.key));
    }
}

// Non-finite numbers can only arise in memory; the repair gives the default, never a bound.
TEST(StylePreset, RepairReplacesNonFiniteNumbersByDefaults) {
    struct Case {
        const char* what;
        std::function<void(StylePreset&)> set;
    };
    // An infinity is not treated as a very large number: padding at +kInf goes back to the default
    // 80, while the finite 500 in the decoding test is clamped to 180.
    const Case cases[] = {
        {"padding +kInf", [](StylePreset& s) { s.padding = kInf; }},
        {"shadowOffsetY -kInf", [](StylePreset& s) { s.shadowOffsetY = -kInf; }},
        {"webcamSize NaN", [](StylePreset& s) { s.webcamSize = kNaN; }},
        {"shadowOpacity NaN",
         [](StylePreset& s) { s.shadowOpacity = std::numeric_limits<float>::quiet_NaN(); }},
        {"micNoiseGateThreshold -kInf",
         [](StylePreset& s) { s.micNoiseGateThreshold = -std::numeric_limits<float>::infinity(); }},
        {"webcamWidth NaN", [](StylePreset& s) { s.webcamWidth = kNaN; }},
        {"webcamHeight +kInf", [](StylePreset& s) { s.webcamHeight = kInf; }},
        {"shadowColor NaN",
         [](StylePreset& s) {
             // A colour is repaired channel by channel rather than replaced as a whole. The NaN
             // red becomes 0 and the NaN alpha 1, giving {0, 0, 0, 1}, so this case also relies on
             // the default shadow colour being opaque black.
             s.shadowColor = {kNaN, 0, 0, kNaN};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StylePreset s;
        c.set(s);
        s.sanitizeForUse();
        EXPECT_EQ(s, StylePreset::defaults());
    }
}

TEST(StylePreset, RepairFixesEveryColourAndKeepsUnrangedFields) {
    StylePreset s;
    s.backgroundColor = {1.5, -1, 0.5, 7};
    s.shadowColor = {kNaN, 2, 0, -1};
    s.webcamBorderColor = {-kInf, 0.5, 0.5, kInf};
    s.shortcutBadgeBackgroundColor = {0.5, 0.5, 0.5, kNaN};
    s.shortcutBadgeTextColor = {2, 2, 2, 2};
    // The preset sets no length limit on this text, unlike the texts of SharePageSettings, so all
    // 10000 letters must come through.
    s.watermarkText = QString(10000, QChar('w'));
    s.backgroundImageURL = QUrl::fromLocalFile("/tmp/bg.png");
    s.shadowEnabled = false;
    s.cursorStyle = CursorMovementStyle::slow;
    s.loopCursorPosition = true;

    // Copied before the repair, so the comparison also proves that the text, the URL, the flags
    // and the enumeration set above are left alone.
    StylePreset expected = s;
    expected.backgroundColor = {1, 0, 0.5, 1};
    // The finite alpha of -1 is clamped to 0, but the NaN alpha two lines further down becomes 1,
    // so a non-finite alpha leaves the colour opaque instead of invisible.
    expected.shadowColor = {0, 1, 0, 0};
    expected.webcamBorderColor = {0, 0.5, 0.5, 1};
    expected.shortcutBadgeBackgroundColor = {0.5, 0.5, 0.5, 1};
    expected.shortcutBadgeTextColor = {1, 1, 1, 1};
    s.sanitizeForUse();
    EXPECT_EQ(s, expected);
    // A second repair must change nothing, so running it again on a repaired preset does no harm.
    EXPECT_EQ(s.sanitized(), s);
}

TEST(StylePreset, GradientListRepair) {
    const CodableColor red{1, 0, 0, 1};
    const CodableColor wild{1.5, -0.2, 0.5, 2};
    struct Case {
        const char* what;
        BackgroundType type;
        QList<CodableColor> in;
        QList<CodableColor> out;
    };
    // The minimum of two colours applies to the gradient type; solid and image presets keep
    // shorter lists. A single colour is not completed but dropped, so {red} turns into the two
    // fallbacks. Longer lists keep their first four entries, and the kept ones are clamped: {1.5,
    // -0.2, 0.5, 2} becomes {1, 0, 0.5, 1}.
    const Case cases[] = {
        {"gradient, none", BackgroundType::gradient, {}, {kFallbackDark, kFallbackLight}},
        {"gradient, one dropped", BackgroundType::gradient, {red}, {kFallbackDark, kFallbackLight}},
        {"gradient, two kept", BackgroundType::gradient, {red, wild}, {red, {1, 0, 0.5, 1}}},
        {"gradient, six cut to four",
         BackgroundType::gradient,
         {red, red, red, wild, red, red},
         {red, red, red, {1, 0, 0.5, 1}}},
        {"solid, one kept", BackgroundType::solid, {red}, {red}},
        {"image, none kept", BackgroundType::image, {}, {}},
        {"solid, five cut to four",
         BackgroundType::solid,
         {wild, red, red, red, red},
         {{1, 0, 0.5, 1}, red, red, red}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StylePreset s;
        s.backgroundType = c.type;
        s.backgroundGradientColors = c.in;
        EXPECT_EQ(s.sanitized().backgroundGradientColors, c.out);

        // The decoder applies the same repair.
        QJsonObject o = s.toJson();
        EXPECT_EQ(StylePreset::fromJson(o).backgroundGradientColors, c.out);
    }
}

TEST(StylePreset, DecodingFailsOnWrongTypesUnknownCasesAndBadValues) {
    struct Case {
        const char* json;
        const char* caseName;
        const char* path;
    };
    // Defaults stand in for absent keys of the preset, not for parts of a value that is present: a
    // colour without alpha fails, and the path leads down to the channel. A bad list entry is
    // named by its index, here [1] for the second one. A finite opacity of 2 would be clamped, but
    // 1e300 does not fit a 32-bit float and fails instead.
    const Case cases[] = {
        {R"({"padding": "80"})", "typeMismatch", "style.padding"},
        {R"({"backgroundType": 3})", "typeMismatch", "style.backgroundType"},
        {R"({"webcamShape": "hexagon"})", "dataCorrupted", "style.webcamShape"},
        {R"({"cursorStyle": "Default"})", "dataCorrupted", "style.cursorStyle"},
        {R"({"shadowEnabled": 1})", "typeMismatch", "style.shadowEnabled"},
        {R"({"watermarkText": 5})", "typeMismatch", "style.watermarkText"},
        {R"({"backgroundImageURL": ""})", "dataCorrupted", "style.backgroundImageURL"},
        {R"({"shadowColor": {"r": 0, "g": 0, "b": 0}})", "keyNotFound", "style.shadowColor.a"},
        {R"({"backgroundGradientColors": {"r": 0}})", "typeMismatch",
         "style.backgroundGradientColors"},
        {R"({"backgroundGradientColors": [{"r": 0, "g": 0, "b": 0, "a": 1}, 4]})", "typeMismatch",
         "style.backgroundGradientColors[1]"},
        {R"({"shadowOpacity": 1e300})", "dataCorrupted", "style.shadowOpacity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            // The second argument is the path prefix, which is why the expected paths start with
            // "style".
            StylePreset::fromJson(checkedObject(c.json), QStringLiteral("style"));
            // Reached only when decoding succeeds; without it, a case that wrongly decodes would
            // pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const JsonDecodeError& e) {
            EXPECT_EQ(e.caseName(), c.caseName);
            EXPECT_TRUE(e.userMessage().contains(QString::fromLatin1(c.path)))
                << e.userMessage().toStdString();
        }
    }
    // A top-level value that is not an object is an error, even though an empty object gives the
    // defaults.
    EXPECT_THROW(StylePreset::fromJson(QJsonArray()), JsonDecodeError);
}

TEST(StylePreset, RoundTripsEveryFieldAndOmitsAbsentUrls) {
    // The numbers chosen below lie inside their ranges, because decoding repairs what it reads and
    // an outlier would not come back equal. For example, webcamWidth 204 is between 96 and 420,
    // and micNoiseGateThreshold -52.5 is between -65 and -25.
    StylePreset s;
    s.backgroundType = BackgroundType::gradient;
    s.backgroundGradientColors = {{0.1, 0.2, 0.3, 1}, {0.4, 0.5, 0.6, 0.7}, {1, 1, 1, 1}};
    s.backgroundGradientAngle = 138;
    s.backgroundImageURL = QUrl::fromLocalFile("/home/me/Pictures/bg one.png");
    s.padding = 62.25;
    s.shadowOpacity = 0.3f;
    s.cursorStyle = CursorMovementStyle::rapid;
    s.clickSoundStyle = ClickSoundStyle::typewriter;
    s.backgroundMusicURL = QUrl::fromLocalFile("/music/a.m4a");
    s.keyboardSoundStyle = KeyboardSoundStyle::mechanical;
    s.keyboardSoundFileURL = QUrl::fromLocalFile("/sounds/k.wav");
    s.webcamPosition = WebcamPosition::topLeft;
    s.webcamShape = WebcamShape::circle;
    s.webcamWidth = 204;
    s.webcamBrightness = -0.05f;
    s.shortcutBadgePosition = ShortcutPosition::topCenter;
    s.shortcutBadgeStyle = ShortcutBadgeStyle::minimal;
    s.subtitlePosition = SubtitlePosition::middleCenter;
    // The outer blanks and the emoji with its skin tone must survive, so this text may not be
    // trimmed or cut.
    s.watermarkText = QStringLiteral("  Ünïcode 👋🏽 text ");
    s.watermarkPosition = WatermarkPosition::bottomLeft;
    s.micNoiseGateThreshold = -52.5f;

    const QJsonObject o = s.toJson();
    // The 75 keys of the defaults plus the three URLs set above; clickSoundFileURL stays unset.
    EXPECT_EQ(o.size(), 78);
    EXPECT_FALSE(o.contains("clickSoundFileURL"));
    EXPECT_EQ(o.value("shadowOpacity"), 0.3);  // not 0.30000001192092896
    // The URL is written in its encoded form, with %20 for the space, and has to decode to the
    // same file URL.
    EXPECT_EQ(o.value("backgroundImageURL"), "file:///home/me/Pictures/bg%20one.png");
    EXPECT_EQ(StylePreset::fromJson(o), s);
    // Through text too.
    const QByteArray text = QJsonDocument(o).toJson();
    EXPECT_EQ(StylePreset::fromJson(QJsonDocument::fromJson(text).object()), s);
    EXPECT_EQ(StylePreset::fromJson(o).clickSoundFileURL, std::nullopt);
}

TEST(StyleEnums, CaseNamesConvertBothWays) {
    // The enumerator carries an underscore because "default" is a C++ keyword; the name used in
    // JSON has none.
    EXPECT_EQ(caseName(CursorMovementStyle::default_), "default");
    EXPECT_EQ(caseFromName<CursorMovementStyle>(u"default"), CursorMovementStyle::default_);
    EXPECT_EQ(caseName(ShortcutBadgeStyle::roundedRect), "roundedRect");
    EXPECT_EQ(caseFromName<WebcamShape>(u"roundedRect"), WebcamShape::roundedRect);
    // Names match exactly, including letter case, and an unknown or empty name gives nullopt
    // rather than some fallback case.
    EXPECT_EQ(caseFromName<BackgroundType>(u"Solid"), std::nullopt);
    EXPECT_EQ(caseFromName<ClickSoundStyle>(u""), std::nullopt);
    EXPECT_EQ(std::size(kClickSoundStyleNames), 6u);
    // Pins the order of the name table: index 3 has to stay bottomRight.
    EXPECT_EQ(kWatermarkPositionNames[3].value, WatermarkPosition::bottomRight);
}
