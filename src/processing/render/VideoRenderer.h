#pragma once

#include "model/CameraLayoutSegment.h"
#include "model/Geometry.h"
#include "model/KeyPressEvent.h"
#include "model/OverlayElement.h"
#include "model/StylePreset.h"
#include "model/TitleCardSegment.h"
#include "platform/imaging/MotionBlurKernel.h"
#include "platform/imaging/ScaledImageDraw.h"
#include "processing/render/CursorDrawing.h"
#include "processing/render/FrameBackground.h"
#include "processing/render/MotionBlurFilter.h"
#include "processing/render/ShadowLayer.h"
#include "processing/render/TextLayers.h"
#include "processing/render/WebcamLayout.h"

#include <QImage>
#include <QList>
#include <QString>

#include <optional>

namespace quillorbit {

// Composes one output frame: background, the recorded screen moved by the frame's zoom and
// placed with rounded corners and a shadow, the cursor with its click pulse, the webcam, key
// badges, overlays, the caption line, title cards and the watermark.
//
// Spaces: source space is pixels of the recorded frame and the output canvas pixels of the
// output frame, both with the origin at the bottom left and y up; a QImage is top-down and
// CanvasSpace converts. Every style length is multiplied by canvasScale(W, H).
//
// Not thread-safe: one owner calls it frame after frame from one flow. It keeps, between
// frames, only caches that never change the output: the background with its key, the
// background with the screen's shadow, built shadows and scratch images.
class VideoRenderer {
  public:
    // Everything one output frame shows; the caller sets every field.
    struct FrameInputs {
        QImage sourceFrame;                   // the recorded screen picture at this time
        double timestamp = 0;                 // carried for the caller; not read here
        AffineTransform zoomTransform;        // source space to output canvas
        std::optional<Point> cursorPosition;  // source space; absent without a sample
        bool cursorVisible = false;
        float cursorAlpha = 1;
        double cursorScale = 1;
        bool isClicking = false;
        // −1…0 before a click, 0…1 after it; absent when no click is near.
        std::optional<double> clickAnimationProgress;
        std::optional<QImage> webcamFrame;  // absent when the webcam is off or has no picture
        QList<KeyPressEvent> activeShortcuts;
        std::optional<QString> subtitleText;
        Point motionBlurVelocity;  // output pixels per 1/60 s; (0, 0) outside transitions
        QList<OverlayElement> activeOverlays;
        QList<TitleCardSegment> activeTitleCards;
        double zoomScale = 1;  // output pixels per source pixel of the frame's transform
        CameraLayoutMode cameraLayoutMode = CameraLayoutMode::defaultOverlay;
        // The caller's promise that every pixel of sourceFrame is opaque (decoded video
        // frames are): the backdrop under the screen is then not copied. A Format_RGB32
        // source is taken as opaque either way.
        bool sourceIsOpaque = false;
    };

    // Where the screen layout puts the screen image of extent e on a W × H canvas.
    struct ScreenPlacement {
        double k = 1;               // scale of the screen image
        Rect placed;                // P: the screen's rectangle, centred
        AffineTransform fit;        // maps e onto P
        AffineTransform cursorMap;  // F: the whole canvas fitted the same way
        Rect recording;             // R = F of the whole canvas
    };

    // The theme's cursors (or our drawn ones).
    VideoRenderer();
    explicit VideoRenderer(CursorDrawing cursors);

    // max(min(W, H) / 1080, 0.25).
    static double canvasScale(Size output);
    // The part of the canvas the zoomed source covers: the transformed source rectangle cut
    // to (0, 0, W, H).
    static Rect screenExtent(Size source, const AffineTransform& zoom, Size output);
    static ScreenPlacement screenPlacement(const Rect& extent, Size output,
                                           const StylePreset& config, double canvasScale);
    // The shadow of the screen rectangle P, or none when the opacity is not above 0.
    static std::optional<DropShadow> screenShadow(const Rect& placed, const StylePreset& config,
                                                  double canvasScale);

    // The composed frame in a new W × H image (W, H rounded, at least 1); none when the image
    // cannot be allocated.
    std::optional<QImage> renderFrame(const FrameInputs& inputs, const StylePreset& config,
                                      Size outputSize);
    // Composes into `target`, whose size is the output size. A target that is neither
    // Format_ARGB32_Premultiplied nor Format_RGB32 is converted first. Nothing is allocated
    // per frame once the caches are warm.
    void renderFrame(const FrameInputs& inputs, const StylePreset& config, QImage& target);

    const FrameBackground& background() const { return background_; }
    const CursorDrawing& cursors() const { return cursors_; }
    // How many times the background with the screen's shadow has been built.
    int backdropBuildCount() const { return backdropBuilds_; }

  private:
    struct BackdropKey {
        int backgroundBuild = 0;
        std::optional<DropShadow> shadow;
        bool operator==(const BackdropKey&) const = default;
    };

    const QImage& backdrop(Size output, const StylePreset& config,
                           const std::optional<DropShadow>& shadow);
    // The screen: `source` through the zoom and then `fit`, cut to `clip` with corners of
    // `radius` and to `within`. A blur is applied once the screen is fitted, with its radius
    // scaled by the fit, over the pixels it can reach. `opaque`: the caller's promise that every
    // pixel of the source is.
    void drawScreen(QPainter& painter, const QImage& source, bool opaque,
                    const AffineTransform& zoom, const AffineTransform& fit,
                    const std::optional<MotionBlurFilter::Blur>& blur, const Rect& clip,
                    double radius, const std::optional<Rect>& within);
    // drawScreen's blur over the source pixels: `toDevice` (source image to device) is a
    // uniform scale and a translation, `sourceRadius` the blur's radius in source pixels.
    // Draws nothing and answers false where the screen does not cover the fitted canvas within
    // the blur's reach of what the clip shows.
    bool drawBlurredSource(QPainter& painter, const QImage& source, bool opaque,
                           const QTransform& toDevice, const AffineTransform& fit,
                           double sourceRadius, double angle, const Rect& clip, double radius,
                           const std::optional<Rect>& within);
    // The device pixels drawScreen paints with the pixels of an opaque source whatever lies
    // below them, so the backdrop need not be copied there; empty unless `opaque`.
    static QRect opaqueScreenInterior(const QImage& source, bool opaque,
                                      const AffineTransform& zoom, const AffineTransform& fit,
                                      const std::optional<MotionBlurFilter::Blur>& blur,
                                      double canvasHeight, const Rect& clip, double radius,
                                      const std::optional<Rect>& within);
    // Draws `image` through `toDevice` cut to `clip` with corners of `radius` like
    // LayerPainter::drawClipped, with `blur` over its rows first, straight into the painter's
    // image in one pass; answers false, drawing nothing, where that path does not apply (a
    // transform that is not one scale on both axes, a `within` cut, other formats).
    bool drawScaled(QPainter& painter, const QImage& image, bool opaque, const QTransform& toDevice,
                    MotionBlurKernel* blur, const Rect& clip, double radius,
                    const std::optional<Rect>& within);
    void drawTextLayers(const FrameInputs& inputs, const StylePreset& config, double s,
                        QImage& target);

    CursorDrawing cursors_;
    FrameBackground background_;
    WebcamLayout webcam_;
    TextLayers text_;
    std::optional<BackdropKey> backdropKey_;
    QImage backdrop_;
    ShadowLayer::Scratch shadowScratch_;  // the backdrop's shadow, built again as it moves
    int backdropBuilds_ = 0;
    struct CoverageKey {
        QRectF clip;
        double radius = 0;
        QRect bounds;
        bool operator==(const CoverageKey&) const = default;
    };
    std::optional<CoverageKey> coverageKey_;
    ScaledImageDraw::Coverage coverage_;
    ScaledImageDraw scaledDraw_;
    MotionBlurKernel blurKernel_;
    QImage fitted_;   // the screen through the zoom and the fit, before the motion blur
    QImage blurred_;  // after it (or the source pixels blurred before the fit)
};

}  // namespace quillorbit
