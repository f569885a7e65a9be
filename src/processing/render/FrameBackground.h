#pragma once

#include "model/CodableColor.h"
#include "model/Geometry.h"
#include "model/StyleEnums.h"
#include "model/StylePreset.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace quillorbit {

// Everything a frame's background depends on; two keys are equal when every field is.
struct BackgroundCacheKey {
    int width = 1;   // output width, rounded (halves away from zero), at least 1
    int height = 1;  // output height, likewise
    BackgroundType type = BackgroundType::solid;
    CodableColor color;                        // backgroundColor, sanitized
    QList<CodableColor> gradientColors;        // the first four gradient colours, sanitized
    double gradientAngle = 0;                  // degrees; a non-finite angle is 0
    std::optional<QString> imagePath;          // the cleaned path of backgroundImageURL
    std::optional<QDateTime> imageModifiedAt;  // the file's modification time when readable

    static BackgroundCacheKey make(Size outputSize, const StylePreset& config);
    bool operator==(const BackgroundCacheKey&) const = default;
};

// The backmost layer of a frame: a solid colour, a linear gradient or a picture, filling the
// canvas. Holds the last background built with its key and reuses it while the key stays
// equal. Not thread-safe: one owner renders frame after frame.
class FrameBackground {
  public:
    // Files of 1 byte to 80 MiB are read.
    static constexpr qint64 kMaxImageFileBytes = 83886080;

    // The background for an output of `outputSize`: an image of the key's width × height.
    // The reference stays valid until the next call.
    const QImage& render(Size outputSize, const StylePreset& config);

    // How many backgrounds have been built; grows by one whenever the key changes.
    int buildCount() const { return builds_; }

    // A gradient of the first two colours at `angle` degrees through the canvas centre, from
    // centre − r·(cos θ, sin θ) (colour 1) to centre + r·(cos θ, sin θ) (colour 2) with r half
    // the diagonal, in the y-up canvas: 0° runs left to right, 90° bottom to top. One colour
    // gives that colour; none gives (0.1, 0.1, 0.1).
    static QImage gradient(int width, int height, const QList<CodableColor>& colors, double angle);
    // The two end points of that gradient in canvas coordinates (y up).
    static std::pair<Point, Point> gradientPoints(int width, int height, double angle);

    // The picture filling the canvas (scaled to cover, centred); dark grey (0.1) when it
    // cannot be read. The picture is decoded no larger than 1.5 × the canvas's long side
    // (limited to 1…8192), after its pixel size has been checked against the limits of
    // BoundedImageReader; a larger picture counts as unreadable.
    static QImage picture(int width, int height, const QUrl& url);
    // True for a local file of 1 byte to 80 MiB that is not a folder.
    static bool fileIsLoadable(const QUrl& url);

  private:
    static QImage solid(int width, int height, const CodableColor& color);

    std::optional<BackgroundCacheKey> key_;
    QImage image_;
    int builds_ = 0;
};

}  // namespace quillorbit
