// Pixel probes of composed frames.
#include "processing/VideoRenderer.h"

#include <gtest/gtest.h>

#include <QPainter>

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

TEST(VideoRendererTest, NewBufferHasTheRoundedOutputSize) {
    VideoRenderer renderer(probeCursor());
    const auto image =
        renderer.renderFrame(screenInputs(pattern(64, 36)), plainStyle(), {127.6, 71.2});
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), QSize(128, 71));
}

}  // namespace
}  // namespace quillorbit
