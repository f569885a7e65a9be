#pragma once

#include "model/Geometry.h"
#include "model/KeyPressEvent.h"
#include "model/OverlayElement.h"
#include "model/StylePreset.h"
#include "model/TitleCardSegment.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <optional>

namespace quillorbit {

// The informational layers laid over a frame: key badges, overlays, the caption line, title
// cards and the watermark. Geometry is in the y-up output canvas of W × H pixels; every
// style length is multiplied by the canvas scale s. Text uses the Inter typeface. Drawing
// functions paint straight into the frame. Not thread-safe (keeps a scratch image).
class TextLayers {
  public:
    struct CaptionLayout {
        Rect box;
        double fontSize = 0;
        double cornerRadius = 0;
        int maxLineLength = 0;  // characters
        double backgroundAlpha = 0;
    };
    struct BadgeLayout {
        Rect box;
        double fontSize = 0;
        double cornerRadius = 0;
        QColor fill;
        QColor text;
    };
    struct LowerThirdLayout {
        Rect panel;
        Rect accentBar;
        Rect title;
        Rect subtitle;
        double titleFont = 0;
        double subtitleFont = 0;
        double panelAlpha = 0;
    };
    struct FullScreenLayout {
        Rect title;
        Rect subtitle;
        Rect accentBar;  // cinematic only
        double titleFont = 0;
        double subtitleFont = 0;
    };
    struct WatermarkLayout {
        Rect box;
        Rect textRect;
        double fontSize = 0;
        double cornerRadius = 0;
        double boxAlpha = 0;
        double textAlpha = 0;
    };

    // Caption: font size f = max(subtitleFontSize, 14) × s, box height max(56 s, 2.75 f),
    // width min(760 s, W − 80 s), centred, placed by subtitlePosition with the margin 40 s.
    static CaptionLayout captionLayout(const StylePreset& config, Size output, double s);
    // At most two lines of whole words of at most `maxLineLength` characters, joined by a
    // line feed; a longer word stays whole on its own line.
    static QString wrap(const QString& text, int maxLineLength);

    static double badgeFontSize(const StylePreset& config, double s);
    static BadgeLayout badgeLayout(const StylePreset& config, Size output, double s, Size textSize);

    // The overlay's normalised rectangle in output pixels; none when it is not wider and
    // taller than 2 pixels.
    static std::optional<Rect> overlayRect(const Rect& normalized, Size output);
    // Blur radius of a blur overlay: clamp(28 × intensity, 4, 28) × s.
    static double overlayBlurRadius(double intensity, double s);
    static double overlayCornerRadius(const Rect& pixels, double s);

    // A lower-third card: style lowerThird, or kind section.
    static bool isLowerThird(const TitleCardSegment& card);
    // backgroundOpacity limited to 0.1…0.95.
    static double cardOpacity(const TitleCardSegment& card);
    static LowerThirdLayout lowerThirdLayout(const TitleCardSegment& card, Size output, double s);
    static FullScreenLayout fullScreenLayout(Size output, double s);

    // The watermark's text (trimmed), or none when it is off or blank.
    static std::optional<QString> watermarkText(const StylePreset& config);
    static WatermarkLayout watermarkLayout(const StylePreset& config, Size output, double s,
                                           Size textSize);
    static double watermarkFontSize(const StylePreset& config, double s);

    // The size of `text` drawn in Inter at `fontSize` (lines split at line feeds).
    static Size measure(const QString& text, double fontSize, int weight);

    void drawCaption(QImage& frame, const QString& text, const StylePreset& config, double s) const;
    void drawBadge(QImage& frame, const KeyPressEvent& event, const StylePreset& config,
                   double s) const;
    void drawOverlay(QImage& frame, const OverlayElement& overlay, double s);
    void drawTitleCard(QImage& frame, const TitleCardSegment& card, double s) const;
    void drawWatermark(QImage& frame, const StylePreset& config, double s) const;

  private:
    QImage patch_;
};

}  // namespace quillorbit
