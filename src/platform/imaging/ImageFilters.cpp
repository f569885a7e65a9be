#include "platform/imaging/ImageFilters.h"

#include "platform/imaging/MotionBlurKernel.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quillorbit {

namespace {

constexpr std::uint32_t kLaneMask = 0x00FF00FFu;

std::uint32_t* rowOf(QImage& image, int y) {
    return reinterpret_cast<std::uint32_t*>(image.scanLine(y));
}

const std::uint32_t* rowOf(const QImage& image, int y) {
    return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
}

// Multiplies every byte of a premultiplied pixel by f / 256 (f in 0…256).
std::uint32_t scalePixel(std::uint32_t p, std::uint32_t f) {
    const std::uint32_t lo = ((p & kLaneMask) * f >> 8) & kLaneMask;
    const std::uint32_t hi = (((p >> 8) & kLaneMask) * f) & ~kLaneMask;
    return lo | hi;
}

// Box widths approximating a Gaussian of standard deviation sigma with three passes.
std::vector<int> boxWidths(double sigma) {
    constexpr int passes = 3;
    const double ideal = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
    int wl = static_cast<int>(std::floor(ideal));
    if (wl % 2 == 0) {
        --wl;
    }
    wl = std::max(wl, 1);
    const int wu = wl + 2;
    const double mIdeal =
        (12.0 * sigma * sigma - passes * wl * wl - 4.0 * passes * wl - 3.0 * passes) /
        (-4.0 * wl - 4.0);
    const int m = static_cast<int>(std::lround(mIdeal));
    std::vector<int> widths;
    for (int i = 0; i < passes; ++i) {
        widths.push_back(i < m ? wl : wu);
    }
    return widths;
}

// One box pass over `n` pixels spaced `stride` apart, through the scratch line `line`.
void boxLine(std::uint32_t* data, int n, qsizetype stride, int radius, ImageFilters::Edge edge,
             std::vector<std::uint32_t>& line) {
    line.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        line[static_cast<size_t>(i)] = data[i * stride];
    }
    const bool clamp = edge == ImageFilters::Edge::Clamp;
    auto at = [&](int i) -> std::uint32_t {
        if (i < 0) {
            return clamp ? line.front() : 0u;
        }
        if (i >= n) {
            return clamp ? line.back() : 0u;
        }
        return line[static_cast<size_t>(i)];
    };
    const int width = 2 * radius + 1;
    const std::uint32_t half = static_cast<std::uint32_t>(width / 2);
    std::uint32_t sum[4] = {0, 0, 0, 0};
    for (int i = -radius; i <= radius; ++i) {
        const std::uint32_t p = at(i);
        for (int c = 0; c < 4; ++c) {
            sum[c] += (p >> (8 * c)) & 0xFFu;
        }
    }
    for (int i = 0; i < n; ++i) {
        std::uint32_t out = 0;
        for (int c = 0; c < 4; ++c) {
            out |=
                std::min<std::uint32_t>((sum[c] + half) / static_cast<std::uint32_t>(width), 255u)
                << (8 * c);
        }
        data[i * stride] = out;
        const std::uint32_t leaving = at(i - radius);
        const std::uint32_t entering = at(i + radius + 1);
        for (int c = 0; c < 4; ++c) {
            sum[c] += ((entering >> (8 * c)) & 0xFFu);
            sum[c] -= ((leaving >> (8 * c)) & 0xFFu);
        }
    }
}

// (sum + width / 2) / width for the sums of a box of at most 256 bytes, in single precision:
// the dividend stays below 2^16, the product's error below 2^-15 and a quotient that is not
// whole at least 1/256 below the next integer, so adding 2^-12 before truncating gives the
// exact quotient.
struct BoxMean {
    static constexpr int kWidest = 256;
    explicit BoxMean(int width)
        : half(static_cast<std::uint32_t>(width / 2)), inv(1.0f / static_cast<float>(width)) {}
    std::uint32_t operator()(std::uint32_t sum) const {
        const float q = static_cast<float>(static_cast<int>(sum + half)) * inv + 0x1p-12f;
        return static_cast<std::uint32_t>(static_cast<int>(q));
    }
    // The four bytes of the lane sums `lo` (bytes 0 and 2) and `hi` (bytes 1 and 3).
    std::uint32_t pixel(std::uint32_t lo, std::uint32_t hi) const {
        return (*this)(lo & 0xFFFFu) | ((*this)(hi & 0xFFFFu) << 8) | ((*this)(lo >> 16) << 16) |
               ((*this)(hi >> 16) << 24);
    }
    std::uint32_t half;
    float inv;
};

// out[i] = the means of the lane sums lo[i] and hi[i].
__attribute__((target_clones("avx2", "default"))) void boxMeans(const std::uint32_t* __restrict lo,
                                                                const std::uint32_t* __restrict hi,
                                                                int n, BoxMean mean,
                                                                std::uint32_t* __restrict out) {
    for (int i = 0; i < n; ++i) {
        out[i] = mean.pixel(lo[i], hi[i]);
    }
}

// One box pass along a row of n pixels with 16-bit lane sums (boxes of at most 256 bytes, so
// a lane holds at most 257 × 255 while the window slides: the entering pixel is added before
// the leaving one is taken out). `padded` receives the row with `radius` outside values on
// each side, followed by the sums.
void boxRowLanes(std::uint32_t* row, int n, int radius, ImageFilters::Edge edge,
                 const BoxMean& mean, std::vector<std::uint32_t>& padded) {
    const bool clamp = edge == ImageFilters::Edge::Clamp;
    const auto r = static_cast<std::ptrdiff_t>(radius);
    // The padded row, then room for the lane sums of every pixel.
    padded.resize(static_cast<size_t>(3 * n + 2 * radius + 1));
    std::fill(padded.begin(), padded.begin() + r, clamp ? row[0] : 0u);
    std::copy_n(row, n, padded.begin() + r);
    std::fill(padded.begin() + r + n, padded.begin() + 2 * r + n + 1, clamp ? row[n - 1] : 0u);
    const std::uint32_t* p = padded.data();
    std::uint32_t lo = 0;
    std::uint32_t hi = 0;
    for (std::ptrdiff_t i = 0; i <= 2 * r; ++i) {
        lo += p[i] & kLaneMask;
        hi += (p[i] >> 8) & kLaneMask;
    }
    // The running sums first, then the means in a separate loop that vectorises.
    std::uint32_t* __restrict sumsLo = padded.data() + padded.size() - 2 * static_cast<size_t>(n);
    std::uint32_t* __restrict sumsHi = sumsLo + n;
    for (int i = 0; i < n; ++i) {
        sumsLo[i] = lo;
        sumsHi[i] = hi;
        const std::uint32_t in = p[i + 2 * r + 1];
        const std::uint32_t out = p[i];
        lo = lo + (in & kLaneMask) - (out & kLaneMask);
        hi = hi + ((in >> 8) & kLaneMask) - ((out >> 8) & kLaneMask);
    }
    boxMeans(sumsLo, sumsHi, n, mean, row);
}

// One box pass down every column at once, row by row, with 16-bit lane sums per column.
// Rows already written are read back from a ring of the last radius + 1 rows as they were.
void boxColumnsLanes(QImage& image, int radius, ImageFilters::Edge edge, const BoxMean& mean,
                     std::vector<std::uint32_t>& scratch) {
    const int w = image.width();
    const int h = image.height();
    const bool clamp = edge == ImageFilters::Edge::Clamp;
    const auto width = static_cast<size_t>(w);
    const auto ring = static_cast<size_t>(radius) + 1;
    scratch.assign(width * (2 + ring), 0u);
    std::uint32_t* __restrict lo = scratch.data();
    std::uint32_t* __restrict hi = scratch.data() + width;
    std::uint32_t* saved = scratch.data() + 2 * width;
    const auto slot = [&](int y) { return saved + static_cast<size_t>(y) % ring * width; };
    for (int j = -radius; j <= radius; ++j) {
        const int y = clamp ? std::clamp(j, 0, h - 1) : j;
        if (y < 0 || y >= h) {
            continue;
        }
        const std::uint32_t* s = rowOf(image, y);
        for (int x = 0; x < w; ++x) {
            lo[x] += s[x] & kLaneMask;
            hi[x] += (s[x] >> 8) & kLaneMask;
        }
    }
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = rowOf(image, y);
        std::copy_n(row, w, slot(y));
        boxMeans(lo, hi, w, mean, row);
        if (y + 1 == h) {
            break;
        }
        // The entering row is below every row written so far; the leaving one is in the ring.
        const int in = clamp ? std::min(y + radius + 1, h - 1) : y + radius + 1;
        const int out = clamp ? std::max(y - radius, 0) : y - radius;
        if (in < h) {
            const std::uint32_t* __restrict entering = rowOf(image, in);
            for (int x = 0; x < w; ++x) {
                lo[x] += entering[x] & kLaneMask;
                hi[x] += (entering[x] >> 8) & kLaneMask;
            }
        }
        if (out >= 0) {
            const std::uint32_t* __restrict leaving = slot(out);
            for (int x = 0; x < w; ++x) {
                lo[x] -= leaving[x] & kLaneMask;
                hi[x] -= (leaving[x] >> 8) & kLaneMask;
            }
        }
    }
}

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

std::uint32_t premultipliedPixel(double r, double g, double b, double a) {
    a = clamp01(a);
    auto byte = [](double v) {
        return static_cast<std::uint32_t>(std::lround(clamp01(v) * 255.0));
    };
    return (byte(a) << 24) | (byte(r * a) << 16) | (byte(g * a) << 8) | byte(b * a);
}

}  // namespace

void ImageFilters::fillRoundedRect(QImage& target, const QRectF& rect, double radius,
                                   const QColor& color) {
    if (rect.width() <= 0 || rect.height() <= 0) {
        return;
    }
    const double r = std::max(0.0, std::min({radius, rect.width() / 2, rect.height() / 2}));
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    if (r > 0) {
        painter.drawRoundedRect(rect, r, r);
    } else {
        painter.drawRect(rect);
    }
}

void ImageFilters::blendWithAlphaMask(QImage& image, const QImage& mask) {
    const int w = std::min(image.width(), mask.width());
    const int h = std::min(image.height(), mask.height());
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = rowOf(image, y);
        const std::uint32_t* m = rowOf(mask, y);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t a = m[x] >> 24;
            row[x] = a == 255 ? row[x] : scalePixel(row[x], a + (a >> 7));
        }
    }
}

void ImageFilters::tintByAlpha(QImage& mask, std::uint32_t color) {
    // The result depends on the alpha alone: one pixel per alpha, looked up.
    std::array<std::uint32_t, 256> tinted{};
    for (std::uint32_t a = 0; a < 256; ++a) {
        tinted[a] = a == 255 ? color : scalePixel(color, a + (a >> 7));
    }
    const int w = mask.width();
    for (int y = 0; y < mask.height(); ++y) {
        std::uint32_t* row = rowOf(mask, y);
        for (int x = 0; x < w; ++x) {
            row[x] = tinted[row[x] >> 24];
        }
    }
}

void ImageFilters::gaussianBlur(QImage& image, double sigma, Edge edge) {
    if (!(sigma > 0) || image.isNull()) {
        return;
    }
    const int w = image.width();
    const int h = image.height();
    const qsizetype stride = image.bytesPerLine() / 4;
    std::vector<std::uint32_t> line;
    for (const int width : boxWidths(sigma)) {
        const int radius = (width - 1) / 2;
        if (radius == 0) {
            continue;
        }
        if (width <= BoxMean::kWidest) {
            const BoxMean mean(width);
            for (int y = 0; y < h; ++y) {
                boxRowLanes(rowOf(image, y), w, radius, edge, mean, line);
            }
            boxColumnsLanes(image, radius, edge, mean, line);
            continue;
        }
        for (int y = 0; y < h; ++y) {
            boxLine(rowOf(image, y), w, 1, radius, edge, line);
        }
        std::uint32_t* base = rowOf(image, 0);
        for (int x = 0; x < w; ++x) {
            boxLine(base + x, h, stride, radius, edge, line);
        }
    }
}

void ImageFilters::motionBlur(const QImage& src, QImage& dst, double radius, double angle) {
    if (dst.size() != src.size() || dst.format() != src.format()) {
        dst = QImage(src.size(), src.format());
    }
    const int w = src.width();
    const int h = src.height();
    if (!(radius >= 0.5) || w == 0 || h == 0) {
        for (int y = 0; y < h; ++y) {
            std::copy_n(rowOf(src, y), w, rowOf(dst, y));
        }
        return;
    }
    // One kernel per thread, kept between calls with its row of sums.
    thread_local MotionBlurKernel kernel;
    kernel.configure(radius, angle, w);
    for (int y = 0; y < h; ++y) {
        kernel.blurRow(src, y, rowOf(dst, y));
    }
}

void ImageFilters::multiplyAlpha(QImage& image, double alpha) {
    const double a = clamp01(alpha);
    if (a >= 1.0) {
        return;
    }
    const auto f = static_cast<std::uint32_t>(std::lround(a * 256.0));
    for (int y = 0; y < image.height(); ++y) {
        std::uint32_t* row = rowOf(image, y);
        for (int x = 0; x < image.width(); ++x) {
            row[x] = scalePixel(row[x], f);
        }
    }
}

void ImageFilters::linearGradient(QImage& image, QPointF p0, QPointF p1, const QColor& c0,
                                  const QColor& c1) {
    const double vx = p1.x() - p0.x();
    const double vy = p1.y() - p0.y();
    const double len2 = vx * vx + vy * vy;
    const double r0 = c0.redF(), g0 = c0.greenF(), b0 = c0.blueF(), a0 = c0.alphaF();
    const double r1 = c1.redF(), g1 = c1.greenF(), b1 = c1.blueF(), a1 = c1.alphaF();
    for (int y = 0; y < image.height(); ++y) {
        std::uint32_t* row = rowOf(image, y);
        for (int x = 0; x < image.width(); ++x) {
            double t = 0;
            if (len2 > 0) {
                t = clamp01(((x + 0.5 - p0.x()) * vx + (y + 0.5 - p0.y()) * vy) / len2);
            }
            row[x] = premultipliedPixel(r0 + (r1 - r0) * t, g0 + (g1 - g0) * t, b0 + (b1 - b0) * t,
                                        a0 + (a1 - a0) * t);
        }
    }
}

void ImageFilters::radialMask(QImage& image, QPointF center, double r0, double r1) {
    for (int y = 0; y < image.height(); ++y) {
        std::uint32_t* row = rowOf(image, y);
        for (int x = 0; x < image.width(); ++x) {
            const double d = std::hypot(x + 0.5 - center.x(), y + 0.5 - center.y());
            double a = 0;
            if (d <= r0) {
                a = 1;
            } else if (d < r1) {
                a = (r1 - d) / (r1 - r0);
            }
            row[x] = premultipliedPixel(1, 1, 1, a);
        }
    }
}

namespace {

// Colour controls over one row, in single precision: a premultiplied component C of a pixel
// of alpha A is C / A unpremultiplied, and an adjusted component c ∈ 0…1 goes back as
// round(c × A). Transparent pixels are kept.
__attribute__((target_clones("avx2", "default"))) void colorControlsRow(
    std::uint32_t* __restrict row, int w, float brightness, float contrast, float saturation) {
    for (int x = 0; x < w; ++x) {
        const std::uint32_t p = row[x];
        const std::uint32_t alpha = p >> 24;
        const float a = static_cast<float>(static_cast<int>(alpha));
        const float inv = 1.0f / (a > 1.0f ? a : 1.0f);
        const float r = static_cast<float>(static_cast<int>((p >> 16) & 0xFFu)) * inv;
        const float g = static_cast<float>(static_cast<int>((p >> 8) & 0xFFu)) * inv;
        const float b = static_cast<float>(static_cast<int>(p & 0xFFu)) * inv;
        const float l = 0.2125f * r + 0.7154f * g + 0.0721f * b;
        const auto adjust = [&](float c) {
            c = l + (c - l) * saturation + brightness;
            c = (c - 0.5f) * contrast + 0.5f;
            c = c > 0.0f ? c : 0.0f;
            c = c < 1.0f ? c : 1.0f;
            return static_cast<std::uint32_t>(static_cast<int>(c * a + 0.5f));
        };
        const std::uint32_t out = (alpha << 24) | (adjust(r) << 16) | (adjust(g) << 8) | adjust(b);
        const std::uint32_t keep = 0u - static_cast<std::uint32_t>(alpha == 0);
        row[x] = (out & ~keep) | (p & keep);
    }
}

}  // namespace

void ImageFilters::colorControls(QImage& image, double brightness, double contrast,
                                 double saturation) {
    for (int y = 0; y < image.height(); ++y) {
        colorControlsRow(rowOf(image, y), image.width(), static_cast<float>(brightness),
                         static_cast<float>(contrast), static_cast<float>(saturation));
    }
}

}  // namespace quillorbit
