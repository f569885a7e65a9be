/*
 * Supplies cursor pictures by trying theme files first and painting a vector shape when they yield
 * nothing. A loaded Xcursor image is copied into a QImage and then freed, so the returned picture
 * owns its pixels. An empty image is the failure signal throughout: the conversion returns it for
 * unusable sizes, the theme search moves on when it sees it, and the arrow and hand getters then
 * draw their own. Nothing is cached, so each call searches or paints again.
 */
#include "platform/imaging/CursorImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <X11/Xcursor/Xcursor.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace quillorbit {

namespace {

struct XcursorImageDeleter {
    void operator()(XcursorImage* image) const { XcursorImageDestroy(image); }
};
using XcursorImagePtr = std::unique_ptr<XcursorImage, XcursorImageDeleter>;

CursorPicture fromXcursor(const XcursorImage& x) {
    // The bounds are checked before any allocation or copy; a picture 1025 pixels wide comes back
    // empty, and the search goes on to the next theme.
    if (x.width == 0 || x.height == 0 || x.width > 1024 || x.height > 1024) {
        return {};
    }
    QImage image(static_cast<int>(x.width), static_cast<int>(x.height),
                 QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        // Source rows are packed, x.width pixels each, so row 2 of a 32-pixel-wide cursor starts
        // at pixel 64. Xcursor pixels are already premultiplied ARGB32, so no conversion is
        // needed.
        std::memcpy(image.scanLine(y), x.pixels + static_cast<size_t>(y) * x.width,
                    x.width * sizeof(XcursorPixel));
    }
    return {image, QPointF(x.xhot, x.yhot)};
}

// The pen is centred on the path, so the white outline reaches 0.8 pixels beyond it; shapes need
// that margin inside the image.
void paintOutlined(QImage& image, const QPainterPath& path) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::black);
    p.drawPath(path);
}

}  // namespace

CursorPicture CursorImages::fromTheme(const char* name) {
    const char* env = std::getenv("XCURSOR_THEME");
    for (const char* theme : {env, "default", "Adwaita"}) {
        if (theme == nullptr || *theme == '\0') {
            continue;
        }
        // Xcursor picks the nearest size the theme has, so the result can be larger or smaller
        // than the nominal size.
        XcursorImagePtr image(XcursorLibraryLoadImage(name, theme, kNominalSize));
        if (image) {
            CursorPicture picture = fromXcursor(*image);
            if (!picture.image.isNull()) {
                return picture;
            }
        }
    }
    return {};
}

CursorPicture CursorImages::drawnArrow() {
    QImage image(22, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainterPath path;
    path.addPolygon(QPolygonF(
        {{1, 1}, {1, 24}, {6.5, 18.5}, {10.5, 28}, {14, 26.5}, {10, 17.5}, {17.5, 17.5}, {1, 1}}));
    paintOutlined(image, path);
    return {image, QPointF(1, 1)};
}

CursorPicture CursorImages::drawnHand() {
    QImage image(26, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainterPath path;
    // Index finger pointing up, three folded fingers and the thumb, with the palm below.
    path.moveTo(10, 3);
    // The curve peaks at (12, 1.125), halfway between its ends, which is where the hot spot (12,
    // 1) points.
    path.cubicTo(10, 0.5, 14, 0.5, 14, 3);
    path.lineTo(14, 13);
    path.cubicTo(14, 11, 18, 11, 18, 13.5);
    path.cubicTo(18, 11.5, 22, 11.5, 22, 14.5);
    path.cubicTo(22, 13, 25, 13, 25, 15.5);
    path.lineTo(25, 23);
    path.cubicTo(25, 28, 22, 31, 17, 31);
    path.lineTo(13, 31);
    path.cubicTo(9, 31, 7, 28, 4, 24);
    path.lineTo(1.5, 19.5);
    path.cubicTo(0.5, 17.5, 3, 16, 4.5, 17.5);
    path.lineTo(10, 22);
    path.closeSubpath();
    paintOutlined(image, path);
    return {image, QPointF(12, 1)};
}

CursorPicture CursorImages::arrow() {
    CursorPicture picture = fromTheme("left_ptr");
    return picture.image.isNull() ? drawnArrow() : picture;
}

CursorPicture CursorImages::hand() {
    CursorPicture picture = fromTheme("hand2");
    return picture.image.isNull() ? drawnHand() : picture;
}

}  // namespace quillorbit
