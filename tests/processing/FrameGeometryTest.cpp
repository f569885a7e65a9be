// Geometry of the frame's layers as pure functions.
#include "platform/imaging/InterFont.h"
#include "processing/render/CursorDrawing.h"
#include "processing/render/MotionBlurFilter.h"
#include "processing/render/TextLayers.h"
#include "processing/render/VideoRenderer.h"
#include "processing/render/WebcamLayout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillorbit {
namespace {

// Compares the origin and size one by one, so a failure names the value that is off. In the canvas
// layouts below y grows upwards: a caption at the bottom has y 40, one at the top 974.
void expectRect(const Rect& r, double x, double y, double w, double h, double eps = 1e-6) {
    EXPECT_NEAR(r.x(), x, eps);
    EXPECT_NEAR(r.y(), y, eps);
    EXPECT_NEAR(r.width(), w, eps);
    EXPECT_NEAR(r.height(), h, eps);
}

TEST(FrameGeometryTest, CanvasScaleFollowsTheShortSide) {
    struct Case {
        Size size;
        double scale;
    };
    // The scale is the short side over 1080, so portrait and landscape agree. 240 / 1080 would be
    // 0.22, but the scale stops at 0.25.
    for (const Case c : {Case{{640, 360}, 1.0 / 3}, Case{{320, 240}, 0.25}, Case{{3840, 2160}, 2},
                         Case{{1920, 1080}, 1}, Case{{1080, 1920}, 1}}) {
        EXPECT_NEAR(VideoRenderer::canvasScale(c.size), c.scale, 1e-12) << c.size.width;
    }
}

TEST(FrameGeometryTest, ScreenIsFittedInsideThePaddingAndCentred) {
    StylePreset style;
    style.padding = 80;
    style.margin = 0;
    const auto p = VideoRenderer::screenPlacement({0, 0, 1920, 1080}, {1920, 1080}, style, 1);
    // Padding on both sides leaves 1760 × 920. The ratios are 1760 / 1920 = 0.917 and 920 / 1080 =
    // 0.852; the smaller one wins, so the height fills the space and the width, about 1635.6, is
    // centred.
    EXPECT_NEAR(p.k, 920.0 / 1080, 1e-12);
    expectRect(p.placed, (1920 - 1920 * 920.0 / 1080) / 2, 80, 1920 * 920.0 / 1080, 920);
    // The extent covers the whole canvas here, so the placed picture and the recording rectangle
    // coincide, and so do the two transforms.
    EXPECT_EQ(p.recording, p.placed);
    EXPECT_EQ(p.fit, p.cursorMap);

    // Padding and margin add up; the scale doubles them at 4K.
    style.padding = 40;
    style.margin = 40;
    const auto q = VideoRenderer::screenPlacement({0, 0, 3840, 2160}, {3840, 2160}, style, 2);
    // (40 + 40) × 2 = 160 on each side. The picture is height-bound again, so its lower edge lies
    // exactly on that inset.
    EXPECT_NEAR(q.placed.y(), 160, 1e-9);
}

TEST(FrameGeometryTest, CursorAndBubbleFollowTheWholeCanvasWhenTheScreenLeavesBars) {
    StylePreset style;
    style.padding = 0;
    // A 4:3 picture fitted into 16:9 leaves bars; the cursor map still covers the canvas.
    const Rect extent{240, 0, 1440, 1080};
    const auto p = VideoRenderer::screenPlacement(extent, {1920, 1080}, style, 1);
    expectRect(p.placed, 240, 0, 1440, 1080);
    // The cursor map fits the canvas, not the extent. With no padding 1920 × 1080 goes onto
    // itself, so cursor positions pass through unchanged even though the picture starts at x 240.
    EXPECT_TRUE(p.cursorMap.isIdentity());
    expectRect(p.recording, 0, 0, 1920, 1080);
    EXPECT_EQ(p.fit.apply(Point{240, 0}), (Point{240, 0}));
}

TEST(FrameGeometryTest, ScreenExtentIsTheZoomedSourceCutToTheCanvas) {
    // 2880 × 0.6 = 1728 and 1800 × 0.6 = 1080, moved right by 96: the result lies wholly on the
    // canvas and nothing is cut.
    expectRect(VideoRenderer::screenExtent({2880, 1800}, {0.6, 0, 0, 0.6, 96, 0}, {1920, 1080}), 96,
               0, 1728, 1080);
    // The doubled source spans −500 to 3340 and −300 to 1860, past every edge, so the canvas
    // itself remains.
    expectRect(VideoRenderer::screenExtent({1920, 1080}, {2, 0, 0, 2, -500, -300}, {1920, 1080}), 0,
               0, 1920, 1080);
}

TEST(FrameGeometryTest, WebcamSizes) {
    StylePreset circle;
    circle.webcamShape = WebcamShape::circle;
    circle.webcamSize = 220;
    circle.webcamZoomScale = 0.9;
    StylePreset wide;
    wide.webcamShape = WebcamShape::roundedRect;
    wide.webcamSize = 220;
    wide.webcamWidth = 320;
    // A height of 0 means not set: webcamSize takes its place, which gives 320 × 220.
    wide.webcamHeight = 0;
    StylePreset smallZoom = wide;
    smallZoom.webcamZoomScale = 0.62;  // limited to 0.8 while zoomed
    struct Case {
        const StylePreset* style;
        double s;
        double zoomScale;
        Size expected;
    };
    // The style's zoom factor applies once the picture is zoomed: at 1.2 the circle shrinks to 220
    // × 0.9 = 198, while 1.01 does not count as zoomed yet. The rounded rectangle shrinks on both
    // sides by the limited factor, 320 × 0.8 = 256 and 220 × 0.8 = 176, and keeps its proportions.
    const Case cases[] = {
        {&circle, 1, 1.0, {220, 220}},  {&circle, 1, 1.2, {198, 198}},
        {&circle, 1, 1.01, {220, 220}}, {&circle, 2, 1.0, {440, 440}},
        {&wide, 1, 1.0, {320, 220}},    {&smallZoom, 1, 2.0, {256, 176}},
    };
    for (const Case& c : cases) {
        const Size got = WebcamLayout::resolvedWebcamSize(*c.style, c.s, c.zoomScale);
        EXPECT_NEAR(got.width, c.expected.width, 1e-9);
        EXPECT_NEAR(got.height, c.expected.height, 1e-9);
    }
}

TEST(FrameGeometryTest, WebcamCropsTakeTheLargestCentredPart) {
    const Rect camera{0, 0, 1280, 720};
    // A square target keeps the full height of 720, and (1280 − 720) / 2 = 280 columns go on each
    // side.
    expectRect(WebcamLayout::webcamCropRect(camera, {220, 220}, WebcamShape::circle), 280, 0, 720,
               720);
    // The target's ratio 320 / 220 = 1.45 is below the camera's 1.78, so all rows stay and columns
    // are cut.
    const double w = 320.0 / 220 * 720;  // 1047.27…
    expectRect(WebcamLayout::webcamCropRect(camera, {320, 220}, WebcamShape::roundedRect),
               640 - w / 2, 0, w, 720);
    // A target wider than the picture cuts rows instead.
    expectRect(WebcamLayout::webcamCropRect(camera, {400, 100}, WebcamShape::square), 0, 360 - 160,
               1280, 320);
}

TEST(FrameGeometryTest, BubbleSitsInsideTheRecordingRectangle) {
    StylePreset style;
    const Rect r{142, 80, 1636, 920};
    const Size b{220, 220};
    struct Case {
        WebcamPosition position;
        double offsetX;
        double offsetY;
        Point expected;
    };
    // The bubble keeps 20 from the edges of its corner, so on the right its origin is 220 + 20 =
    // 240 before maxX. Offsets are added in canvas direction: −5 lowers a bubble at the top from
    // maxY − 240 to maxY − 245. Huge offsets are limited so that a quarter of the bubble, 55 of
    // 220, stays inside the rectangle: minX − 165 on the left, maxX − 55 on the right.
    const Case cases[] = {
        {WebcamPosition::bottomRight, 0, 0, {r.maxX() - 240, 100}},
        {WebcamPosition::bottomLeft, 0, 0, {162, 100}},
        {WebcamPosition::topRight, 0, 0, {r.maxX() - 240, r.maxY() - 240}},
        {WebcamPosition::topLeft, 10, -5, {172, r.maxY() - 245}},
        {WebcamPosition::bottomRight, -10000, 0, {r.minX() - 165, 100}},
        {WebcamPosition::bottomLeft, 10000, 10000, {r.maxX() - 55, r.maxY() - 55}},
    };
    for (const Case& c : cases) {
        style.webcamPosition = c.position;
        style.webcamOffsetX = c.offsetX;
        style.webcamOffsetY = c.offsetY;
        const Point p = WebcamLayout::bubbleOrigin(style, b, r, 1);
        EXPECT_NEAR(p.x, c.expected.x, 1e-9);
        EXPECT_NEAR(p.y, c.expected.y, 1e-9);
    }
}

TEST(FrameGeometryTest, SideBySideAndCameraOnlyRectangles) {
    StylePreset style;
    style.padding = 80;
    const auto panels = WebcamLayout::sideBySideRects({1920, 1080}, style, 1);
    // The panels keep 36 from the frame and 28 between them. The remaining 1920 − 72 − 28 = 1820
    // is shared 64 to 36, giving 1164.8 and 655.2.
    expectRect(panels.screen, 36, 36, 1164.8, 1008);
    expectRect(panels.camera, 1228.8, 36, 655.2, 1008);
    expectRect(WebcamLayout::cameraOnlyRect({1920, 1080}, style, 1), 44, 44, 1832, 992);
    style.padding = 180;  // 0.55 × 180 = 99 beats 44
    // The scale applies after the larger inset is chosen: 99 × 2 = 198, which leaves 3840 − 396 =
    // 3444 by 2160 − 396 = 1764.
    expectRect(WebcamLayout::cameraOnlyRect({3840, 2160}, style, 2), 198, 198, 3444, 1764);

    // The panel is relatively taller than the picture, so the width decides: k is about 0.607, the
    // picture is 655.2 high and sits in the middle of the 1008 available.
    const auto fit = WebcamLayout::fitImageLayout({0, 0, 1920, 1080}, panels.screen);
    const double k = 1164.8 / 1920;
    expectRect(fit.covered, 36, 36 + (1008 - k * 1080) / 2, 1164.8, k * 1080);
    EXPECT_NEAR(fit.transform.a, k, 1e-12);
}

TEST(FrameGeometryTest, CaptionBox) {
    StylePreset style;  // 24 pt, opacity 0.7, bottom centre
    const auto hd = TextLayers::captionLayout(style, {1920, 1080}, 1);
    expectRect(hd.box, 580, 40, 760, 66);
    EXPECT_EQ(hd.cornerRadius, 14);
    EXPECT_NEAR(hd.backgroundAlpha, 0.7, 1e-6);
    EXPECT_EQ(hd.maxLineLength, 60);
    const auto uhd = TextLayers::captionLayout(style, {3840, 2160}, 2);
    // Position and size double with the scale, so the caption looks the same at 4K as in full HD.
    expectRect(uhd.box, 1160, 80, 1520, 132);
    style.subtitlePosition = SubtitlePosition::topCenter;
    // Measured from below, the top position leaves the same margin of 40 above the box: y is 974.
    EXPECT_NEAR(TextLayers::captionLayout(style, {1920, 1080}, 1).box.y(), 1080 - 66 - 40, 1e-9);
    style.subtitlePosition = SubtitlePosition::middleCenter;
    EXPECT_NEAR(TextLayers::captionLayout(style, {1920, 1080}, 1).box.y(), 540 - 33, 1e-9);
    // A narrow frame: the box keeps its margins and the line length never drops below 22.
    const double s = 300.0 / 1080;
    const auto narrow = TextLayers::captionLayout(StylePreset{}, {200, 300}, s);
    EXPECT_NEAR(narrow.box.width(), 200 - 80 * s, 1e-9);
    EXPECT_EQ(narrow.maxLineLength, 51);
    // At a width of 80 the margins leave about 58 for the box, too little for 22 characters, so
    // the lower limit takes over.
    EXPECT_EQ(TextLayers::captionLayout(StylePreset{}, {80, 300}, s).maxLineLength, 22);
}

TEST(FrameGeometryTest, CaptionWrapping) {
    const QString word80(80, QLatin1Char('w'));
    struct Case {
        QString text;
        int max;
        QString expected;
    };
    // At most two lines come out and the words left over are dropped: "four" and "eeee" vanish. A
    // line may be exactly as long as the limit ("aaaa bbbb" is 9), and a word longer than the
    // limit stays whole on a line of its own. The flags case counts 2 + 1 + 2 = 5 characters and
    // fits; counted as 11 code units it would break.
    const Case cases[] = {
        {QStringLiteral("one two three four"), 9, QStringLiteral("one two\nthree")},
        {QStringLiteral("aaaa bbbb cccc dddd eeee"), 9, QStringLiteral("aaaa bbbb\ncccc dddd")},
        {word80 + QStringLiteral(" end"), 60, word80 + QStringLiteral("\nend")},
        {QStringLiteral("  spaced   out  "), 60, QStringLiteral("spaced out")},
        {QStringLiteral("   "), 60, QString()},
        // Characters, not code units: each flag is one character of two surrogate pairs.
        {QStringLiteral("\U0001F1EB\U0001F1F7\U0001F1EB\U0001F1F7 ab"), 5,
         QStringLiteral("\U0001F1EB\U0001F1F7\U0001F1EB\U0001F1F7 ab")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextLayers::wrap(c.text, c.max), c.expected) << c.text.toStdString();
    }
}

TEST(FrameGeometryTest, KeyBadgeSizes) {
    StylePreset style;  // font 18, bottom centre, pillDark, opacity 1
    struct Case {
        double width;
        double textWidth;
        double badgeWidth;
    };
    // The height 35.1 is 1.95 × the font size of 18, and the minimum width is 1.8 × that height,
    // 63.18. Longer text adds 18.9 on each side. On a canvas 80 wide W − 30 is 50, below the
    // minimum, so the minimum has to be applied last.
    const Case cases[] = {
        {1920, 20, 1.8 * 35.1},  // a single key: the minimum width
        {1920, 200, 2 * 18.9 + 200},
        {200, 400, 170},        // stops at W − 30
        {80, 400, 1.8 * 35.1},  // never below the minimum
    };
    for (const Case& c : cases) {
        const auto b = TextLayers::badgeLayout(style, {c.width, 1080}, 1, {c.textWidth, 22});
        EXPECT_NEAR(b.box.height(), 35.1, 1e-9);
        EXPECT_NEAR(b.box.width(), c.badgeWidth, 1e-9) << c.width << " " << c.textWidth;
        EXPECT_NEAR(b.box.y(), 15, 1e-9);
        EXPECT_NEAR(b.box.midX(), c.width / 2, 1e-9);
    }
    // Small fonts are held at 34 × s high; large ones are limited to 34 pt.
    style.shortcutBadgeFontSize = 12;
    // 1.95 × 12 would be 23.4, so the lower limit of 34 decides.
    EXPECT_NEAR(TextLayers::badgeLayout(style, {1920, 1080}, 1, {10, 10}).box.height(), 34, 1e-9);
    style.shortcutBadgeFontSize = 60;
    // The font limit comes before the scale: 60 becomes 34, then 34 × 2 = 68.
    EXPECT_NEAR(TextLayers::badgeFontSize(style, 2), 68, 1e-9);
}

TEST(FrameGeometryTest, KeyBadgeColoursAndPlaces) {
    StylePreset style;
    style.shortcutBadgeStyle = ShortcutBadgeStyle::pillLight;
    style.shortcutBadgeBackgroundOpacity = 0.5f;
    auto b = TextLayers::badgeLayout(style, {1920, 1080}, 1, {50, 20});
    EXPECT_EQ(b.text, QColor(Qt::black));
    // The light pill weakens the chosen opacity: 0.9 × 0.5 = 0.45. The tolerance leaves room for a
    // colour held in 8 bits, where one step is about 0.004.
    EXPECT_NEAR(b.fill.alphaF(), 0.45, 0.005);
    EXPECT_NEAR(b.cornerRadius, b.box.height() / 2, 1e-9);

    style.shortcutBadgeUseCustomColors = true;
    // The colour's own alpha of 0.1 must not show: the fill takes its alpha from the opacity
    // setting, and with custom colours that is the plain 0.5.
    style.shortcutBadgeBackgroundColor = {0.2, 0.4, 0.6, 0.1};
    style.shortcutBadgeTextColor = {1, 0, 0, 1};
    style.shortcutBadgePosition = ShortcutPosition::topCenter;
    b = TextLayers::badgeLayout(style, {1920, 1080}, 1, {50, 20});
    EXPECT_EQ(b.text, QColor(Qt::red));
    EXPECT_NEAR(b.fill.redF(), 0.2, 0.005);
    EXPECT_NEAR(b.fill.alphaF(), 0.5, 0.005);
    EXPECT_NEAR(b.box.maxY(), 1080 - 15, 1e-9);

    style.shortcutBadgeStyle = ShortcutBadgeStyle::minimal;
    style.shortcutBadgePosition = ShortcutPosition::bottomRight;
    b = TextLayers::badgeLayout(style, {1920, 1080}, 1, {50, 20});
    // The minimal style has fixed corners instead of the half height that makes the pill round.
    EXPECT_EQ(b.cornerRadius, 8);
    EXPECT_NEAR(b.box.maxX(), 1920 - 15, 1e-9);
}

TEST(FrameGeometryTest, OverlayRectangles) {
    struct Case {
        Rect normalized;
        Size output;
        std::optional<Rect> pixels;
    };
    // Sizes are limited before positions, so a rectangle that sticks out is moved back rather than
    // cut: 0.9 + 0.5 passes 1, so x becomes 0.5 and the size stays. The smallest side is 0.02 of
    // the canvas, which turns a width of 0.001 into 20 pixels at 1000 but just 2 at 100. In the
    // third case the width 3 becomes 1 and y becomes 1 − 0.5.
    const Case cases[] = {
        {{0.9, 0.9, 0.5, 0.5}, {1000, 1000}, Rect{500, 500, 500, 500}},
        {{0.1, 0.2, 0.001, 0.3}, {1000, 1000}, Rect{100, 200, 20, 300}},
        {{-1, 2, 3, 0.5}, {1000, 800}, Rect{0, 400, 1000, 400}},
        {{0.5, 0.5, 0.01, 0.01}, {100, 100}, std::nullopt},  // 2 × 2 pixels: skipped
    };
    for (const Case& c : cases) {
        // Compares optionals, so a skipped overlay must be nullopt; an empty rectangle would not
        // match.
        EXPECT_EQ(TextLayers::overlayRect(c.normalized, c.output), c.pixels)
            << c.normalized.x() << "," << c.normalized.y();
    }
    EXPECT_NEAR(TextLayers::overlayBlurRadius(0, 1), 4, 1e-12);
    // At full strength the radius is 28 per unit of scale, so scale 2 gives 56.
    EXPECT_NEAR(TextLayers::overlayBlurRadius(1, 2), 56, 1e-12);
    // A small overlay gets a fifth of its short side, 40 / 5 = 8. The larger one gets 14, not 300
    // / 5 = 60.
    EXPECT_NEAR(TextLayers::overlayCornerRadius({0, 0, 40, 300}, 1), 8, 1e-12);
    EXPECT_NEAR(TextLayers::overlayCornerRadius({0, 0, 400, 300}, 1), 14, 1e-12);
}

TEST(FrameGeometryTest, TitleCardKindsAndOpacities) {
    TitleCardSegment card;
    struct Case {
        TitleCardKind kind;
        TitleCardStyle style;
        bool lowerThird;
    };
    // Either the section kind or the lowerThird style is enough to put a card at the lower edge;
    // the other pairs fill the screen.
    for (const Case c : {Case{TitleCardKind::section, TitleCardStyle::clean, true},
                         Case{TitleCardKind::intro, TitleCardStyle::lowerThird, true},
                         Case{TitleCardKind::outro, TitleCardStyle::gradient, false},
                         Case{TitleCardKind::intro, TitleCardStyle::cinematic, false}}) {
        card.kind = c.kind;
        card.style = c.style;
        EXPECT_EQ(TextLayers::isLowerThird(card), c.lowerThird);
    }
    card.backgroundOpacity = 1.0f;
    // Opacity is limited at both ends: a card set to 1 stays slightly see-through at 0.95, and one
    // set to 0 still shows at 0.1. The lower-third panel has its own upper limit of 0.78.
    EXPECT_NEAR(TextLayers::cardOpacity(card), 0.95, 1e-12);
    EXPECT_NEAR(TextLayers::lowerThirdLayout(card, {1920, 1080}, 1).panelAlpha, 0.78, 1e-12);
    card.backgroundOpacity = 0.0f;
    EXPECT_NEAR(TextLayers::cardOpacity(card), 0.1, 1e-12);

    const auto l = TextLayers::lowerThirdLayout(card, {1920, 1080}, 1);
    expectRect(l.panel, 134.4, 108, 1075.2, 126);
    expectRect(l.accentBar, 134.4, 108, 6, 126);
    // The text is inset by 24 on each side, 1075.2 − 48 = 1027.2, and the heights are shares of
    // the 90 left from 126 after 18 above and below. As y grows upwards, the title at 171 stands
    // above the subtitle at 134.
    expectRect(l.title, 158.4, 171, 1027.2, 0.45 * 90);
    expectRect(l.subtitle, 158.4, 134, 1027.2, 0.36 * 90);
    // Small frames keep readable minimums.
    EXPECT_EQ(TextLayers::lowerThirdLayout(card, {320, 180}, 0.25).panel.height(), 86);
    const auto f = TextLayers::fullScreenLayout({1920, 1080}, 1);
    // The title starts on the middle line at 540 and reaches up to 777.6. The bar lies below it
    // and is centred: 918 + 84 / 2 = 960.
    expectRect(f.title, 307.2, 540, 1305.6, 237.6);
    expectRect(f.accentBar, 918, 468, 84, 4);
}

TEST(FrameGeometryTest, WatermarkTextAndBox) {
    StylePreset style;
    style.watermarkText = QStringLiteral("  brand  ");
    EXPECT_FALSE(TextLayers::watermarkText(style).has_value());  // switched off
    style.watermarkEnabled = true;
    EXPECT_EQ(TextLayers::watermarkText(style), QStringLiteral("brand"));
    // Text that is empty after trimming counts as no watermark, even when the switch is on.
    style.watermarkText = QStringLiteral(" \n\t ");
    EXPECT_FALSE(TextLayers::watermarkText(style).has_value());

    style.watermarkScale = 1;
    style.watermarkOpacity = 0.45f;
    style.watermarkPosition = WatermarkPosition::topRight;
    const auto l = TextLayers::watermarkLayout(style, {1920, 1080}, 1, {60, 20});
    // The text of 60 × 20 gets 14 at each side and 7 above and below, so the box is 88 × 34. It
    // keeps 22 from the top and right edges.
    expectRect(l.box, 1920 - 88 - 22, 1080 - 34 - 22, 88, 34);
    // The box is fainter than its text: 0.55 of the chosen opacity. The tolerance covers 0.45f,
    // which differs from 0.45 in the eighth decimal.
    EXPECT_NEAR(l.boxAlpha, 0.45 * 0.55, 1e-6);
    EXPECT_NEAR(l.textAlpha, 0.45, 1e-6);
    style.watermarkPosition = WatermarkPosition::bottomLeft;
    style.watermarkScale = 5;  // limited to 2.2
    const auto big = TextLayers::watermarkLayout(style, {1920, 1080}, 1, {2000, 20});
    // A text 2000 wide cannot stretch the box past 0.45 of the canvas, 864 pixels. The margin
    // below remains 22 although the watermark is enlarged.
    EXPECT_NEAR(big.box.width(), 0.45 * 1920, 1e-9);
    EXPECT_NEAR(big.box.height(), 66, 1e-9);
    EXPECT_NEAR(big.box.x(), 22, 1e-9);
}

// The watermark's text is drawn whole whenever its box is not at its widest, at every canvas
// scale: the preview's 1280 × 720 frames as well as the export's sizes.
TEST(FrameGeometryTest, WatermarkTextFitsItsBoxAtEveryScale) {
    StylePreset style;
    style.watermarkEnabled = true;
    int checked = 0;
    for (const QString& text : {QStringLiteral("QuillOrbit"), QStringLiteral("Ada Lovelace"),
                                QStringLiteral("made with care")}) {
        for (const Size& out : {Size{1280, 720}, Size{1920, 1080}, Size{854, 480}, Size{1000, 562},
                                Size{3840, 2160}, Size{640, 360}}) {
            for (const double scale : {0.7, 0.85, 1.0, 1.3, 2.2}) {
                style.watermarkText = text;
                style.watermarkScale = scale;
                const double s = VideoRenderer::canvasScale(out);
                const double f = TextLayers::watermarkFontSize(style, s);
                // Measured with the size and weight of the font built below. If the two differed,
                // the comparison would say nothing about the drawn text.
                const Size measured = TextLayers::measure(text, f, QFont::DemiBold);
                const auto l = TextLayers::watermarkLayout(style, out, s, measured);
                if (l.box.width() >= 0.45 * out.width) {
                    continue;  // at its widest the box may cut a long text
                }
                ++checked;
                const QFontMetricsF metrics(InterFont::font(f, QFont::DemiBold));
                // elidedText() returns the text unchanged if it fits the width, so equality means
                // that no ellipsis was needed.
                EXPECT_EQ(metrics.elidedText(text, Qt::ElideRight, l.textRect.width()), text)
                    << text.toStdString() << " at " << out.width << "x" << out.height << " scale "
                    << scale;
            }
        }
    }
    // There are 3 × 6 × 5 = 90 combinations. Without this count the test would also pass if the
    // widest-box exit skipped all of them.
    EXPECT_GT(checked, 60);
}

TEST(FrameGeometryTest, CursorScaleAndPictureChoice) {
    CursorDrawing::State state;
    state.cursorScale = 1.5;
    EXPECT_NEAR(CursorDrawing::drawScale(1, state), 1.5, 1e-12);
    EXPECT_NEAR(CursorDrawing::drawScale(1.0 / 3, state), 0.5, 1e-12);
    state.cursorScale = 0.5;
    // 0.25 × 0.5 would be 0.125; the drawn scale does not fall below 0.25, so the cursor stays
    // visible in small frames.
    EXPECT_NEAR(CursorDrawing::drawScale(0.25, state), 0.25, 1e-12);
    struct Case {
        bool clicking;
        std::optional<double> progress;
        bool hand;
        bool pulse;
    };
    // Negative progress means the click is still ahead: the hand appears early, and the pulse
    // waits for 0. A pressed button shows both, whatever the progress says.
    for (const Case c : {Case{false, std::nullopt, false, false}, Case{false, -0.5, true, false},
                         Case{false, 0.0, true, true}, Case{false, 1.0, true, true},
                         Case{true, std::nullopt, true, true}, Case{true, -1.0, true, true}}) {
        state.isClicking = c.clicking;
        state.clickAnimationProgress = c.progress;
        EXPECT_EQ(CursorDrawing::usesHand(state), c.hand);
        EXPECT_EQ(CursorDrawing::showsPulse(state), c.pulse);
    }
    state.cursorScale = 1;
    state.isClicking = true;
    // The state still carries progress −1 from the last case. With the button down the cursor is
    // drawn at 0.72 of its size.
    EXPECT_NEAR(CursorDrawing::drawScale(1, state), 0.72, 1e-12);
}

TEST(FrameGeometryTest, CursorTipLandsOnThePoint) {
    QImage full(20, 30, QImage::Format_ARGB32_Premultiplied);
    const CursorDrawing::Images images = CursorDrawing::makeImages({full, QPointF(4, 6)});
    const Point p{500, 300};
    // Full picture at scale 2: the hot spot (4, 6 from the top) goes to p.
    const Rect r = CursorDrawing::cursorRect(p, 2, images.full, images);
    // The hot spot is given from the top while y grows upwards, so it lies 30 − 6 = 24 above the
    // lower edge: 300 − 2 × 24 = 252. The next two checks read the tip back from the rectangle.
    expectRect(r, 492, 300 - 2 * 24, 40, 60);
    EXPECT_NEAR(r.minX() + 2 * 4, p.x, 1e-12);
    EXPECT_NEAR(r.maxY() - 2 * 6, p.y, 1e-12);
    // The half picture is drawn at half the size with its own hot spot on p.
    const Rect h = CursorDrawing::cursorRect(p, 2, images.half, images);
    // The half picture is 10 × 15 with its hot spot at (2, 3), so the origin is 500 − 2 × 2 = 496
    // and 300 − 2 × 12 = 276. Using the full picture's hot spot would make the tip jump when the
    // pictures switch.
    expectRect(h, 496, 300 - 24, 20, 30);
}

TEST(FrameGeometryTest, ClickPulseGrowsAndFades) {
    const Point p{100, 200};
    const auto start = CursorDrawing::pulse(p, 0, 1, 32);
    EXPECT_EQ(start.center, p);
    EXPECT_NEAR(start.radius, 0.09 * 32, 1e-12);
    EXPECT_NEAR(start.strokeAlpha, 0.34, 1e-12);
    EXPECT_NEAR(start.fillAlpha, 0.045, 1e-12);
    EXPECT_NEAR(start.lineWidth, 1.8, 1e-12);
    const auto end = CursorDrawing::pulse(p, 1, 1.5, 32);  // the scale counts as 1.2
    // The radius grows by 5 over the pulse, from 2.88 to 7.88, and is then multiplied by the
    // limited scale: 9.456.
    EXPECT_NEAR(end.radius, 1.2 * (0.09 * 32 + 5), 1e-12);
    EXPECT_EQ(end.strokeAlpha, 0);
    EXPECT_NEAR(end.lineWidth, 1.1, 1e-12);
    const auto small = CursorDrawing::pulse(p, 2, 0.3, 32);  // progress and scale limited
    // Progress 2 counts as 1 and scale 0.3 as 0.65, so the radius is about 5.12.
    EXPECT_NEAR(small.radius, 0.65 * (0.09 * 32 + 5), 1e-12);
    // With a cursor height of 0 just the growth remains, and it slows towards the end: halfway it
    // has reached 1 − 0.5³ = 0.875 of 5, which is 4.375.
    EXPECT_NEAR(CursorDrawing::pulse(p, 0.5, 1, 0).radius, 5 * (1 - 0.125), 1e-12);
}

TEST(FrameGeometryTest, MotionBlurRadiusAndAngle) {
    using Config = MotionBlurFilter::Config;
    // A movement of (0.3, 0.3) is 0.42 long, below 0.5, and gives no blur. In the next line the
    // length is exactly 0.5, which is not enough either: the limit must be passed.
    EXPECT_FALSE(MotionBlurFilter::blurFor({0.3, 0.3}, Config{12, 0.5}).has_value());
    EXPECT_FALSE(MotionBlurFilter::blurFor({0.5, 0}, Config{12, 0.5}).has_value());
    const auto strong = MotionBlurFilter::blurFor({3, 4}, Config{12, 0.5});
    ASSERT_TRUE(strong.has_value());
    // The movement is 5 long and the radius twice that, 10, still under the limit of 12. The limit
    // of 3 further down cuts the same movement to 3.
    EXPECT_NEAR(strong->radius, 10, 1e-12);
    EXPECT_NEAR(strong->angle, std::atan2(4.0, 3.0), 1e-12);
    EXPECT_NEAR(MotionBlurFilter::blurFor({3, 4}, Config{3, 0.5})->radius, 3, 1e-12);
    // A limit of 0 still yields a blur value with radius 0, not nullopt, so callers must handle
    // both.
    EXPECT_EQ(MotionBlurFilter::blurFor({3, 4}, Config{0, 0.5})->radius, 0);
}

}  // namespace
}  // namespace quillorbit
