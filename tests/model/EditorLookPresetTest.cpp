/*
 * Applies each editor look to styles and whole projects and checks both what it writes and what it
 * leaves alone. applyLook has one form for a style and one for a project, and the project form
 * also sets the flags for shortcuts, subtitles and webcam. Most tests take a snapshot, apply a
 * look and compare, starting from a sample style set away from the defaults so that an unwanted
 * write shows. Where fields are checked by name, the style is turned into JSON and its keys are
 * compared.
 */
#include "model/EditorLookPreset.h"
#include "model/RecordingProject.h"

#include "StylePresetPrinter.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace quillorbit;

namespace {

// A project whose style differs from the defaults in fields no look writes, and in some a
// look writes only for certain looks.
RecordingProject sampleProject() {
    RecordingProject p;
    // A new random id on each call, so two samples are never equal as whole projects; compare
    // their styles or single fields.
    p.id = QUuid::createUuid();
    StylePreset& s = p.style;
    s.backgroundImageURL = QUrl::fromLocalFile("/pics/bg.png");
    s.backgroundColor = {0.5, 0.4, 0.3, 1};
    // Three colours, while a gradient look writes two, so a replaced list can be told from the
    // original.
    s.backgroundGradientColors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    s.backgroundGradientAngle = 10;
    s.margin = 12;
    s.shadowOffsetX = -7;
    s.shadowColor = {0.2, 0.1, 0.1, 0.5};
    s.cursorStyle = CursorMovementStyle::quick;
    s.loopCursorPosition = true;
    s.clickSoundStyle = ClickSoundStyle::custom;
    s.clickSoundFileURL = QUrl::fromLocalFile("/snd/click.wav");
    s.backgroundMusicURL = QUrl::fromLocalFile("/snd/music.m4a");
    s.backgroundMusicVolume = 0.6f;
    s.backgroundMusicLoop = false;
    s.backgroundMusicFadeIn = 2;
    s.backgroundMusicFadeOut = 3;
    s.backgroundMusicDuckingEnabled = true;
    s.backgroundMusicDuckingVolume = 0.1f;
    s.sourceAudioVolume = 0.5f;
    s.micAudioVolume = 0.7f;
    s.micNoiseReductionEnabled = false;
    s.micNoiseGateThreshold = -30;
    s.webcamPosition = WebcamPosition::topLeft;
    s.webcamShape = WebcamShape::square;
    s.webcamSize = 300;
    s.webcamWidth = 400;
    s.webcamHeight = 300;
    s.webcamCornerRadius = 5;
    s.webcamZoomScale = 1.1;
    s.webcamMirror = true;
    s.webcamOffsetX = 30;
    s.webcamOffsetY = -40;
    s.showKeyboardShortcuts = false;
    s.shortcutBadgePosition = ShortcutPosition::topCenter;
    s.shortcutBadgeStyle = ShortcutBadgeStyle::minimal;
    s.shortcutBadgeFontSize = 30;
    s.shortcutBadgeUseCustomColors = true;
    s.shortcutBadgeBackgroundColor = {0.3, 0.3, 0.3, 1};
    s.shortcutBadgeTextColor = {0.9, 0.9, 0, 1};
    s.keyboardSoundStyle = KeyboardSoundStyle::custom;
    s.keyboardSoundFileURL = QUrl::fromLocalFile("/snd/key.wav");
    s.subtitlePosition = SubtitlePosition::topCenter;
    s.subtitleFontSize = 40;
    s.watermarkEnabled = true;
    s.watermarkText = QStringLiteral("© me");
    s.watermarkPosition = WatermarkPosition::bottomLeft;
    s.watermarkOpacity = 0.9f;
    s.watermarkScale = 2;
    return p;
}

// The style fields no look ever writes.
const char* const kNeverWritten[] = {
    "backgroundImageURL",
    "margin",
    "shadowOffsetX",
    "shadowColor",
    "clickSoundFileURL",
    "backgroundMusicURL",
    "backgroundMusicVolume",
    "backgroundMusicLoop",
    "backgroundMusicFadeIn",
    "backgroundMusicFadeOut",
    "backgroundMusicDuckingEnabled",
    "backgroundMusicDuckingVolume",
    "sourceAudioVolume",
    "micAudioVolume",
    "micNoiseReductionEnabled",
    "micNoiseGateThreshold",
    "webcamMirror",
    "webcamOffsetX",
    "webcamOffsetY",
    "shortcutBadgeUseCustomColors",
    "shortcutBadgeBackgroundColor",
    "shortcutBadgeTextColor",
    "keyboardSoundFileURL",
    "watermarkEnabled",
    "watermarkText",
    "watermarkPosition",
    "watermarkOpacity",
    "watermarkScale",
};

}  // namespace

TEST(EditorLookPreset, EachLookIsIdempotentInRangeAndKeepsUnrelatedFields) {
    // Walks the table of looks, so a new look has to meet these rules as soon as it is listed.
    for (const auto& row : kEditorLookPresetNames) {
        SCOPED_TRACE(row.name);
        // The list holds copies of both styles, so it does not matter that the sample project is a
        // temporary. Two starting points are used because a write that happens to match the
        // defaults shows only on the sample.
        for (const StylePreset& start : {StylePreset::defaults(), sampleProject().style}) {
            StylePreset once = start;
            applyLook(row.value, once);
            StylePreset twice = once;
            applyLook(row.value, twice);
            // Applying a look again must change nothing, which rules out steps that build on the
            // previous value, such as scaling a size.
            EXPECT_EQ(twice, once);
            // If sanitized() altered a freshly applied look, one of its values would be out of
            // range and the style would shift the next time it was cleaned up.
            EXPECT_EQ(once.sanitized(), once);

            const QJsonObject before = start.toJson();
            const QJsonObject after = once.toJson();
            // The names must match the keys of toJson exactly. An unknown key gives an undefined
            // value on both sides, and those compare equal, so a misspelt name would test nothing.
            for (const char* key : kNeverWritten) {
                EXPECT_EQ(after.value(key), before.value(key)) << key;
            }
        }
        // Both file URLs are set so that the flags depending on captions and webcam are exercised
        // as well.
        RecordingProject p = sampleProject();
        p.captionsFileURL = QUrl::fromLocalFile("/rec/captions.json");
        p.webcamFileURL = QUrl::fromLocalFile("/rec/webcam.mov");
        applyLook(row.value, p);
        RecordingProject again = p;
        applyLook(row.value, again);
        // Only what the look may touch is compared, field by field: the style and the three flags.
        EXPECT_EQ(again.style, p.style);
        EXPECT_EQ(again.showKeyboardShortcuts, p.showKeyboardShortcuts);
        EXPECT_EQ(again.subtitlesEnabled, p.subtitlesEnabled);
        EXPECT_EQ(again.webcamEnabled, p.webcamEnabled);
    }
}

TEST(EditorLookPreset, ValuesPerLook) {
    struct Row {
        EditorLookPreset look;
        const char* type;
        double padding, cornerRadius, cursorScale, autoZoomScale, webcamZoomScale;
        double shadowOpacity;  // float field, as written
        // The first gradient colour for a gradient look, or the background colour for a solid one;
        // the type column decides which.
        CodableColor first;
    };
    using L = EditorLookPreset;
    // The numbers follow the order of the fields above. For studio that means padding 76, corner
    // radius 20, cursor scale 1.52, auto zoom 1.52, webcam zoom 0.62 and shadow opacity 0.32. The
    // 0.9 for minimal equals the default the style starts with, as that look does not set the
    // webcam zoom.
    const Row rows[] = {
        {L::studio, "gradient", 76, 20, 1.52, 1.52, 0.62, 0.32, {0.07, 0.08, 0.095, 1}},
        {L::productDemo, "gradient", 74, 18, 1.3, 1.34, 0.68, 0.28, {0.05, 0.07, 0.09, 1}},
        {L::creator, "gradient", 82, 24, 1.22, 1.28, 0.62, 0.28, {0.1, 0.1, 0.12, 1}},
        {L::course, "solid", 62, 14, 1.45, 1.32, 0.58, 0.28, {0.08, 0.085, 0.095, 1}},
        {L::minimal, "solid", 0, 0, 1.12, 1.2, 0.9, 0.28, {0.02, 0.02, 0.025, 1}},
        {L::social, "gradient", 48, 26, 1.5, 1.48, 0.55, 0.28, {0.06, 0.08, 0.16, 1}},
        {L::crispLight, "gradient", 68, 18, 1.34, 1.36, 0.64, 0.24, {0.93, 0.96, 0.98, 1}},
        {L::graphite, "gradient", 78, 20, 1.32, 1.38, 0.62, 0.34, {0.1, 0.105, 0.11, 1}},
        {L::oceanGlass, "gradient", 64, 22, 1.4, 1.42, 0.58, 0.3, {0.04, 0.18, 0.22, 1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(caseName(r.look).toStdString());
        StylePreset s;  // defaults: webcamZoomScale 0.9, solid background
        applyLook(r.look, s);
        const QJsonObject o = s.toJson();
        EXPECT_EQ(o.value("backgroundType"), r.type);
        EXPECT_EQ(o.value("padding"), r.padding);
        EXPECT_EQ(o.value("cornerRadius"), r.cornerRadius);
        EXPECT_EQ(o.value("cursorScale"), r.cursorScale);
        EXPECT_EQ(o.value("autoZoomScale"), r.autoZoomScale);
        EXPECT_EQ(o.value("webcamZoomScale"), r.webcamZoomScale);
        // A float 0.32 widened to double is about 0.3199999928. This comparison with 0.32
        // therefore holds only if toJson writes the short decimal value of the float.
        EXPECT_EQ(o.value("shadowOpacity"), r.shadowOpacity);
        if (s.backgroundType == BackgroundType::gradient) {
            // Fatal, because the next line reads element 0.
            ASSERT_EQ(s.backgroundGradientColors.size(), 2);
            EXPECT_EQ(s.backgroundGradientColors[0], r.first);
            // A look fills only the background kind it selects: a gradient leaves the solid colour
            // at its default, and a solid look leaves the gradient list empty, as checked below.
            EXPECT_EQ(s.backgroundColor, StylePreset::defaults().backgroundColor);
        } else {
            EXPECT_EQ(s.backgroundColor, r.first);
            EXPECT_TRUE(s.backgroundGradientColors.isEmpty());
        }
        EXPECT_EQ(s.webcamBorderColor, (CodableColor{1, 1, 1, 1}));
        EXPECT_EQ(s.keyboardSoundStyle, KeyboardSoundStyle::provided);
    }
}

TEST(EditorLookPreset, CourseAfterStudioKeepsWhatCourseDoesNotName) {
    StylePreset s = sampleProject().style;
    applyLook(EditorLookPreset::studio, s);
    // Taken between the two looks, so the checks below can tell what course left as studio had set
    // it.
    const StylePreset studio = s;
    applyLook(EditorLookPreset::course, s);

    EXPECT_EQ(s.backgroundType, BackgroundType::solid);
    EXPECT_EQ(s.backgroundColor, (CodableColor{0.08, 0.085, 0.095, 1}));
    // Course selects a solid background but does not clear the gradient, so studio's colours stay
    // in the style unused. The angle is 138 and no longer the sample's 10.
    EXPECT_EQ(s.backgroundGradientColors, studio.backgroundGradientColors);
    EXPECT_EQ(s.backgroundGradientAngle, 138);
    EXPECT_EQ(s.shortcutBadgePosition, studio.shortcutBadgePosition);
    EXPECT_EQ(s.shortcutBadgeFontSize, 20);
    // The f suffix matters in these comparisons: 0.92f and 0.92 are different numbers once widened
    // to double.
    EXPECT_EQ(s.shortcutBadgeBackgroundOpacity, 0.92f);
    EXPECT_EQ(s.webcamCornerRadius, 38);
    EXPECT_EQ(s.cursorStyle, CursorMovementStyle::slow);
    EXPECT_EQ(s.webcamPosition, WebcamPosition::topRight);
    EXPECT_EQ(s.webcamShape, WebcamShape::circle);
    // The sample had 400 by 300, so both zeros were written by a look and are not leftovers.
    EXPECT_EQ(s.webcamWidth, 0);
    EXPECT_EQ(s.webcamHeight, 0);
    EXPECT_EQ(s.subtitleBackgroundOpacity, 0.78f);
}

TEST(EditorLookPreset, MinimalLeavesWebcamGeometryAndSubtitlesAlone) {
    // The sample's webcam and subtitle values differ from the defaults, so a look that reset them
    // to defaults would be caught as well as one that wrote its own.
    const StylePreset before = sampleProject().style;
    StylePreset s = before;
    applyLook(EditorLookPreset::minimal, s);
    EXPECT_EQ(s.webcamPosition, before.webcamPosition);
    EXPECT_EQ(s.webcamShape, before.webcamShape);
    EXPECT_EQ(s.webcamSize, before.webcamSize);
    EXPECT_EQ(s.webcamWidth, before.webcamWidth);
    EXPECT_EQ(s.webcamHeight, before.webcamHeight);
    EXPECT_EQ(s.webcamCornerRadius, before.webcamCornerRadius);
    // Stays at the sample's 1.1, which confirms that the 0.9 listed for minimal in the table above
    // is just the untouched default.
    EXPECT_EQ(s.webcamZoomScale, before.webcamZoomScale);
    EXPECT_EQ(s.subtitlePosition, before.subtitlePosition);
    EXPECT_EQ(s.subtitleFontSize, before.subtitleFontSize);
    EXPECT_EQ(s.loopCursorPosition, true);
    EXPECT_FALSE(s.shadowEnabled);
    EXPECT_FALSE(s.webcamBorderEnabled);
    EXPECT_EQ(s.subtitleBackgroundOpacity, 0.6f);
}

TEST(EditorLookPreset, ProjectFlags) {
    struct Case {
        EditorLookPreset look;
        bool captions, webcamFile;
        // Three states: true, false, or not set at all. The last must not silently turn into
        // false.
        std::optional<bool> subtitlesBefore;
        bool badges;
        std::optional<bool> subtitles;
        bool webcam;
    };
    using L = EditorLookPreset;
    // Badges follow from the look alone. The webcam flag is true exactly in the rows that have a
    // webcam file. Studio and course turn subtitles on when there is a captions file, even if they
    // were false; without one, studio keeps the earlier value, so unset stays unset and false
    // stays false. Creator and oceanGlass leave the earlier value even with captions present.
    const Case cases[] = {
        {L::studio, false, false, std::nullopt, true, std::nullopt, false},
        {L::studio, false, false, false, true, false, false},
        {L::studio, true, false, std::nullopt, true, true, false},
        {L::studio, true, false, false, true, true, false},
        {L::course, true, true, false, true, true, true},
        {L::creator, true, false, false, false, false, false},
        {L::minimal, false, true, std::nullopt, false, std::nullopt, true},
        {L::oceanGlass, true, true, std::nullopt, false, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(caseName(c.look).toStdString() + (c.captions ? " captions" : "") +
                     (c.webcamFile ? " webcam" : ""));
        // A new project for each row, so flags set by one look cannot carry over to the next.
        RecordingProject p;
        p.subtitlesEnabled = c.subtitlesBefore;
        if (c.captions) {
            p.captionsFileURL = QUrl::fromLocalFile("/rec/captions.json");
        }
        if (c.webcamFile) {
            p.webcamFileURL = QUrl::fromLocalFile("/rec/webcam.mov");
        }
        applyLook(c.look, p);
        EXPECT_EQ(p.showKeyboardShortcuts, c.badges);
        // Compares the optionals themselves, so unset and false count as different results.
        EXPECT_EQ(p.subtitlesEnabled, c.subtitles);
        EXPECT_EQ(p.webcamEnabled, c.webcam);
    }
}
