/*
 * Turns a named look into concrete style values. Each look has one constant table; lookValues
 * picks it, and the style overload of applyLook copies it over an existing style after setting the
 * values shared by all looks. Optional entries that a table leaves out keep what the style held
 * before, so the outcome can depend on the look applied earlier. The project overload runs the
 * same step on a copy of the project's style and also switches on project-level features.
 */
#include "model/EditorLookPreset.h"

#include "model/RecordingProject.h"
#include "model/StylePreset.h"

#include <optional>

namespace quillorbit {

namespace {

// The values one look writes; an absent value leaves the field as it was. Fields without
// a default must be given by every look.
struct Look {
    // Background: a gradient look writes its two colours and angle, a solid look its colour.
    BackgroundType backgroundType;
    // Serves as the first gradient colour or, when `second` is absent, as the solid background
    // colour.
    CodableColor first;
    std::optional<CodableColor> second = std::nullopt;  // absent for a solid look
    // Given together with `second` by the gradient looks; the solid ones, course and minimal,
    // leave the stored angle alone.
    std::optional<double> gradientAngle = std::nullopt;
    // Screen frame, cursor and zoom.
    double padding;
    // A field without a default that a table omits still compiles and is value-initialised, so it
    // would write 0 or false instead of keeping the old value. The tables use designated
    // initialisers, which must follow the order of declaration here, so moving a field means
    // moving it in every table.
    double cornerRadius;
    bool shadowEnabled;
    // Written even when the shadow is off: minimal still stores 36, 18 and 0.28, which are then in
    // place if the shadow is switched on later.
    double shadowRadius;
    double shadowOffsetY;
    float shadowOpacity;
    // applyLook always enables motion blur, so a look can only vary its strength, from 1.2 in
    // minimal to 4 in studio.
    float motionBlurStrength;
    double cursorScale;
    // Only studio sets this and the loop flag; every other look keeps the movement already chosen.
    std::optional<CursorMovementStyle> cursorStyle = std::nullopt;
    std::optional<bool> loopCursorPosition = std::nullopt;
    double autoZoomScale;
    float clickSoundVolume;
    // Keyboard badges and key sounds.
    std::optional<bool> showKeyboardShortcuts = std::nullopt;
    // Studio alone gives the position, font size, background opacity and single-key flag of the
    // badges. Course adds just a style and duration, and crispLight just a style.
    std::optional<ShortcutPosition> shortcutBadgePosition = std::nullopt;
    std::optional<ShortcutBadgeStyle> shortcutBadgeStyle = std::nullopt;
    std::optional<double> shortcutBadgeDuration = std::nullopt;
    std::optional<double> shortcutBadgeFontSize = std::nullopt;
    std::optional<float> shortcutBadgeBackgroundOpacity = std::nullopt;
    std::optional<bool> shortcutBadgeShowSingleKeys = std::nullopt;
    float keyboardSoundVolume;
    // Webcam bubble.
    std::optional<WebcamPosition> webcamPosition = std::nullopt;
    std::optional<WebcamShape> webcamShape = std::nullopt;
    // Absent for crispLight and graphite, which give width and height alone, and for minimal,
    // which leaves the whole bubble geometry as it was.
    std::optional<double> webcamSize = std::nullopt;
    // The circle looks give 0 for width and height. That is a real value and replaces the stored
    // one, unlike an absent entry.
    std::optional<double> webcamWidth = std::nullopt;
    std::optional<double> webcamHeight = std::nullopt;
    // Given by the rounded-rectangle looks only, so a circle look keeps the earlier radius in the
    // style.
    std::optional<double> webcamCornerRadius = std::nullopt;
    std::optional<double> webcamZoomScale = std::nullopt;
    float webcamBrightness;
    float webcamContrast;
    float webcamSaturation;
    // False only in minimal; the border's width and colour are the same for every look and are set
    // in applyLook.
    bool webcamBorderEnabled;
    double webcamShadowRadius;
    float webcamShadowOpacity;
    // Subtitles.
    std::optional<SubtitlePosition> subtitlePosition = std::nullopt;
    // Position, size and opacity are independent: a look may give one and keep the others, as
    // creator does with its size of 26.
    std::optional<double> subtitleFontSize = std::nullopt;
    std::optional<float> subtitleBackgroundOpacity = std::nullopt;
};

using BT = BackgroundType;
using WP = WebcamPosition;
using WS = WebcamShape;

// The tables are function-local statics, so the returned reference stays valid for the rest of the
// program and nothing is copied.
const Look& lookValues(EditorLookPreset look) {
    // The only look that fills in every optional entry, so no earlier look shows through in those
    // fields.
    static const Look studio{
        .backgroundType = BT::gradient,
        .first = {0.07, 0.08, 0.095, 1},
        .second = CodableColor{0.23, 0.25, 0.31, 1},
        .gradientAngle = 138,
        .padding = 76,
        .cornerRadius = 20,
        .shadowEnabled = true,
        .shadowRadius = 42,
        .shadowOffsetY = 22,
        .shadowOpacity = 0.32f,
        .motionBlurStrength = 4,
        .cursorScale = 1.52,
        .cursorStyle = CursorMovementStyle::slow,
        .loopCursorPosition = false,
        .autoZoomScale = 1.52,
        .clickSoundVolume = 0.36f,
        .showKeyboardShortcuts = true,
        .shortcutBadgePosition = ShortcutPosition::bottomCenter,
        .shortcutBadgeStyle = ShortcutBadgeStyle::pillDark,
        .shortcutBadgeDuration = 1.35,
        .shortcutBadgeFontSize = 20,
        .shortcutBadgeBackgroundOpacity = 0.92f,
        .shortcutBadgeShowSingleKeys = true,
        .keyboardSoundVolume = 0.24f,
        .webcamPosition = WP::bottomLeft,
        .webcamShape = WS::roundedRect,
        .webcamSize = 190,
        .webcamWidth = 220,
        .webcamHeight = 164,
        .webcamCornerRadius = 38,
        .webcamZoomScale = 0.62,
        .webcamBrightness = 0.04f,
        .webcamContrast = 1.08f,
        .webcamSaturation = 1.1f,
        .webcamBorderEnabled = true,
        .webcamShadowRadius = 28,
        .webcamShadowOpacity = 0.34f,
        .subtitlePosition = SubtitlePosition::bottomCenter,
        .subtitleFontSize = 26,
        .subtitleBackgroundOpacity = 0.76f,
    };
    // Leaves cursor movement, keyboard badges and subtitle opacity alone. Applied after studio, it
    // therefore keeps the slow cursor and the visible badges.
    static const Look productDemo{
        .backgroundType = BT::gradient,
        .first = {0.05, 0.07, 0.09, 1},
        .second = CodableColor{0.23, 0.26, 0.32, 1},
        .gradientAngle = 132,
        .padding = 74,
        .cornerRadius = 18,
        .shadowEnabled = true,
        .shadowRadius = 36,
        .shadowOffsetY = 18,
        .shadowOpacity = 0.28f,
        .motionBlurStrength = 2.8f,
        .cursorScale = 1.3,
        .autoZoomScale = 1.34,
        .clickSoundVolume = 0.34f,
        .keyboardSoundVolume = 0.24f,
        .webcamPosition = WP::bottomLeft,
        .webcamShape = WS::roundedRect,
        .webcamSize = 170,
        .webcamWidth = 190,
        .webcamHeight = 142,
        .webcamCornerRadius = 34,
        .webcamZoomScale = 0.68,
        .webcamBrightness = 0.035f,
        .webcamContrast = 1.06f,
        .webcamSaturation = 1.08f,
        .webcamBorderEnabled = true,
        .webcamShadowRadius = 26,
        .webcamShadowOpacity = 0.32f,
        .subtitlePosition = SubtitlePosition::bottomCenter,
        .subtitleFontSize = 24,
    };
    // Has the widest padding and the largest webcam bubble of the looks. Subtitle position and
    // opacity stay as they were.
    static const Look creator{
        .backgroundType = BT::gradient,
        .first = {0.1, 0.1, 0.12, 1},
        .second = CodableColor{0.28, 0.18, 0.28, 1},
        .gradientAngle = 45,
        .padding = 82,
        .cornerRadius = 24,
        .shadowEnabled = true,
        .shadowRadius = 36,
        .shadowOffsetY = 18,
        .shadowOpacity = 0.28f,
        .motionBlurStrength = 2.8f,
        .cursorScale = 1.22,
        .autoZoomScale = 1.28,
        .clickSoundVolume = 0.34f,
        .keyboardSoundVolume = 0.24f,
        .webcamPosition = WP::bottomLeft,
        .webcamShape = WS::roundedRect,
        .webcamSize = 210,
        .webcamWidth = 230,
        .webcamHeight = 172,
        .webcamCornerRadius = 42,
        .webcamZoomScale = 0.62,
        .webcamBrightness = 0.05f,
        .webcamContrast = 1.08f,
        .webcamSaturation = 1.12f,
        .webcamBorderEnabled = true,
        .webcamShadowRadius = 26,
        .webcamShadowOpacity = 0.32f,
        .subtitleFontSize = 26,
    };
    // A solid look: `first` goes to the plain background colour, and the gradient colours and
    // angle stay stored but unchanged. It is also one of the two looks that turn keyboard badges
    // on.
    static const Look course{
        .backgroundType = BT::solid,
        .first = {0.08, 0.085, 0.095, 1},
        .padding = 62,
        .cornerRadius = 14,
        .shadowEnabled = true,
        .shadowRadius = 36,
        .shadowOffsetY = 18,
        .shadowOpacity = 0.28f,
        .motionBlurStrength = 2.8f,
        .cursorScale = 1.45,
        .autoZoomScale = 1.32,
        .clickSoundVolume = 0.34f,
        .showKeyboardShortcuts = true,
        .shortcutBadgeStyle = ShortcutBadgeStyle::pillDark,
        .shortcutBadgeDuration = 1.35,
        .keyboardSoundVolume = 0.24f,
        .webcamPosition = WP::topRight,
        .webcamShape = WS::circle,
        .webcamSize = 168,
        .webcamWidth = 0,
        .webcamHeight = 0,
        .webcamZoomScale = 0.58,
        .webcamBrightness = 0.035f,
        .webcamContrast = 1.06f,
        .webcamSaturation = 1.08f,
        .webcamBorderEnabled = true,
        .webcamShadowRadius = 26,
        .webcamShadowOpacity = 0.32f,
        .subtitlePosition = SubtitlePosition::bottomCenter,
        .subtitleFontSize = 28,
        .subtitleBackgroundOpacity = 0.78f,
    };
    // Drops padding, rounding and screen shadow, and says nothing about where or how large the
    // webcam is, so the user's bubble keeps its place, shape and size.
    static const Look minimal{
        .backgroundType = BT::solid,
        .first = {0.02, 0.02, 0.025, 1},
        .padding = 0,
        .cornerRadius = 0,
        .shadowEnabled = false,
        .shadowRadius = 36,
        .shadowOffsetY = 18,
        .shadowOpacity = 0.28f,
        .motionBlurStrength = 1.2f,
        .cursorScale = 1.12,
        .autoZoomScale = 1.2,
        .clickSoundVolume = 0.22f,
        .keyboardSoundVolume = 0.16f,
        .webcamBrightness = 0.035f,
        .webcamContrast = 1.06f,
        .webcamSaturation = 1.08f,
        .webcamBorderEnabled = false,
        .webcamShadowRadius = 26,
        .webcamShadowOpacity = 0.18f,
        .subtitleBackgroundOpacity = 0.6f,
    };
    // Carries the loudest click and key sounds and the largest subtitles of the looks, but leaves
    // the subtitle position to the style.
    static const Look social{
        .backgroundType = BT::gradient,
        .first = {0.06, 0.08, 0.16, 1},
        .second = CodableColor{0.16, 0.28, 0.24, 1},
        .gradientAngle = 158,
        .padding = 48,
        .cornerRadius = 26,
        .shadowEnabled = true,
        .shadowRadius = 36,
        .shadowOffsetY = 18,
        .shadowOpacity = 0.28f,
        .motionBlurStrength = 2.8f,
        .cursorScale = 1.5,
        .autoZoomScale = 1.48,
        .clickSoundVolume = 0.4f,
        .keyboardSoundVolume = 0.3f,
        .webcamPosition = WP::bottomLeft,
        .webcamShape = WS::circle,
        .webcamSize = 190,
        .webcamWidth = 0,
        .webcamHeight = 0,
        .webcamZoomScale = 0.55,
        .webcamBrightness = 0.035f,
        .webcamContrast = 1.06f,
        .webcamSaturation = 1.08f,
        .webcamBorderEnabled = true,
        .webcamShadowRadius = 26,
        .webcamShadowOpacity = 0.32f,
        .subtitleFontSize = 30,
        .subtitleBackgroundOpacity = 0.82f,
    };
    // The only look with the light badge style and the bottom-right webcam. It changes the badge
    // style without turning badges on, and touches no subtitle field.
    static const Look crispLight{
        .backgroundType = BT::gradient,
        .first = {0.93, 0.96, 0.98, 1},
        .second = CodableColor{0.66, 0.74, 0.83, 1},
        .gradientAngle = 128,
        .padding = 68,
        .cornerRadius = 18,
        .shadowEnabled = true,
        .shadowRadius = 34,
        .shadowOffsetY = 16,
        .shadowOpacity = 0.24f,
        .motionBlurStrength = 2.8f,
        .cursorScale = 1.34,
        .autoZoomScale = 1.36,
        .clickSoundVolume = 0.34f,
        .shortcutBadgeStyle = ShortcutBadgeStyle::pillLight,
        .keyboardSoundVolume = 0.24f,
        .webcamPosition = WP::bottomRight,
        .webcamShape = WS::roundedRect,
        .webcamWidth = 204,
        .webcamHeight = 154,
        .webcamCornerRadius = 34,
        .webcamZoomScale = 0.64,
        .webcamBrightness = 0.035f,
        .webcamContrast = 1.06f,
        .webcamSaturation = 1.08f,
        .webcamBorderEnabled = true,
        .webcamShadowRadius = 26,
        .webcamShadowOpacity = 0.32f,
    };
    // Sets the bubble through width and height only and leaves badges and subtitles untouched; its
    // screen shadow is the widest and strongest of the looks.
    static const Look graphite{
        .backgroundType = BT::gradient,
        .first = {0.1, 0.105, 0.11, 1},
        .second = CodableColor{0.3, 0.31, 0.33, 1},
        .gradientAngle = 140,
        .padding = 78,
        .cornerRadius = 20,
        .shadowEnabled = true,
        .shadowRadius = 44,
        .shadowOffsetY = 22,
        .shadowOpacity = 0.34f,
        .motionBlurStrength = 2.8f,
        .cursorScale = 1.32,
        .autoZoomScale = 1.38,
        .clickSoundVolume = 0.34f,
        .keyboardSoundVolume = 0.24f,
        .webcamPosition = WP::bottomLeft,
        .webcamShape = WS::roundedRect,
        .webcamWidth = 214,
        .webcamHeight = 160,
        .webcamCornerRadius = 36,
        .webcamZoomScale = 0.62,
        .webcamBrightness = 0.035f,
        .webcamContrast = 1.06f,
        .webcamSaturation = 1.08f,
        .webcamBorderEnabled = true,
        .webcamShadowRadius = 26,
        .webcamShadowOpacity = 0.32f,
    };
    // Uses a circular bubble like course and social, and of the subtitle fields writes just the
    // background opacity.
    static const Look oceanGlass{
        .backgroundType = BT::gradient,
        .first = {0.04, 0.18, 0.22, 1},
        .second = CodableColor{0.18, 0.44, 0.42, 1},
        .gradientAngle = 152,
        .padding = 64,
        .cornerRadius = 22,
        .shadowEnabled = true,
        .shadowRadius = 38,
        .shadowOffsetY = 18,
        .shadowOpacity = 0.3f,
        .motionBlurStrength = 2.8f,
        .cursorScale = 1.4,
        .autoZoomScale = 1.42,
        .clickSoundVolume = 0.34f,
        .keyboardSoundVolume = 0.24f,
        .webcamPosition = WP::bottomLeft,
        .webcamShape = WS::circle,
        .webcamSize = 178,
        .webcamWidth = 0,
        .webcamHeight = 0,
        .webcamZoomScale = 0.58,
        .webcamBrightness = 0.035f,
        .webcamContrast = 1.06f,
        .webcamSaturation = 1.08f,
        .webcamBorderEnabled = true,
        .webcamShadowRadius = 26,
        .webcamShadowOpacity = 0.32f,
        .subtitleBackgroundOpacity = 0.76f,
    };
    // With no default label, compilers that check enum switches can point out a look added without
    // a case.
    switch (look) {
        case EditorLookPreset::studio:
            return studio;
        case EditorLookPreset::productDemo:
            return productDemo;
        case EditorLookPreset::creator:
            return creator;
        case EditorLookPreset::course:
            return course;
        case EditorLookPreset::minimal:
            return minimal;
        case EditorLookPreset::social:
            return social;
        case EditorLookPreset::crispLight:
            return crispLight;
        case EditorLookPreset::graphite:
            return graphite;
        case EditorLookPreset::oceanGlass:
            return oceanGlass;
    }
    // Reached only by a value that is none of the enumerators, such as one cast from an integer;
    // it gets the studio table.
    return studio;
}

// Tests presence, not the value, so a given 0 or false is written. `T` is deduced from both
// arguments, so the table entry must have exactly the field's type: a float field needs an
// optional float.
template <class T>
void assign(T& field, const std::optional<T>& value) {
    if (value) {
        field = *value;
    }
}

}  // namespace

// Overwrites `s` in place in three layers: constants shared by all looks, entries every table must
// give, and optional entries through assign. Because the last layer can skip fields, creator
// followed by social ends with webcam width 0 from social but the corner radius 42 from creator.
void applyLook(EditorLookPreset look, StylePreset& s) {
    const Look& v = lookValues(look);

    // The same for every look.
    s.motionBlurEnabled = true;
    s.hideStaticCursor = true;
    s.useHighResCursors = true;
    // Both sounds are switched on for every look; how loud they are comes from the table further
    // down.
    s.clickSoundEnabled = true;
    s.clickSoundStyle = ClickSoundStyle::provided;
    s.keyboardSoundEnabled = true;
    s.keyboardSoundStyle = KeyboardSoundStyle::provided;
    s.webcamEnhanceEnabled = true;
    s.webcamShadowEnabled = true;
    // Stored for minimal too, although its border is off, so enabling the border later uses these
    // values.
    s.webcamBorderWidth = 2;
    s.webcamBorderColor = {1, 1, 1, 1};

    s.backgroundType = v.backgroundType;
    // The choice rests on `second`, not on `backgroundType`, so a table must give a second colour
    // exactly when its type is gradient. Only one of the two targets is written: course after
    // studio sets the plain colour and leaves studio's gradient colours in the style.
    if (v.second) {
        s.backgroundGradientColors = {v.first, *v.second};
    } else {
        s.backgroundColor = v.first;
    }
    assign(s.backgroundGradientAngle, v.gradientAngle);

    s.padding = v.padding;
    s.cornerRadius = v.cornerRadius;
    s.shadowEnabled = v.shadowEnabled;
    s.shadowRadius = v.shadowRadius;
    s.shadowOffsetY = v.shadowOffsetY;
    s.shadowOpacity = v.shadowOpacity;
    s.motionBlurStrength = v.motionBlurStrength;
    s.cursorScale = v.cursorScale;
    assign(s.cursorStyle, v.cursorStyle);
    assign(s.loopCursorPosition, v.loopCursorPosition);
    s.autoZoomScale = v.autoZoomScale;
    s.clickSoundVolume = v.clickSoundVolume;

    // No table gives false here, so a look can turn the badges on but never off; after course,
    // switching to graphite leaves them showing.
    assign(s.showKeyboardShortcuts, v.showKeyboardShortcuts);
    assign(s.shortcutBadgePosition, v.shortcutBadgePosition);
    assign(s.shortcutBadgeStyle, v.shortcutBadgeStyle);
    assign(s.shortcutBadgeDuration, v.shortcutBadgeDuration);
    assign(s.shortcutBadgeFontSize, v.shortcutBadgeFontSize);
    assign(s.shortcutBadgeBackgroundOpacity, v.shortcutBadgeBackgroundOpacity);
    assign(s.shortcutBadgeShowSingleKeys, v.shortcutBadgeShowSingleKeys);
    s.keyboardSoundVolume = v.keyboardSoundVolume;

    assign(s.webcamPosition, v.webcamPosition);
    assign(s.webcamShape, v.webcamShape);
    // Size and width with height are separate fields, and a look may write only some of them:
    // graphite after social replaces the zero width and height with 214 and 160 but keeps the size
    // of 190.
    assign(s.webcamSize, v.webcamSize);
    assign(s.webcamWidth, v.webcamWidth);
    assign(s.webcamHeight, v.webcamHeight);
    assign(s.webcamCornerRadius, v.webcamCornerRadius);
    assign(s.webcamZoomScale, v.webcamZoomScale);
    s.webcamBrightness = v.webcamBrightness;
    s.webcamContrast = v.webcamContrast;
    s.webcamSaturation = v.webcamSaturation;
    s.webcamBorderEnabled = v.webcamBorderEnabled;
    s.webcamShadowRadius = v.webcamShadowRadius;
    s.webcamShadowOpacity = v.webcamShadowOpacity;

    // For minimal, crispLight, graphite and oceanGlass the font size keeps its earlier value, so a
    // size set by hand survives them.
    assign(s.subtitlePosition, v.subtitlePosition);
    assign(s.subtitleFontSize, v.subtitleFontSize);
    assign(s.subtitleBackgroundOpacity, v.subtitleBackgroundOpacity);
}

// Edits a copy and stores it back last, so the project's style changes in a single assignment. The
// project flags are only ever switched on here; choosing another look does not clear them.
void applyLook(EditorLookPreset look, RecordingProject& project) {
    StylePreset style = project.style;
    applyLook(look, style);
    // These are the same two looks whose tables turn the badges on in the style. The project has
    // its own flag, so a further look that shows badges needs changes in both places.
    if (look == EditorLookPreset::studio || look == EditorLookPreset::course) {
        project.showKeyboardShortcuts = true;
        // Subtitles are enabled only when there is a captions file to show; otherwise the flag
        // keeps its value.
        if (project.captionsFileURL) {
            project.subtitlesEnabled = true;
        }
    }
    // Applies to every look, minimal included: a project with a webcam file gets its webcam shown
    // even if it had been switched off.
    if (project.webcamFileURL) {
        project.webcamEnabled = true;
    }
    project.style = style;
}

}  // namespace quillorbit
