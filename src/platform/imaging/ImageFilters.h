#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

namespace quillorbit {

// Pixel filters on QImage. Every image is Format_ARGB32_Premultiplied and every coordinate is a
// device coordinate of the image (origin at the top-left pixel corner, y downward); callers
// that think in a y-up canvas convert before calling. Colour components below are in 0…1;
// (r, g, b, a) of a pixel are its unpremultiplied components unless marked "premultiplied".
class ImageFilters {
  public:
    // Edge handling of the blurs: pixels outside the image are transparent, or repeat the
    // nearest edge pixel.
    enum class Edge { Transparent, Clamp };

    // Rounded-rectangle generator: fills `rect` in `target` with `color`, corners of radius
    // min(radius, width / 2, height / 2) (at least 0; 0 gives a plain rectangle), antialiased:
    // a pixel's alpha is the colour's alpha times the share of the pixel inside the shape as
    // Qt's antialiasing rasteriser measures it. The shape is composited source-over; pixels
    // outside it stay as they were.
    static void fillRoundedRect(QImage& target, const QRectF& rect, double radius,
                                const QColor& color);

    // Blend with alpha mask over an empty background: every premultiplied component of
    // `image` is multiplied by the mask's alpha at the same pixel, out = in × mask.a. The mask
    // has the image's size; pixels where the mask is transparent become transparent.
    static void blendWithAlphaMask(QImage& image, const QImage& mask);
    // Every pixel of `mask` becomes `color` (premultiplied ARGB32) blended with the pixel's own
    // alpha as blendWithAlphaMask does: the same pixels as filling an image with `color` and
    // blending it with `mask`, without that second image.
    static void tintByAlpha(QImage& mask, std::uint32_t color);

    // Gaussian blur of standard deviation `sigma` pixels, approximated by three box passes in
    // each direction (widths from the standard box-size rule for three passes: the first
    // boxes have width wl = the largest odd integer ≤ √(12σ²/3 + 1), the last ones wl + 2, and
    // the count of small boxes is round((12σ² − 3wl² − 12wl − 9) / (−4wl − 4))). Each pass
    // replaces a premultiplied component by the mean of the `width` values centred on it;
    // outside values follow `edge`. sigma ≤ 0 leaves the image unchanged.
    static void gaussianBlur(QImage& image, double sigma, Edge edge = Edge::Transparent);

    // Directional motion blur: out(p) = (1 / n) Σ in(p + round(t·u)) for n taps t spread
    // evenly over −radius…radius along the unit vector u = (cos angle, −sin angle) in device
    // space (the angle is measured counter-clockwise in a y-up space, so device y flips),
    // n = 2·⌈radius⌉ + 1 capped at 25. Premultiplied components; outside pixels repeat the
    // nearest edge pixel. radius < 0.5 copies the source. `dst` is (re)allocated only when its
    // size or format differs from `src`.
    static void motionBlur(const QImage& src, QImage& dst, double radius, double angle);

    // Colour matrix with only the alpha row (0, 0, 0, alpha): every premultiplied component is
    // multiplied by `alpha` (clamped to 0…1).
    static void multiplyAlpha(QImage& image, double alpha);

    // Linear gradient over the whole image from `p0` (colour c0) to `p1` (colour c1): a pixel
    // centre p gets t = clamp(((p − p0)·(p1 − p0)) / |p1 − p0|², 0, 1) and the colour
    // c0 + (c1 − c0)·t per component. Replaces the image's content. p0 == p1 fills with c0.
    static void linearGradient(QImage& image, QPointF p0, QPointF p1, const QColor& c0,
                               const QColor& c1);

    // Radial gradient mask: a pixel centre at distance d from `center` gets white with alpha
    // 1 for d ≤ r0, 0 for d ≥ r1 and (r1 − d) / (r1 − r0) between. Replaces the image's
    // content.
    static void radialMask(QImage& image, QPointF center, double r0, double r1);

    // Colour controls on unpremultiplied components, in this order: saturation
    // c' = l + (c − l)·saturation with l = 0.2125 r + 0.7154 g + 0.0721 b; brightness
    // c'' = c' + brightness; contrast c''' = (c'' − 0.5)·contrast + 0.5; each result clamped
    // to 0…1. Alpha is kept.
    static void colorControls(QImage& image, double brightness, double contrast, double saturation);
};

}  // namespace quillorbit
