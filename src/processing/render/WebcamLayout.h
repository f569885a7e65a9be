#pragma once

#include "model/Geometry.h"
#include "model/StyleEnums.h"
#include "model/StylePreset.h"
#include "processing/render/ShadowLayer.h"

#include <QImage>
#include <QPainter>

#include <optional>

namespace quillorbit {

// Where and how the webcam picture is drawn: the bubble over the screen, the camera-only
// layout and the camera panel of the side-by-side layout. Geometry is in the y-up output
// canvas; every style length is multiplied by the canvas scale s. Not thread-safe (keeps
// scratch images and shadow caches between frames).
class WebcamLayout {
  public:
    // A uniform fit of an image into a rectangle: the transform and the rectangle covered.
    struct ImageFitLayout {
        AffineTransform transform;
        Rect covered;
    };
    // The two panels of the side-by-side layout.
    struct SideBySide {
        Rect screen;
        Rect camera;
    };

    // The bubble's size. While the output is magnified (zoomScale > 1.01) the size is
    // multiplied by webcamZoomScale limited to 0.8…1.5.
    static Size resolvedWebcamSize(const StylePreset& config, double canvasScale, double zoomScale);
    // The part of a picture of extent `extent` used for a target of `target`: the centred
    // square for a circle, else the largest centred part with the target's aspect.
    static Rect webcamCropRect(const Rect& extent, Size target, WebcamShape shape);
    // The bubble's lower-left corner: the anchor 20 × s inside `recording` at the style's
    // corner, moved by the style's offsets, kept at least a quarter of the bubble inside.
    static Point bubbleOrigin(const StylePreset& config, Size bubble, const Rect& recording,
                              double canvasScale);
    static SideBySide sideBySideRects(Size output, const StylePreset& config, double canvasScale);
    // The camera's rectangle in the camera-only layout.
    static Rect cameraOnlyRect(Size output, const StylePreset& config, double canvasScale);
    static ImageFitLayout fitImageLayout(const Rect& extent, const Rect& into);

    // Draws the bubble for `webcam` over the frame.
    void drawBubble(QPainter& painter, Size output, const QImage& webcam, const StylePreset& config,
                    const Rect& recording, double canvasScale, double zoomScale);
    // Draws the camera-only picture over the frame (the background is already there).
    void drawCameraOnly(QPainter& painter, Size output, const QImage& webcam,
                        const StylePreset& config, double canvasScale);
    // Draws the side-by-side camera panel, its shadow and its border over the frame.
    void drawSideBySideCamera(QPainter& painter, Size output, const QImage& webcam,
                              const StylePreset& config, const Rect& panel, double canvasScale);

    // The shadow a camera panel gets (camera-only and side-by-side).
    static DropShadow panelShadow(const Rect& panel, const StylePreset& config, double canvasScale);

    // The picture cropped, mirrored when asked, colour-adjusted and scaled to `target`, as a
    // top-down image whose bottom-left ⌈target⌉ pixel area holds the picture's (0, 0, target).
    // Kept until the picture (its QImage::cacheKey()), the target or the style's webcam values
    // change.
    void prepare(const QImage& webcam, Size target, WebcamShape shape, const StylePreset& config);
    const QImage& prepared() const { return prepared_; }

  private:
    // The bubble's shape mask: a circle, or a rounded rectangle of `cornerRadius`.
    struct BubbleMask {
        WebcamShape shape = WebcamShape::roundedRect;
        double cornerRadius = 0;
        bool operator==(const BubbleMask&) const = default;
    };
    struct PreparedKey {
        qint64 picture = 0;
        Size target;
        WebcamShape shape = WebcamShape::roundedRect;
        bool mirror = false;
        bool enhance = false;
        float brightness = 0;
        float contrast = 0;
        float saturation = 0;
        std::optional<BubbleMask> mask;
        bool operator==(const PreparedKey&) const = default;
    };
    struct MaskKey {
        Size bubble;
        BubbleMask mask;
        bool operator==(const MaskKey&) const = default;
    };

    // prepare(), then every pixel multiplied by the alpha of `mask` when one is given.
    void prepare(const QImage& webcam, Size target, WebcamShape shape, const StylePreset& config,
                 const std::optional<BubbleMask>& mask);
    // The mask of a bubble of `bubble` size, top-down like prepared(); rebuilt only when the
    // size or the shape changes.
    const QImage& bubbleMask(Size bubble, const BubbleMask& mask);

    QImage prepared_;
    std::optional<PreparedKey> preparedKey_;
    QImage mask_;
    std::optional<MaskKey> maskKey_;
    ShadowLayer bubbleShadow_;
    ShadowLayer panelShadow_;
};

}  // namespace quillorbit
