#include "platform/imaging/ImageFilters.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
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
        for (int y = 0; y < h; ++y) {
            boxLine(rowOf(image, y), w, 1, radius, edge, line);
        }
        std::uint32_t* base = rowOf(image, 0);
        for (int x = 0; x < w; ++x) {
            boxLine(base + x, h, stride, radius, edge, line);
        }
    }
}

namespace {

// One direct tap of a motion blur: a source row read `off` pixels to the right.
struct Tap {
    const std::uint32_t* row = nullptr;
    int off = 0;
};

// Adds row[clamp(x + off)] of `tap` for x in begin…end − 1 into the accumulators.
void addTapClamped(const Tap& tap, int begin, int end, int w, std::uint32_t* lo,
                   std::uint32_t* hi) {
    for (int x = begin; x < end; ++x) {
        const std::uint32_t p = tap.row[std::clamp(x + tap.off, 0, w - 1)];
        lo[x] += p & kLaneMask;
        hi[x] += (p >> 8) & kLaneMask;
    }
}

// Adds K taps in one pass over the accumulators (K ≤ 4, so a lane gains at most 4 × 255).
// Columns where some tap reads past the row's ends take the clamped path.
template <int K>
void addTaps(const Tap* taps, int w, std::uint32_t* __restrict lo, std::uint32_t* __restrict hi) {
    int begin = 0;
    int end = w;
    for (int k = 0; k < K; ++k) {
        begin = std::max(begin, std::clamp(-taps[k].off, 0, w));
        end = std::min(end, std::clamp(w - taps[k].off, 0, w));
    }
    end = std::max(end, begin);
    for (int k = 0; k < K; ++k) {
        addTapClamped(taps[k], 0, begin, w, lo, hi);
        addTapClamped(taps[k], end, w, w, lo, hi);
    }
    const std::uint32_t* __restrict rows[K];
    for (int k = 0; k < K; ++k) {
        rows[k] = taps[k].row + taps[k].off;
    }
    for (int x = begin; x < end; ++x) {
        std::uint32_t sumLo = 0;
        std::uint32_t sumHi = 0;
        for (int k = 0; k < K; ++k) {
            const std::uint32_t p = rows[k][x];
            sumLo += p & kLaneMask;
            sumHi += (p >> 8) & kLaneMask;
        }
        lo[x] += sumLo;
        hi[x] += sumHi;
    }
}

// Adds every tap of `taps`, four at a time.
void addAllTaps(const std::vector<Tap>& taps, int w, std::uint32_t* lo, std::uint32_t* hi) {
    size_t k = 0;
    for (; k + 4 <= taps.size(); k += 4) {
        addTaps<4>(&taps[k], w, lo, hi);
    }
    switch (taps.size() - k) {
        case 3:
            addTaps<3>(&taps[k], w, lo, hi);
            break;
        case 2:
            addTaps<2>(&taps[k], w, lo, hi);
            break;
        case 1:
            addTaps<1>(&taps[k], w, lo, hi);
            break;
        default:
            break;
    }
}

// Adds already split lane sums, shifted by `off` with the edge repeated, into the accumulators.
void addShiftedLanes(const std::uint32_t* sLo, const std::uint32_t* sHi, int off, int w,
                     std::uint32_t* __restrict lo, std::uint32_t* __restrict hi) {
    const int x0 = std::clamp(-off, 0, w);
    const int x1 = std::clamp(w - off, x0, w);
    for (int x = 0; x < x0; ++x) {
        lo[x] += sLo[0];
        hi[x] += sHi[0];
    }
    const std::uint32_t* __restrict shiftedLo = sLo + off;
    const std::uint32_t* __restrict shiftedHi = sHi + off;
    for (int x = x0; x < x1; ++x) {
        lo[x] += shiftedLo[x];
        hi[x] += shiftedHi[x];
    }
    for (int x = x1; x < w; ++x) {
        lo[x] += sLo[w - 1];
        hi[x] += sHi[w - 1];
    }
}

// Adds Σ s[clamp(x + j)] for j in first…last to the accumulators with one running sum per
// row. Every lane of the running sum stays a true sum of at most 26 bytes, so adding the
// entering pixel before taking out the leaving one never carries or borrows across lanes.
void addRowRun(const std::uint32_t* s, int first, int last, int w, std::uint32_t* __restrict lo,
               std::uint32_t* __restrict hi) {
    const auto at = [s, w](int i) { return s[std::clamp(i, 0, w - 1)]; };
    std::uint32_t sumLo = 0;
    std::uint32_t sumHi = 0;
    for (int j = first; j <= last; ++j) {
        const std::uint32_t p = at(j);
        sumLo += p & kLaneMask;
        sumHi += (p >> 8) & kLaneMask;
    }
    for (int x = 0; x < w; ++x) {
        lo[x] += sumLo;
        hi[x] += sumHi;
        const std::uint32_t in = at(x + last + 1);
        const std::uint32_t out = at(x + first);
        sumLo = sumLo + (in & kLaneMask) - (out & kLaneMask);
        sumHi = sumHi + ((in >> 8) & kLaneMask) - ((out >> 8) & kLaneMask);
    }
}

// The taps of a motion blur that share one coordinate (`key`: dy when runs go along rows, dx
// when they go down columns). Offsets along the run that form one gap-free sequence without
// repeats are summed as a box; any other set is summed tap by tap.
struct TapGroup {
    int key = 0;
    std::vector<int> offsets;  // sorted
    bool isRun() const {
        constexpr size_t kShortestRun = 4;
        if (offsets.size() < kShortestRun) {
            return false;
        }
        for (size_t i = 1; i < offsets.size(); ++i) {
            if (offsets[i] != offsets[i - 1] + 1) {
                return false;
            }
        }
        return true;
    }
};

std::vector<TapGroup> groupTaps(const std::vector<int>& keys, const std::vector<int>& offsets) {
    std::vector<TapGroup> groups;
    for (size_t k = 0; k < keys.size(); ++k) {
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const TapGroup& g) { return g.key == keys[k]; });
        if (it == groups.end()) {
            groups.push_back(TapGroup{keys[k], {}});
            it = groups.end() - 1;
        }
        it->offsets.push_back(offsets[k]);
    }
    for (TapGroup& g : groups) {
        std::sort(g.offsets.begin(), g.offsets.end());
    }
    return groups;
}

}  // namespace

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
    const int n = std::min(2 * static_cast<int>(std::ceil(radius)) + 1, 25);
    std::vector<int> dx(static_cast<size_t>(n));
    std::vector<int> dy(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const double t = n == 1 ? 0.0 : -radius + 2.0 * radius * k / (n - 1);
        dx[static_cast<size_t>(k)] = static_cast<int>(std::lround(t * std::cos(angle)));
        dy[static_cast<size_t>(k)] = static_cast<int>(std::lround(-t * std::sin(angle)));
    }
    // The sum is the same whatever order the taps are added in: a mostly horizontal blur runs
    // its taps along rows, a mostly vertical one down columns, keeping per-column running sums.
    const bool alongRows = std::abs(std::cos(angle)) >= std::abs(std::sin(angle));
    const std::vector<TapGroup> groups = alongRows ? groupTaps(dy, dx) : groupTaps(dx, dy);
    std::vector<std::vector<std::uint32_t>> columns;  // lo and hi sums of each column run
    if (!alongRows) {
        for (const TapGroup& g : groups) {
            if (!g.isRun()) {
                continue;
            }
            std::vector<std::uint32_t> lo(static_cast<size_t>(w), 0u);
            std::vector<std::uint32_t> hi(static_cast<size_t>(w), 0u);
            for (const int j : g.offsets) {
                const std::uint32_t* s = rowOf(src, std::clamp(j, 0, h - 1));
                for (int x = 0; x < w; ++x) {
                    lo[static_cast<size_t>(x)] += s[x] & kLaneMask;
                    hi[static_cast<size_t>(x)] += (s[x] >> 8) & kLaneMask;
                }
            }
            columns.push_back(std::move(lo));
            columns.push_back(std::move(hi));
        }
    }
    const std::uint32_t inv = static_cast<std::uint32_t>(std::lround(65536.0 / n));
    std::vector<std::uint32_t> accLo(static_cast<size_t>(w));
    std::vector<std::uint32_t> accHi(static_cast<size_t>(w));
    std::vector<Tap> direct;  // the taps of the current row summed one by one
    direct.reserve(static_cast<size_t>(n));
    for (int y = 0; y < h; ++y) {
        std::fill(accLo.begin(), accLo.end(), 0u);
        std::fill(accHi.begin(), accHi.end(), 0u);
        size_t column = 0;
        direct.clear();
        for (const TapGroup& g : groups) {
            if (alongRows) {
                const std::uint32_t* s = rowOf(src, std::clamp(y + g.key, 0, h - 1));
                if (g.isRun()) {
                    addRowRun(s, g.offsets.front(), g.offsets.back(), w, accLo.data(),
                              accHi.data());
                } else {
                    for (const int off : g.offsets) {
                        direct.push_back(Tap{s, off});
                    }
                }
            } else if (g.isRun()) {
                std::uint32_t* __restrict cLo = columns[column].data();
                std::uint32_t* __restrict cHi = columns[column + 1].data();
                column += 2;
                addShiftedLanes(cLo, cHi, g.key, w, accLo.data(), accHi.data());
                // Slide the column run one row down: the entering row goes in before the
                // leaving one comes out, so no lane borrows.
                const std::uint32_t* in =
                    rowOf(src, std::clamp(y + g.offsets.back() + 1, 0, h - 1));
                const std::uint32_t* out = rowOf(src, std::clamp(y + g.offsets.front(), 0, h - 1));
                for (int x = 0; x < w; ++x) {
                    cLo[x] = cLo[x] + (in[x] & kLaneMask) - (out[x] & kLaneMask);
                    cHi[x] = cHi[x] + ((in[x] >> 8) & kLaneMask) - ((out[x] >> 8) & kLaneMask);
                }
            } else {
                for (const int off : g.offsets) {
                    direct.push_back(Tap{rowOf(src, std::clamp(y + off, 0, h - 1)), g.key});
                }
            }
        }
        addAllTaps(direct, w, accLo.data(), accHi.data());
        std::uint32_t* __restrict out = rowOf(dst, y);
        const std::uint32_t* __restrict los = accLo.data();
        const std::uint32_t* __restrict his = accHi.data();
        // Each lane holds at most 25 × 255, so lane × inv / 65536 stays below 256.
        for (int x = 0; x < w; ++x) {
            const std::uint32_t lo = los[x];
            const std::uint32_t hi = his[x];
            const std::uint32_t b = ((lo & 0xFFFFu) * inv + 32768u) >> 16;
            const std::uint32_t r = ((lo >> 16) * inv + 32768u) >> 16;
            const std::uint32_t g = ((hi & 0xFFFFu) * inv + 32768u) >> 16;
            const std::uint32_t a = ((hi >> 16) * inv + 32768u) >> 16;
            out[x] = (std::min(a, 255u) << 24) | (std::min(r, 255u) << 16) |
                     (std::min(g, 255u) << 8) | std::min(b, 255u);
        }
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

void ImageFilters::colorControls(QImage& image, double brightness, double contrast,
                                 double saturation) {
    for (int y = 0; y < image.height(); ++y) {
        std::uint32_t* row = rowOf(image, y);
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t p = row[x];
            const double a = (p >> 24) / 255.0;
            if (a <= 0) {
                continue;
            }
            double r = ((p >> 16) & 0xFFu) / 255.0 / a;
            double g = ((p >> 8) & 0xFFu) / 255.0 / a;
            double b = (p & 0xFFu) / 255.0 / a;
            const double l = 0.2125 * r + 0.7154 * g + 0.0721 * b;
            auto adjust = [&](double c) {
                c = l + (c - l) * saturation;
                c += brightness;
                return clamp01((c - 0.5) * contrast + 0.5);
            };
            r = adjust(r);
            g = adjust(g);
            b = adjust(b);
            row[x] = premultipliedPixel(r, g, b, a);
        }
    }
}

}  // namespace quillorbit
