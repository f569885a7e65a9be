// Pixel probes of composed frames.
#include "processing/render/VideoRenderer.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillorbit {
namespace {

// A plain style: solid background, no padding, corners, shadow, motion blur or webcam extras.
StylePreset plainStyle() {
    StylePreset style;
    style.backgroundType = BackgroundType::solid;
    style.backgroundColor = {0, 0, 0.5, 1};
    style.padding = 0;
    style.margin = 0;
    style.cornerRadius = 0;
    style.shadowEnabled = false;
    style.motionBlurEnabled = false;
    style.webcamEnhanceEnabled = false;
    style.webcamBorderEnabled = false;
    style.webcamShadowEnabled = false;
    return style;
}

// A picture with a distinct colour at every pixel.
QImage pattern(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 13) % 256));
        }
    }
    return image;
}

// A cursor picture: transparent with one red pixel at its hot spot (5, 3).
CursorDrawing probeCursor() {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixel(5, 3, qRgb(255, 0, 0));
    return CursorDrawing({image, QPointF(5, 3)}, {image, QPointF(5, 3)});
}

VideoRenderer::FrameInputs screenInputs(const QImage& source) {
    VideoRenderer::FrameInputs in;
    in.sourceFrame = source;
    in.cursorScale = 1;
    return in;
}

QImage render(VideoRenderer& renderer, const VideoRenderer::FrameInputs& in,
              const StylePreset& style, int w = 320, int h = 180) {
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::magenta);
    renderer.renderFrame(in, style, out);
    return out;
}

TEST(VideoRendererTest, IdentityPassesTheSourceThroughUnchanged) {
    VideoRenderer renderer(probeCursor());
    const QImage source = pattern(320, 180);
    EXPECT_EQ(render(renderer, screenInputs(source), plainStyle()), source);
}

TEST(VideoRendererTest, ZoomedSourceIsPlacedUpright) {
    // Source space has y up: the picture's last rows are its bottom. Top half red, bottom half
    // blue, a green block in the bottom-left corner; zoomed 2× about the origin the canvas
    // shows the bottom-left quarter of the source.
    VideoRenderer renderer(probeCursor());
    QImage source(320, 180, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&source);
    painter.fillRect(0, 0, 320, 90, Qt::red);
    painter.fillRect(0, 90, 320, 90, Qt::blue);
    painter.fillRect(0, 140, 80, 40, Qt::green);
    painter.end();
    auto in = screenInputs(source);
    in.zoomTransform = AffineTransform::scale(2, 2);
    const QImage out = render(renderer, in, plainStyle());
    EXPECT_EQ(out.pixel(20, 170), QColor(Qt::green).rgb());
    EXPECT_EQ(out.pixel(300, 170), QColor(Qt::blue).rgb());
    EXPECT_EQ(out.pixel(300, 5), QColor(Qt::blue).rgb());
    in.zoomTransform = AffineTransform{2, 0, 0, 2, 0, -180};  // the top-left quarter
    EXPECT_EQ(render(renderer, in, plainStyle()).pixel(300, 5), QColor(Qt::red).rgb());
}

TEST(VideoRendererTest, CursorTipSitsOnTheRecordedPoint) {
    VideoRenderer renderer(probeCursor());
    QImage grey(320, 180, QImage::Format_ARGB32_Premultiplied);
    grey.fill(Qt::gray);
    struct Case {
        AffineTransform zoom;
        Point source;
        QPoint device;  // the pixel right-below the tip's canvas point
    };
    const Case cases[] = {
        {AffineTransform::identity(), {100, 50}, {100, 180 - 50}},
        {AffineTransform{2, 0, 0, 2, -100, -40}, {100, 50}, {100, 180 - 60}},
    };
    for (const Case& c : cases) {
        auto in = screenInputs(grey);
        in.zoomTransform = c.zoom;
        in.cursorPosition = c.source;
        in.cursorVisible = true;
        // 320 × 180 has the canvas scale 0.25; a cursor scale of 4 draws 1:1.
        in.cursorScale = 4;
        const QImage out = render(renderer, in, plainStyle());
        EXPECT_EQ(out.pixel(c.device), qRgb(255, 0, 0)) << c.device.x() << "," << c.device.y();
        EXPECT_EQ(out.pixel(c.device + QPoint(1, 0)), QColor(Qt::gray).rgb());
        EXPECT_EQ(out.pixel(c.device + QPoint(0, -1)), QColor(Qt::gray).rgb());
        in.cursorVisible = false;
        EXPECT_EQ(render(renderer, in, plainStyle()).pixel(c.device), QColor(Qt::gray).rgb());
    }
}

TEST(VideoRendererTest, GradientBackgroundRunsAlongItsAngle) {
    VideoRenderer renderer(probeCursor());
    StylePreset style = plainStyle();
    style.padding = 60;  // leave background visible around the screen
    style.backgroundType = BackgroundType::gradient;
    style.backgroundGradientColors = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    struct Case {
        double angle;
        QPoint first;  // nearer colour 1
        QPoint second;
    };
    for (const Case c : {Case{0, {2, 90}, {317, 90}}, Case{90, {160, 177}, {160, 2}},
                         Case{180, {317, 90}, {2, 90}}}) {
        style.backgroundGradientAngle = c.angle;
        const QImage out = render(renderer, screenInputs(pattern(320, 180)), style);
        const QColor a = out.pixelColor(c.first);
        const QColor b = out.pixelColor(c.second);
        EXPECT_GT(a.red(), a.blue() + 100) << c.angle;
        EXPECT_GT(b.blue(), b.red() + 100) << c.angle;
    }
}

TEST(VideoRendererTest, ShadowAppearsOnlyWithOpacity) {
    VideoRenderer renderer(probeCursor());
    StylePreset style = plainStyle();
    style.padding = 40;
    style.shadowEnabled = true;
    style.shadowRadius = 20;
    style.shadowOffsetY = -40;  // downward
    QImage white(320, 180, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    // Below the screen's bottom edge (P is 10 … 170 vertically; device rows 10 … 169).
    const QPoint below(160, 174);
    style.shadowEnabled = false;
    const QRgb background = render(renderer, screenInputs(white), style).pixel(below);
    style.shadowEnabled = true;
    style.shadowOpacity = 0;
    EXPECT_EQ(render(renderer, screenInputs(white), style).pixel(below), background);
    style.shadowOpacity = 1;
    EXPECT_LT(qBlue(render(renderer, screenInputs(white), style).pixel(below)), 100);
    style.shadowEnabled = false;
    EXPECT_EQ(render(renderer, screenInputs(white), style).pixel(below), background);
}

TEST(VideoRendererTest, WebcamMirrorFlipsLeftAndRight) {
    VideoRenderer renderer(probeCursor());
    StylePreset style = plainStyle();
    QImage camera(160, 90, QImage::Format_ARGB32_Premultiplied);
    camera.fill(Qt::blue);
    QPainter(&camera).fillRect(0, 0, 40, 90, Qt::green);  // left quarter
    auto in = screenInputs(pattern(320, 180));
    in.webcamFrame = camera;
    in.cameraLayoutMode = CameraLayoutMode::cameraOnly;
    // The camera-only inset at scale 0.25 is 11 px; the camera spans x 11 … 309.
    const QPoint left(20, 90);
    const QPoint right(300, 90);
    QImage out = render(renderer, in, style);
    EXPECT_EQ(out.pixel(left), QColor(Qt::green).rgb());
    EXPECT_EQ(out.pixel(right), QColor(Qt::blue).rgb());
    style.webcamMirror = true;
    out = render(renderer, in, style);
    EXPECT_EQ(out.pixel(left), QColor(Qt::blue).rgb());
    EXPECT_EQ(out.pixel(right), QColor(Qt::green).rgb());
}

TEST(VideoRendererTest, WebcamBubbleFollowsItsPictureAndStyle) {
    // The bubble is prepared once and kept while nothing changes: a new picture, the same
    // picture painted over, or new colour controls must each show on the next frame.
    VideoRenderer renderer(probeCursor());
    StylePreset style = plainStyle();
    const Size out{320, 180};
    const double s = VideoRenderer::canvasScale(out);
    const Size bubble = WebcamLayout::resolvedWebcamSize(style, s, 1);
    const Point origin = WebcamLayout::bubbleOrigin(
        style, bubble, VideoRenderer::screenPlacement({0, 0, 320, 180}, out, style, s).recording,
        s);
    const QPoint centre(static_cast<int>(origin.x + bubble.width / 2),
                        static_cast<int>(out.height - origin.y - bubble.height / 2));
    QImage camera(160, 90, QImage::Format_ARGB32_Premultiplied);
    camera.fill(Qt::blue);
    auto in = screenInputs(pattern(320, 180));
    in.webcamFrame = camera;
    in.cameraLayoutMode = CameraLayoutMode::defaultOverlay;
    EXPECT_EQ(render(renderer, in, style).pixel(centre), QColor(Qt::blue).rgb());
    QImage other(160, 90, QImage::Format_ARGB32_Premultiplied);
    other.fill(Qt::red);
    in.webcamFrame = other;
    EXPECT_EQ(render(renderer, in, style).pixel(centre), QColor(Qt::red).rgb());
    camera.fill(Qt::green);  // the first picture, painted over
    in.webcamFrame = camera;
    EXPECT_EQ(render(renderer, in, style).pixel(centre), QColor(Qt::green).rgb());
    style.webcamEnhanceEnabled = true;
    style.webcamBrightness = 0.12f;
    style.webcamContrast = 1;
    style.webcamSaturation = 1;
    const QRgb brighter = render(renderer, in, style).pixel(centre);
    EXPECT_NEAR(qRed(brighter), 31, 1);
    EXPECT_EQ(qGreen(brighter), 255);
    style.webcamEnhanceEnabled = false;
    EXPECT_EQ(render(renderer, in, style).pixel(centre), QColor(Qt::green).rgb());
}

TEST(VideoRendererTest, ShadowLayerKeepsTwoShadowsApart) {
    // Switching between two shadows builds each once and draws each as built alone.
    DropShadow small;
    small.rect = {40, 40, 60, 40};
    small.blur = 6;
    small.spread = 12;
    small.color = {0, 0, 0, 1};
    small.alpha = 1;
    DropShadow large = small;
    large.rect = {30, 30, 120, 80};
    const auto drawn = [](ShadowLayer& layer, const DropShadow& shadow) {
        QImage image(200, 150, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        layer.draw(painter, 150, shadow);
        return image;
    };
    ShadowLayer fresh;
    const QImage smallAlone = drawn(fresh, small);
    ShadowLayer layer;
    const QImage first = drawn(layer, small);
    const QImage second = drawn(layer, large);
    EXPECT_EQ(first, smallAlone);
    EXPECT_NE(second, first);
    EXPECT_EQ(drawn(layer, small), first);
    EXPECT_EQ(drawn(layer, large), second);
    EXPECT_EQ(layer.buildCount(), 2);
}

TEST(VideoRendererTest, AShadowBuiltAgainReusesOnlyAnImageLetGoOf) {
    DropShadow shadow;
    shadow.rect = {40, 40, 60, 40};
    shadow.blur = 6;
    shadow.spread = 12;
    shadow.cornerRadius = 8;
    shadow.color = {0.2, 0.1, 0.4, 1};
    shadow.alpha = 0.6;
    DropShadow moved = shadow;  // the same size elsewhere, another shape
    moved.rect = {10, 70, 60, 40};
    moved.cornerRadius = 0;
    const QImage alone = ShadowLayer::build(shadow).image;
    const QImage movedAlone = ShadowLayer::build(moved).image;
    ASSERT_NE(alone, movedAlone);

    ShadowLayer::Scratch scratch;
    ShadowLayer::Built held = ShadowLayer::build(shadow, &scratch);
    ShadowLayer::Built next = ShadowLayer::build(moved, &scratch);
    EXPECT_EQ(held.image, alone);  // still held: not drawn into
    EXPECT_EQ(next.image, movedAlone);
    const uchar* pages = next.image.constBits();
    held = {};
    next = {};
    EXPECT_EQ(ShadowLayer::build(shadow, &scratch).image, alone);
    EXPECT_EQ(scratch.image.constBits(), pages);
}

TEST(VideoRendererTest, LayoutsThatIgnoreInputs) {
    VideoRenderer renderer(probeCursor());
    const StylePreset style = plainStyle();
    QImage camera(160, 90, QImage::Format_ARGB32_Premultiplied);
    camera.fill(Qt::yellow);
    auto in = screenInputs(pattern(320, 180));
    in.cursorPosition = Point{100, 100};
    in.cursorScale = 4;

    // Camera only: no cursor even when it is visible.
    in.webcamFrame = camera;
    in.cameraLayoutMode = CameraLayoutMode::cameraOnly;
    in.cursorVisible = true;
    const QImage withCursor = render(renderer, in, style);
    in.cursorVisible = false;
    EXPECT_EQ(render(renderer, in, style), withCursor);

    // Without a webcam picture every mode draws the screen layout.
    in.cursorVisible = true;
    in.webcamFrame.reset();
    in.cameraLayoutMode = CameraLayoutMode::screenOnly;
    const QImage screenLayout = render(renderer, in, style);
    for (const auto mode : {CameraLayoutMode::sideBySide, CameraLayoutMode::cameraOnly,
                            CameraLayoutMode::defaultOverlay}) {
        in.cameraLayoutMode = mode;
        EXPECT_EQ(render(renderer, in, style), screenLayout);
    }
    // An empty caption draws nothing, like an absent one.
    in.subtitleText = QString();
    EXPECT_EQ(render(renderer, in, style), screenLayout);
    in.subtitleText = QStringLiteral("caption");
    EXPECT_NE(render(renderer, in, style), screenLayout);
}

TEST(VideoRendererTest, BlankOrDisabledWatermarkLeavesTheFrameUnchanged) {
    VideoRenderer renderer(probeCursor());
    StylePreset style = plainStyle();
    const auto in = screenInputs(pattern(320, 180));
    const QImage plain = render(renderer, in, style);
    style.watermarkEnabled = true;
    style.watermarkText = QStringLiteral("  \n ");
    EXPECT_EQ(render(renderer, in, style), plain);
    style.watermarkEnabled = false;
    style.watermarkText = QStringLiteral("brand");
    EXPECT_EQ(render(renderer, in, style), plain);
    style.watermarkEnabled = true;
    EXPECT_NE(render(renderer, in, style), plain);
}

TEST(VideoRendererTest, OverlaysApplyInOrder) {
    // A blur over a highlight softens the highlight's outline; the other order keeps it sharp.
    VideoRenderer renderer(probeCursor());
    QImage black(320, 180, QImage::Format_ARGB32_Premultiplied);
    black.fill(Qt::black);
    OverlayElement highlight;
    highlight.type = OverlayType::highlight;
    highlight.rect = {0.25, 0.25, 0.5, 0.5};
    highlight.intensity = 1;
    OverlayElement blur = highlight;
    blur.type = OverlayType::blur;
    blur.rect = {0.2, 0.2, 0.6, 0.6};
    auto in = screenInputs(black);
    in.activeOverlays = {highlight, blur};
    const QImage blurred = render(renderer, in, plainStyle());
    in.activeOverlays = {blur, highlight};
    const QImage sharp = render(renderer, in, plainStyle());
    // The highlight's left edge is at x = 80; 6 px outside it only the blurred one has its
    // colour (both have the blur box's faint white fill).
    EXPECT_LT(qRed(sharp.pixel(74, 90)), 12);
    EXPECT_GT(qRed(blurred.pixel(74, 90)), qRed(sharp.pixel(74, 90)) + 15);
}

// The red weight along device row y between columns from … to − 1: its total (Σ red / 255),
// its mean column and its standard deviation in pixels.
struct RowSpread {
    double mass = 0;
    double mean = 0;
    double sd = 0;
};

RowSpread redSpread(const QImage& image, int y, int from, int to) {
    RowSpread r;
    double sum = 0;
    double squares = 0;
    for (int x = from; x < to; ++x) {
        const double m = qRed(image.pixel(x, y)) / 255.0;
        r.mass += m;
        sum += m * x;
        squares += m * x * x;
    }
    r.mean = sum / r.mass;
    r.sd = std::sqrt(std::max(squares / r.mass - r.mean * r.mean, 0.0));
    return r;
}

// A one-pixel red column at x = 160 on black, 320 × 180, and a plain style with a motion blur
// of strength 4 and padding, so the fit shrinks the screen (scale k < 1).
struct RedColumn {
    RedColumn() {
        source.fill(Qt::black);
        QPainter(&source).fillRect(160, 0, 1, 180, Qt::red);
        style.padding = 80;  // 20 px at the canvas scale 0.25
        style.motionBlurEnabled = true;
        style.motionBlurStrength = 4;
        const Size out{320, 180};
        placement = VideoRenderer::screenPlacement({0, 0, 320, 180}, out, style,
                                                   VideoRenderer::canvasScale(out));
    }
    QImage source{320, 180, QImage::Format_ARGB32_Premultiplied};
    StylePreset style = plainStyle();
    VideoRenderer::ScreenPlacement placement;
};

TEST(VideoRendererTest, MotionBlurStreaksAlongTheMotionAtTheFittedLength) {
    // A one-pixel red column on black, fitted into place with padding (scale k < 1). A
    // sideways motion of radius 4 smears it over the taps' offsets round(t), t spread evenly
    // over ±4k, keeping its weight and centre; a vertical motion leaves the row as it was.
    VideoRenderer renderer(probeCursor());
    const RedColumn scene;
    const StylePreset& style = scene.style;
    const double k = scene.placement.k;
    ASSERT_LT(k, 0.9);
    const double centre = scene.placement.fit.apply(Point{160.5, 90}).x - 0.5;
    const int y = 90;

    auto in = screenInputs(scene.source);
    const QImage still = render(renderer, in, style);
    const RowSpread sharp = redSpread(still, y, 100, 220);
    EXPECT_NEAR(sharp.mean, centre, 0.3);

    const int n = 2 * static_cast<int>(std::ceil(4 * k)) + 1;
    double tapVariance = 0;
    for (int i = 0; i < n; ++i) {
        const double offset = std::round(-4 * k + 8 * k * i / (n - 1));
        tapVariance += offset * offset / n;
    }
    in.motionBlurVelocity = {10, 0};
    const QImage sideways = render(renderer, in, style);
    const RowSpread streak = redSpread(sideways, y, 100, 220);
    EXPECT_NEAR(streak.mass, sharp.mass, 0.03);
    EXPECT_NEAR(streak.mean, centre, 0.3);
    EXPECT_NEAR(streak.sd, std::sqrt(sharp.sd * sharp.sd + tapVariance), 0.15);
    // Outside the screen's rectangle the background is untouched.
    EXPECT_EQ(sideways.pixel(5, y), still.pixel(5, y));
    EXPECT_EQ(sideways.pixel(160, 3), still.pixel(160, 3));

    in.motionBlurVelocity = {0, 10};
    const RowSpread upright = redSpread(render(renderer, in, style), y, 100, 220);
    EXPECT_NEAR(upright.sd, sharp.sd, 0.05);
    EXPECT_NEAR(upright.mean, centre, 0.3);
}

TEST(VideoRendererTest, MotionBlurOfAZoomedScreenStreaksAtTheFittedLength) {
    // Zoomed in 2× the screen is drawn larger than its pixels, which are blurred before they
    // are scaled: the taps lie round(t) source pixels apart, t spread evenly over the radius
    // in source pixels, 4k / 2k; on the frame they are 2k times as far apart. The streak keeps
    // its weight and centre, and a motion at an angle spreads a row by its sideways share.
    VideoRenderer renderer(probeCursor());
    const RedColumn scene;
    const StylePreset& style = scene.style;
    const double k = scene.placement.k;
    const AffineTransform zoom{2, 0, 0, 2, -160, -90};
    const double scale = 2 * k;
    const double centre = scene.placement.fit.apply(zoom.apply(Point{160.5, 90})).x - 0.5;
    const int y = 90;

    auto in = screenInputs(scene.source);
    in.zoomTransform = zoom;
    const RowSpread sharp = redSpread(render(renderer, in, style), y, 60, 260);
    EXPECT_NEAR(sharp.mean, centre, 0.3);

    const double sourceRadius = 4 * k / scale;
    const int n = 2 * static_cast<int>(std::ceil(sourceRadius)) + 1;
    const auto tapVariance = [&](double share) {
        double v = 0;
        for (int i = 0; i < n; ++i) {
            const double t = -sourceRadius + 2 * sourceRadius * i / (n - 1);
            const double offset = std::round(t * share) * scale;
            v += offset * offset / n;
        }
        return v;
    };
    struct Case {
        Point velocity;
        double sideways;  // cos of the motion's angle
    };
    for (const Case& c : {Case{{10, 0}, 1.0}, Case{{-10, 0}, -1.0}, Case{{6, 8}, 0.6}}) {
        in.motionBlurVelocity = c.velocity;
        const RowSpread streak = redSpread(render(renderer, in, style), y, 60, 260);
        EXPECT_NEAR(streak.mass, sharp.mass, 0.05) << c.velocity.x << "," << c.velocity.y;
        EXPECT_NEAR(streak.mean, centre, 0.3) << c.velocity.x << "," << c.velocity.y;
        EXPECT_NEAR(streak.sd, std::sqrt(sharp.sd * sharp.sd + tapVariance(c.sideways)), 0.2)
            << c.velocity.x << "," << c.velocity.y;
    }
}

TEST(VideoRendererTest, MotionBlurOfAZoomedOutScreenFadesAtItsEdges) {
    // Zoomed out, the screen ends inside the canvas: a sideways motion streaks its edge into
    // the transparent outside, so the pixels just inside its left edge let the background
    // through, while those away from the edges stay the screen's red.
    VideoRenderer renderer(probeCursor());
    QImage source(320, 180, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::red);
    StylePreset style = plainStyle();
    style.padding = 20;
    style.motionBlurEnabled = true;
    style.motionBlurStrength = 4;
    auto in = screenInputs(source);
    in.zoomTransform = AffineTransform{0.9, 0, 0, 0.9, 16, 9};
    const Size out{320, 180};
    const auto placement = VideoRenderer::screenPlacement(
        VideoRenderer::screenExtent({320, 180}, in.zoomTransform, out), out, style,
        VideoRenderer::canvasScale(out));
    const int edge = static_cast<int>(std::ceil(placement.placed.minX())) + 1;
    const QImage still = render(renderer, in, style);
    ASSERT_EQ(still.pixel(edge, 90), qRgb(255, 0, 0));
    in.motionBlurVelocity = {10, 0};
    const QImage moving = render(renderer, in, style);
    EXPECT_GT(qBlue(moving.pixel(edge, 90)), 10);
    EXPECT_EQ(moving.pixel(160, 90), qRgb(255, 0, 0));
}

TEST(VideoRendererTest, OpaqueScreensSkipOnlyTheBackdropTheyCover) {
    // Under an opaque screen the backdrop is not copied, so those pixels keep whatever the
    // target held until the screen paints them: a frame must not depend on the target's old
    // content, down to the pixels next to rounded corners, shadows, blurred and clipped edges,
    // and must equal the frame composed over the whole backdrop.
    VideoRenderer renderer(probeCursor());
    const QImage source = pattern(320, 180);
    const QImage rgb32 = source.convertToFormat(QImage::Format_RGB32);
    StylePreset framed = plainStyle();
    framed.padding = 60;
    framed.cornerRadius = 60;
    framed.shadowEnabled = true;
    framed.shadowRadius = 20;
    framed.motionBlurEnabled = true;
    framed.motionBlurStrength = 6;
    QImage camera(160, 90, QImage::Format_ARGB32_Premultiplied);
    camera.fill(Qt::yellow);
    const struct {
        const char* name;
        StylePreset style;
        AffineTransform zoom;
        Point velocity;
        CameraLayoutMode mode;
    } cases[] = {
        {"plain, zoomed in",
         plainStyle(),
         AffineTransform::scale(2, 2),
         {},
         CameraLayoutMode::screenOnly},
        {"framed, zoomed in off-centre",
         framed,
         AffineTransform{1.7, 0, 0, 1.7, -3.3, -1.9},
         {},
         CameraLayoutMode::screenOnly},
        {"framed, blurred",
         framed,
         AffineTransform::scale(2, 2),
         {7, 3},
         CameraLayoutMode::defaultOverlay},
        {"framed, zoomed out, blurred",
         framed,
         AffineTransform{0.73, 0, 0, 0.73, 20.4, 10.2},
         {6, -4},
         CameraLayoutMode::screenOnly},
        {"side by side, blurred",
         framed,
         AffineTransform::scale(2, 2),
         {-5, 0},
         CameraLayoutMode::sideBySide},
        {"side by side, zoomed out, blurred",
         framed,
         AffineTransform::scale(0.6, 0.6),
         {0, 5},
         CameraLayoutMode::sideBySide},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto in = screenInputs(source);
        in.zoomTransform = c.zoom;
        in.motionBlurVelocity = c.velocity;
        in.webcamFrame = camera;
        in.cameraLayoutMode = c.mode;
        const QImage wholeBackdrop = render(renderer, in, c.style);
        in.sourceIsOpaque = true;
        EXPECT_EQ(render(renderer, in, c.style), wholeBackdrop);
        QImage overGreen(320, 180, QImage::Format_ARGB32_Premultiplied);
        overGreen.fill(Qt::green);
        renderer.renderFrame(in, c.style, overGreen);
        EXPECT_EQ(overGreen, wholeBackdrop);
        // A Format_RGB32 source is opaque without the promise.
        in.sourceIsOpaque = false;
        in.sourceFrame = rgb32;
        overGreen.fill(Qt::green);
        renderer.renderFrame(in, c.style, overGreen);
        EXPECT_EQ(overGreen, render(renderer, in, c.style));
    }
}

TEST(VideoRendererTest, NewBufferHasTheRoundedOutputSize) {
    VideoRenderer renderer(probeCursor());
    const auto image =
        renderer.renderFrame(screenInputs(pattern(64, 36)), plainStyle(), {127.6, 71.2});
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), QSize(128, 71));
}

}  // namespace
}  // namespace quillorbit
