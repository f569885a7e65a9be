/*
 * Lays out and paints the text and annotation layers of a frame: captions, key press badges,
 * overlays, title cards and the watermark. The drawing methods take the canvas size from the frame
 * and pass it with the scale `s` to layout functions, which return rectangles in y-up pixels;
 * these are flipped to device space only when painted. Badges and the watermark measure their text
 * before layout, because the box grows with it. The layouts keep no state, and the blur overlay
 * alone holds a buffer between calls.
 */
#include "processing/render/TextLayers.h"

#include "platform/imaging/ImageFilters.h"
#include "platform/imaging/InterFont.h"
#include "processing/render/CanvasSpace.h"
#include "processing/render/LayerPainter.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quillorbit {

namespace {

// Counts what a reader sees as characters: a letter followed by a combining accent is one, though
// it takes two QChars. Empty text gives 0.
qsizetype characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

// Only alpha is clamped; red, green and blue must already lie between 0 and 1.
QColor rgba(double r, double g, double b, double a) {
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                            static_cast<float>(std::clamp(a, 0.0, 1.0)));
}

// The given alpha replaces the colour's own instead of multiplying it.
QColor withAlpha(const CodableColor& color, double alpha) {
    CodableColor c = color.sanitized();
    c.a = std::clamp(alpha, 0.0, 1.0);
    return c.toQColor();
}

// One line of `text`, cut at the tail to fit `rect`, aligned by `flags` at the top of the
// rectangle.
void drawLine(QPainter& painter, double canvasHeight, const Rect& rect, const QString& text,
              const QFont& font, const QColor& color, Qt::Alignment flags) {
    // The rectangle can shrink to nothing on small canvases, and the negated tests also stop NaN
    // sizes.
    if (text.isEmpty() || !(rect.width() > 0) || !(rect.height() > 0)) {
        return;
    }
    const QFontMetricsF metrics(font);
    // The metrics come from the very font that paints, so the cut matches the drawn width.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, rect.width());
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(CanvasSpace::toDevice(rect, canvasHeight), flags | Qt::AlignTop, shown);
    painter.restore();
}

}  // namespace

TextLayers::CaptionLayout TextLayers::captionLayout(const StylePreset& config, Size out, double s) {
    CaptionLayout layout;
    // The minimum of 14 applies before scaling, so it grows with the canvas. At `s` = 1 a size of
    // 20 gives a 56 pixel box, since 2.75 × 20 is only 55; a size of 24 gives 66.
    const double f = std::max(config.subtitleFontSize, 14.0) * s;
    const double h = std::max(56 * s, 2.75 * f);
    const double m = 40 * s;
    // The box keeps a margin on both sides when the canvas is too narrow for 760 scaled pixels.
    const double w = std::min(760 * s, out.width - 2 * m);
    const double x = out.width / 2 - w / 2;
    // With y pointing up, the bottom margin is simply `m`, and the top position has to subtract
    // the box height as well.
    double y = m;
    switch (config.subtitlePosition) {
        case SubtitlePosition::bottomCenter:
            y = m;
            break;
        case SubtitlePosition::middleCenter:
            y = out.height / 2 - h / 2;
            break;
        case SubtitlePosition::topCenter:
            y = out.height - h - m;
            break;
    }
    layout.box = {x, y, w, h};
    layout.fontSize = f;
    layout.cornerRadius = 14 * s;
    // A character is reckoned at 0.52 of the font size. A 760 pixel box at size 20 gives 760 /
    // 10.4, so 73 characters. The inner maximum keeps the divisor at 1 or more, and the result
    // never falls below 22.
    layout.maxLineLength = std::max(static_cast<int>(std::floor(w / std::max(0.52 * f, 1.0))), 22);
    layout.backgroundAlpha =
        std::clamp(static_cast<double>(config.subtitleBackgroundOpacity), 0.0, 1.0);
    return layout;
}

// Fills lines greedily and returns at most two; the words after them are dropped. Only spaces
// separate words, and a word longer than the limit stays whole on a line of its own.
QString TextLayers::wrap(const QString& text, int maxLineLength) {
    QStringList lines;
    QString current;
    qsizetype currentLength = 0;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype length = characterCount(word);
        if (current.isEmpty()) {
            current = word;
            currentLength = length;
        } else if (currentLength + 1 + length > maxLineLength) {
            // With a limit of 7, "one two three four" gives "one two" (3 + 1 + 3 fits exactly),
            // then "three"; "four" no longer fits, so the second line closes and the text ends
            // there.
            lines.append(current);
            if (lines.size() == 2) {
                return lines.join(QLatin1Char('\n'));
            }
            current = word;
            currentLength = length;
        } else {
            current += QLatin1Char(' ') + word;
            currentLength += 1 + length;
        }
    }
    if (!current.isEmpty()) {
        lines.append(current);
    }
    return lines.join(QLatin1Char('\n'));
}

// Takes the widest line and the height of all lines. Empty text still counts as one line, so it
// has a height but no width.
Size TextLayers::measure(const QString& text, double fontSize, int weight) {
    const QFontMetricsF metrics(InterFont::font(fontSize, static_cast<QFont::Weight>(weight)));
    const QStringList lines = text.split(QLatin1Char('\n'));
    double width = 0;
    for (const QString& line : lines) {
        width = std::max(width, metrics.horizontalAdvance(line));
    }
    // The first line takes the font's height and each further line adds one line spacing, the
    // distance between baselines.
    const double height = metrics.height() + (lines.size() - 1) * metrics.lineSpacing();
    return {width, height};
}

// Shared by the measuring in drawBadge and by badgeLayout, so the box is sized for the same font
// that is painted.
double TextLayers::badgeFontSize(const StylePreset& config, double s) {
    return std::clamp(config.shortcutBadgeFontSize, 12.0, 34.0) * s;
}

TextLayers::BadgeLayout TextLayers::badgeLayout(const StylePreset& config, Size out, double s,
                                                Size text) {
    BadgeLayout layout;
    const double f = badgeFontSize(config, s);
    const double h = std::max(1.95 * f, 34 * s);
    const double q = std::max(1.05 * f, 18 * s);
    // The 30 scaled pixels held back are the two side margins of 15. At font size 20 and `s` = 1,
    // `h` is 39 and `q` is 21: text 50 wide gives a width of 92, while text 10 wide gets the
    // minimum of 70.2 instead of 52. That minimum also wins over the canvas limit.
    const double w = std::max(1.8 * h, std::min(out.width - 30 * s, 2 * q + text.width));
    const double n = 15 * s;
    switch (config.shortcutBadgePosition) {
        case ShortcutPosition::bottomCenter:
            layout.box = {out.width / 2 - w / 2, n, w, h};
            break;
        case ShortcutPosition::bottomLeft:
            layout.box = {n, n, w, h};
            break;
        case ShortcutPosition::bottomRight:
            layout.box = {out.width - w - n, n, w, h};
            break;
        case ShortcutPosition::topCenter:
            layout.box = {out.width / 2 - w / 2, out.height - h - n, w, h};
            break;
    }
    layout.fontSize = f;
    // The floor of 0.15 keeps a faint fill even at zero opacity: the dark pill then has alpha 0.75
    // × 0.15, about 0.11.
    const double b =
        std::clamp(static_cast<double>(config.shortcutBadgeBackgroundOpacity), 0.15, 1.0);
    switch (config.shortcutBadgeStyle) {
        case ShortcutBadgeStyle::pillDark:
            layout.cornerRadius = h / 2;
            layout.fill = rgba(0, 0, 0, 0.75 * b);
            layout.text = Qt::white;
            break;
        case ShortcutBadgeStyle::pillLight:
            layout.cornerRadius = h / 2;
            layout.fill = rgba(1, 1, 1, 0.9 * b);
            layout.text = Qt::black;
            break;
        case ShortcutBadgeStyle::minimal:
            layout.cornerRadius = 8 * s;
            layout.fill = rgba(0, 0, 0, 0.5 * b);
            layout.text = Qt::white;
            break;
        case ShortcutBadgeStyle::roundedRect:
            layout.cornerRadius = 10 * s;
            layout.fill = rgba(0, 0, 0, 0.75 * b);
            layout.text = Qt::white;
            break;
    }
    // This must come after the style switch, whose colours it overwrites. The style still decides
    // the corner radius, and the opacity applies without the style's own factor.
    if (config.shortcutBadgeUseCustomColors) {
        layout.fill = withAlpha(config.shortcutBadgeBackgroundColor, b);
        layout.text = config.shortcutBadgeTextColor.sanitized().toQColor();
    }
    return layout;
}

// Converts a rectangle given in fractions of the canvas into pixels that lie within it, or returns
// nothing when the result is too small to draw.
std::optional<Rect> TextLayers::overlayRect(const Rect& r, Size out) {
    auto side = [](double v) {
        // Written as a negated comparison so that NaN becomes the minimum side too.
        if (!(v >= 0.02)) {
            return 0.02;
        }
        return std::min(v, 1.0);
    };
    auto position = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
    const double w = side(r.width());
    const double h = side(r.height());
    const double x = position(r.x());
    const double y = position(r.y());
    // A rectangle that would run over the edge is moved back, not shortened: x 0.9 and width 0.3
    // on a 1000 pixel canvas start at 700, not 900.
    const Rect pixels{std::max(0.0, std::min(x * out.width, out.width - w * out.width)),
                      std::max(0.0, std::min(y * out.height, out.height - h * out.height)),
                      std::min(w * out.width, out.width), std::min(h * out.height, out.height)};
    // The minimum side of 0.02 can still be tiny: on a canvas 100 pixels wide it is 2 pixels,
    // which is not drawn.
    if (!(pixels.width() > 2 && pixels.height() > 2)) {
        return std::nullopt;
    }
    return pixels;
}

// Intensity 0.5 gives 14 scaled pixels; below about 0.14 the lower bound of 4 takes over, so the
// blur never vanishes.
double TextLayers::overlayBlurRadius(double intensity, double s) {
    return std::clamp(28 * intensity, 4.0, 28.0) * s;
}

// A fifth of the shorter side, capped: 50 pixels give a radius of 10, while 100 pixels give 14 at
// `s` = 1.
double TextLayers::overlayCornerRadius(const Rect& pixels, double s) {
    return std::min(std::min(pixels.width(), pixels.height()) / 5, 14 * s);
}

// A section card is a lower third whatever its style says, so the style alone must not be used to
// choose the layout.
bool TextLayers::isLowerThird(const TitleCardSegment& card) {
    return card.style == TitleCardStyle::lowerThird || card.kind == TitleCardKind::section;
}

double TextLayers::cardOpacity(const TitleCardSegment& card) {
    return std::clamp(static_cast<double>(card.backgroundOpacity), 0.1, 0.95);
}

TextLayers::LowerThirdLayout TextLayers::lowerThirdLayout(const TitleCardSegment& card, Size out,
                                                          double s) {
    LowerThirdLayout layout;
    // The 86 pixel minimum height is not scaled, so the panel keeps room for its text, whose font
    // sizes also have unscaled minimums.
    layout.panel = {0.07 * out.width, 0.1 * out.height, 0.56 * out.width, std::max(126 * s, 86.0)};
    layout.accentBar = {layout.panel.x(), layout.panel.y(), std::max(6 * s, 5.0),
                        layout.panel.height()};
    const Rect area{layout.panel.x() + 24 * s, layout.panel.y() + 18 * s,
                    layout.panel.width() - 48 * s, layout.panel.height() - 36 * s};
    // The title starts at the middle of the area and the subtitle stays below it. On 1280 × 720 at
    // `s` = 1 the title spans y 135 to 175.5 and the subtitle 98 to 130.4, so the two do not
    // overlap.
    layout.title = {area.x(), area.midY(), area.width(), 0.45 * area.height()};
    layout.subtitle = {area.x(), area.minY() + 8 * s, area.width(), 0.36 * area.height()};
    layout.titleFont = std::max(30 * s, 18.0);
    layout.subtitleFont = std::max(17 * s, 12.0);
    // The card's opacity may reach 0.95, but the panel stops at 0.78 so that some of the picture
    // shows through.
    layout.panelAlpha = std::min(cardOpacity(card), 0.78);
    return layout;
}

TextLayers::FullScreenLayout TextLayers::fullScreenLayout(Size out, double s) {
    FullScreenLayout layout;
    // The title's rectangle rises from the middle of the canvas. On a height of 720 at `s` = 1 it
    // spans y 360 to 518.4, with the subtitle at 302 to 354 and the accent bar at 288 to 292
    // beneath it.
    layout.title = {0.16 * out.width, 0.5 * out.height, 0.68 * out.width, 0.22 * out.height};
    layout.subtitle = {0.21 * out.width, 0.5 * out.height - 58 * s, 0.58 * out.width, 52 * s};
    layout.accentBar = {out.width / 2 - 42 * s, out.height / 2 - 72 * s, 84 * s, 4 * s};
    layout.titleFont = std::max(54 * s, 24.0);
    layout.subtitleFont = std::max(22 * s, 13.0);
    return layout;
}

// Gives the text exactly as it is to be measured and drawn, or nothing when the watermark is off
// or holds only white space.
std::optional<QString> TextLayers::watermarkText(const StylePreset& config) {
    if (!config.watermarkEnabled) {
        return std::nullopt;
    }
    QString text = config.watermarkText.trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

double TextLayers::watermarkFontSize(const StylePreset& config, double s) {
    // The minimum of 11 applies after scaling, so the text stays legible on small canvases.
    return std::max(16 * std::clamp(config.watermarkScale, 0.7, 2.2) * s, 11.0);
}

TextLayers::WatermarkLayout TextLayers::watermarkLayout(const StylePreset& config, Size out,
                                                        double s, Size text) {
    WatermarkLayout layout;
    const double k = std::clamp(config.watermarkScale, 0.7, 2.2) * s;
    const double tw = std::min(text.width, 0.5 * out.width);
    const double th = std::min(text.height, 80 * k);
    const double p = 14 * k;
    // The box is capped at 0.45 of the canvas. On a width of 1280 with `k` = 1, text 100 wide
    // gives a box of 128; text 700 wide is first cut to 640, and the box then stops at 576,
    // leaving 548 for the text.
    const double w = std::min(2 * p + tw, 0.45 * out.width);
    const double h = std::max(30 * k, p + th);
    const double m = 22 * s;
    switch (config.watermarkPosition) {
        case WatermarkPosition::topLeft:
            layout.box = {m, out.height - h - m, w, h};
            break;
        case WatermarkPosition::topRight:
            layout.box = {out.width - w - m, out.height - h - m, w, h};
            break;
        case WatermarkPosition::bottomLeft:
            layout.box = {m, m, w, h};
            break;
        case WatermarkPosition::bottomRight:
            layout.box = {out.width - w - m, m, w, h};
            break;
    }
    // A box that holds the text whole gives it its measured width: w − 2p can come out a hair
    // short of it in floating point, and the text would be cut at its tail.
    const double textWidth = w < 2 * p + tw ? w - 2 * p : tw;
    // Insetting by 0.45 of the padding at top and bottom leaves the text its full height: with `p`
    // = 14 and text 20 high, the box is 34 and this rectangle 21.4.
    layout.textRect = {layout.box.x() + p, layout.box.y() + 0.45 * p, textWidth, h - 0.9 * p};
    layout.fontSize = watermarkFontSize(config, s);
    layout.cornerRadius = 10 * k;
    // The box stays fainter than its text: opacity 1 gives it 0.55 × 0.55, about 0.3, against 1
    // for the text.
    layout.boxAlpha = std::clamp(static_cast<double>(config.watermarkOpacity), 0.08, 0.55) * 0.55;
    layout.textAlpha = std::clamp(static_cast<double>(config.watermarkOpacity), 0.12, 1.0);
    return layout;
}

void TextLayers::drawCaption(QImage& frame, const QString& text, const StylePreset& config,
                             double s) const {
    const Size out{static_cast<double>(frame.width()), static_cast<double>(frame.height())};
    const CaptionLayout layout = captionLayout(config, out, s);
    const QString shown = wrap(text, layout.maxLineLength);
    QPainter painter(&frame);
    // The box is painted before the check for text, so a caption without words still shows its
    // background.
    LayerPainter::fillRounded(painter, out.height, layout.box, layout.cornerRadius,
                              rgba(0, 0, 0, layout.backgroundAlpha));
    if (shown.isEmpty()) {
        return;
    }
    const Size size = measure(shown, layout.fontSize, QFont::Medium);
    // Centres the measured block in the box. The rectangle is exactly as wide as the longest line,
    // and AlignHCenter then centres the shorter line within it.
    const Rect textRect{layout.box.x() + (layout.box.width() - size.width) / 2,
                        layout.box.y() + (layout.box.height() - size.height) / 2, size.width,
                        size.height};
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(InterFont::font(layout.fontSize, QFont::Medium));
    painter.setPen(Qt::white);
    painter.drawText(CanvasSpace::toDevice(textRect, out.height), Qt::AlignHCenter | Qt::AlignTop,
                     shown);
}

void TextLayers::drawBadge(QImage& frame, const KeyPressEvent& event, const StylePreset& config,
                           double s) const {
    const Size out{static_cast<double>(frame.width()), static_cast<double>(frame.height())};
    const double f = badgeFontSize(config, s);
    // The text is measured first because the width of the badge depends on it.
    const Size text = measure(event.displayString, f, QFont::Medium);
    const BadgeLayout layout = badgeLayout(config, out, s, text);
    QPainter painter(&frame);
    LayerPainter::fillRounded(painter, out.height, layout.box, layout.cornerRadius, layout.fill);
    const Rect textRect{layout.box.midX() - text.width / 2, layout.box.midY() - text.height / 2,
                        text.width, text.height};
    painter.setFont(InterFont::font(f, QFont::Medium));
    painter.setPen(layout.text);
    painter.drawText(CanvasSpace::toDevice(textRect, out.height), Qt::AlignHCenter | Qt::AlignTop,
                     event.displayString);
}

// Unlike the other drawing methods this one is not const, since it writes to the kept `patch_`;
// one object must not draw overlays from two threads at once.
void TextLayers::drawOverlay(QImage& frame, const OverlayElement& overlay, double s) {
    const Size out{static_cast<double>(frame.width()), static_cast<double>(frame.height())};
    const auto pixels = overlayRect(overlay.rect, out);
    if (!pixels) {
        return;
    }
    const Rect& r = *pixels;
    const double H = out.height;
    const double i = overlay.intensity;
    const double radius = overlayCornerRadius(r, s);
    const double t = std::max(3 * s, 2.0);
    // Blur is dealt with and returns before the painter for the other types is opened, because Qt
    // allows one active painter on an image at a time.
    if (overlay.type == OverlayType::blur) {
        // Blur a patch around R wide enough for the whole kernel, edges of the frame
        // extended, then put R's part back.
        const double sigma = overlayBlurRadius(i, s);
        // A Gaussian is close to zero beyond three deviations: a sigma of 14 gives a margin of 44
        // pixels.
        const int margin = static_cast<int>(std::ceil(3 * sigma)) + 2;
        // Rounds outward to whole pixels, so the patch also covers the partly covered pixels at
        // the rectangle's edge.
        const QRect device = CanvasSpace::toDevice(r, H).toAlignedRect();
        // Clipping to the frame keeps the row copies below within its memory.
        const QRect area = device.adjusted(-margin, -margin, margin, margin)
                               .intersected(QRect(0, 0, frame.width(), frame.height()));
        if (frame.format() == QImage::Format_ARGB32_Premultiplied ||
            frame.format() == QImage::Format_RGB32) {
            // Premultiplied ARGB and RGB32 (0xffRRGGBB) words copy as they are, into the patch
            // kept from the last frame.
            if (patch_.size() != area.size()) {
                // Comparing sizes is enough to reuse the patch, as both branches leave it in this
                // format. Its old contents need no clearing because every row is overwritten.
                patch_ = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
            }
            // The null test covers an empty area or a failed allocation. Rows are copied one by
            // one since the two images may have different strides.
            for (int y = 0; y < area.height() && !patch_.isNull(); ++y) {
                std::memcpy(patch_.scanLine(y),
                            frame.constScanLine(area.y() + y) + area.x() * sizeof(std::uint32_t),
                            area.width() * sizeof(std::uint32_t));
            }
        } else {
            patch_ = frame.copy(area).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        ImageFilters::gaussianBlur(patch_, sigma, ImageFilters::Edge::Clamp);
        QPainter painter(&frame);
        // The margin was blurred only to feed the kernel, so the clip keeps it from being painted
        // over the frame.
        painter.setClipRect(CanvasSpace::toDevice(r, H));
        painter.drawImage(area.topLeft(), patch_);
        // The clip is lifted so that it does not cut the outline drawn next.
        painter.setClipping(false);
        LayerPainter::fillRounded(painter, H, r, radius, rgba(1, 1, 1, 0.03));
        LayerPainter::strokeRounded(painter, H, r, radius, rgba(1, 1, 1, 0.32),
                                    std::max(2 * s, 1.0));
        return;
    }
    QPainter painter(&frame);
    switch (overlay.type) {
        case OverlayType::blur:
            break;
        case OverlayType::highlight:
            // Intensity 0.5 gives the fill an alpha of 0.175; the outline keeps its strength at
            // any intensity.
            LayerPainter::fillRounded(painter, H, r, radius,
                                      rgba(1, 0.78, 0.16, std::clamp(0.35 * i, 0.08, 0.35)));
            LayerPainter::strokeRounded(painter, H, r, radius, rgba(1, 0.82, 0.22, 0.86), t);
            break;
        case OverlayType::spotlight: {
            const Rect spot{r.x() - 6 * s, r.y() - 6 * s, r.width() + 12 * s, r.height() + 12 * s};
            QPainterPath shade;
            // Under the odd-even rule the area inside both rectangles stays unfilled, so the shade
            // darkens everything but the spot.
            shade.setFillRule(Qt::OddEvenFill);
            shade.addRect(QRectF(0, 0, out.width, out.height));
            shade.addRect(CanvasSpace::toDevice(spot, H));
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.fillPath(shade, rgba(0, 0, 0, std::clamp(i, 0.15, 0.75)));
            painter.restore();
            // The outline follows the original rectangle, which leaves a lit band 6 scaled pixels
            // wide between it and the shade.
            LayerPainter::strokeRounded(painter, H, r, 0, rgba(1, 1, 1, 0.75), t);
            break;
        }
        case OverlayType::text: {
            LayerPainter::fillRounded(painter, H, r, radius, rgba(0.04, 0.04, 0.05, 0.78));
            LayerPainter::strokeRounded(painter, H, r, radius, rgba(1, 1, 1, 0.12),
                                        std::max(s, 1.0));
            // An overlay without text shows a default word, so the panel does not appear blank.
            const QString text = overlay.text.isEmpty() ? QStringLiteral("Callout") : overlay.text;
            const Rect inner{r.x() + 14 * s, r.y() + 10 * s, r.width() - 28 * s,
                             r.height() - 20 * s};
            // The padding can use up a small rectangle: at `s` = 1 a width of 28 leaves nothing,
            // and only the panel is drawn.
            if (inner.width() > 0 && inner.height() > 0) {
                painter.setFont(InterFont::font(std::clamp(20 * s, 13.0, 28.0), QFont::DemiBold));
                painter.setPen(Qt::white);
                painter.drawText(CanvasSpace::toDevice(inner, H),
                                 Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
            }
            break;
        }
    }
}

// Lower thirds are painted as a panel and return early; other cards fill the whole frame, and
// their style decides only what lies behind the shared title and subtitle.
void TextLayers::drawTitleCard(QImage& frame, const TitleCardSegment& card, double s) const {
    const Size out{static_cast<double>(frame.width()), static_cast<double>(frame.height())};
    const double H = out.height;
    const double o = cardOpacity(card);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Trimmed first, so that a subtitle of white space counts as none.
    const QString subtitle = card.subtitle.trimmed();
    if (isLowerThird(card)) {
        const LowerThirdLayout l = lowerThirdLayout(card, out, s);
        LayerPainter::fillRounded(painter, H, l.panel, 18 * s,
                                  rgba(0.02, 0.02, 0.024, l.panelAlpha));
        // Painted after the panel because it lies on the panel's left edge.
        painter.fillRect(CanvasSpace::toDevice(l.accentBar, H), withAlpha(card.accentColor, 0.88));
        drawLine(painter, H, l.title, card.title, InterFont::font(l.titleFont, QFont::Bold),
                 Qt::white, Qt::AlignLeft);
        if (!subtitle.isEmpty()) {
            drawLine(painter, H, l.subtitle, subtitle,
                     InterFont::font(l.subtitleFont, QFont::Medium), rgba(1, 1, 1, 0.78),
                     Qt::AlignLeft);
        }
        return;
    }
    const FullScreenLayout l = fullScreenLayout(out, s);
    const QRectF whole(0, 0, out.width, out.height);
    switch (card.style) {
        case TitleCardStyle::cinematic:
            painter.fillRect(whole, rgba(0.02, 0.02, 0.024, o));
            painter.fillRect(CanvasSpace::toDevice(l.accentBar, H),
                             withAlpha(card.accentColor, 0.82));
            break;
        case TitleCardStyle::clean:
            painter.fillRect(whole, rgba(0.04, 0.045, 0.055, o));
            break;
        case TitleCardStyle::gradient:
        // Cards in the lowerThird style have already returned above, so only the gradient style
        // arrives here.
        case TitleCardStyle::lowerThird: {
            // The card's opacity governs this base coat alone; the gradient over it has fixed
            // alphas.
            painter.fillRect(whole, rgba(0.02, 0.025, 0.03, o));
            // From the top-left corner to the bottom-right corner.
            QLinearGradient gradient(CanvasSpace::toDevice({0, H}, H),
                                     CanvasSpace::toDevice({out.width, 0}, H));
            // The accent colour is strongest at the top left and fades into a faint near-black at
            // the bottom right.
            gradient.setColorAt(0, withAlpha(card.accentColor, 0.62));
            gradient.setColorAt(1, rgba(0.02, 0.02, 0.024, 0.2));
            painter.fillRect(whole, gradient);
            break;
        }
    }
    // Drawn after the background so that the fill does not cover it; an empty title draws nothing.
    drawLine(painter, H, l.title, card.title, InterFont::font(l.titleFont, QFont::Bold), Qt::white,
             Qt::AlignHCenter);
    if (!subtitle.isEmpty()) {
        drawLine(painter, H, l.subtitle, subtitle, InterFont::font(l.subtitleFont, QFont::Medium),
                 rgba(1, 1, 1, 0.82), Qt::AlignHCenter);
    }
}

void TextLayers::drawWatermark(QImage& frame, const StylePreset& config, double s) const {
    const auto text = watermarkText(config);
    if (!text) {
        return;
    }
    const Size out{static_cast<double>(frame.width()), static_cast<double>(frame.height())};
    const double f = watermarkFontSize(config, s);
    // Measured with the same size and weight that paint it below, so text that fits the box is not
    // cut.
    const WatermarkLayout l = watermarkLayout(config, out, s, measure(*text, f, QFont::DemiBold));
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    LayerPainter::fillRounded(painter, out.height, l.box, l.cornerRadius,
                              rgba(0, 0, 0, l.boxAlpha));
    // When the layout had to cap the box, the text is shortened here with an ellipsis.
    drawLine(painter, out.height, l.textRect, *text, InterFont::font(f, QFont::DemiBold),
             rgba(1, 1, 1, l.textAlpha), Qt::AlignHCenter);
}

}  // namespace quillorbit
