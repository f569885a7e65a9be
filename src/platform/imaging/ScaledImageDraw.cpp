#include "platform/imaging/ScaledImageDraw.h"

#include "platform/imaging/CpuFeatures.h"

#include <QPainter>
#include <QPainterPath>

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace quillorbit {

namespace {

// x × a / 255 for every byte of x, rounded as the raster paint engine rounds it.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
    std::uint32_t t = (x & 0xFF00FFu) * a;
    t = (t + ((t >> 8) & 0xFF00FFu) + 0x800080u) >> 8;
    t &= 0xFF00FFu;
    x = ((x >> 8) & 0xFF00FFu) * a;
    x = x + ((x >> 8) & 0xFF00FFu) + 0x800080u;
    x &= 0xFF00FF00u;
    return x | t;
}

// Source-over of the premultiplied pixel s with coverage c (0…255) onto d.
inline std::uint32_t over(std::uint32_t s, std::uint32_t c, std::uint32_t d) {
    if (c != 255) {
        s = byteMul(s, c);
    }
    const std::uint32_t a = s >> 24;
    if (a == 255) {
        return s;
    }
    if (s == 0) {
        return d;
    }
    return s + byteMul(d, 255 - a);
}

// a × b / 255, rounded (a, b in 0…255).
inline std::uint32_t mul255(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// The share of the pixel column (or row) p…p + 1 that lies between `from` and `to`, 0…255.
int edgeCoverage(int p, double from, double to) {
    const double inside = std::min(p + 1.0, to) - std::max(static_cast<double>(p), from);
    return static_cast<int>(std::lround(std::clamp(inside, 0.0, 1.0) * 255));
}

// The bilinear sample position of a pixel centre: the neighbour below or left of it and the
// weight of the next one in 1/scale units.
struct Sample {
    int index = 0;
    double fraction = 0;
};

Sample sampleAt(double device, double scale, double offset) {
    const double p = (device + 0.5 - offset) / scale - 0.5;
    const double index = std::floor(p);
    return {static_cast<int>(std::clamp(index, -2.0, 1e9)), p - index};
}

// The row `pixels` scaled across the columns: out gets, per column i, the four 16-bit
// components a·(128 − w) + b·w of its neighbours a = pixels[x0[i]], b = pixels[x0[i] + 1].
void scaleAcrossSse2(const std::uint32_t* pixels, const std::int32_t* x0,
                     const std::uint16_t* weights, int n, std::uint16_t* out) {
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < n; ++i) {
        const __m128i ab = _mm_unpacklo_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + x0[i])), zero);
        const __m128i weighted =
            _mm_mullo_epi16(ab, _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 8 * i)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * i),
                         _mm_add_epi16(weighted, _mm_unpackhi_epi64(weighted, weighted)));
    }
}

// The same, four columns at a time: their neighbour pairs gathered as 64-bit words.
__attribute__((target("avx2"))) void scaleAcrossAvx2(const std::uint32_t* pixels,
                                                     const std::int32_t* x0,
                                                     const std::uint16_t* weights, int n,
                                                     std::uint16_t* out) {
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i index = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x0 + i));
        const __m256i pairs =
            _mm256_i32gather_epi64(reinterpret_cast<const long long*>(pixels), index, 4);
        // Columns i and i + 2, then i + 1 and i + 3, as eight 16-bit components each.
        const __m256i even = _mm256_unpacklo_epi8(pairs, zero);
        const __m256i odd = _mm256_unpackhi_epi8(pairs, zero);
        const __m256i evenWeights =
            _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(weights + 8 * (i + 2)),
                                reinterpret_cast<const __m128i*>(weights + 8 * i));
        const __m256i oddWeights =
            _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(weights + 8 * (i + 3)),
                                reinterpret_cast<const __m128i*>(weights + 8 * (i + 1)));
        const __m256i e = _mm256_mullo_epi16(even, evenWeights);
        const __m256i o = _mm256_mullo_epi16(odd, oddWeights);
        // The a parts of columns i, i + 1 | i + 2, i + 3 plus their b parts.
        const __m256i sum =
            _mm256_add_epi16(_mm256_unpacklo_epi64(e, o), _mm256_unpackhi_epi64(e, o));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), sum);
    }
    scaleAcrossSse2(pixels, x0 + i, weights + 8 * i, n - i, out + 4 * i);
}

// Between two scaled rows: out[x] = (top·(256 − wy) + bottom·wy) / 2^15, truncated as the
// raster paint engine's bilinear sampling truncates, for the pixels begin…end − 1; answers the AND
// of the pixels written (all ones when none is).
inline __m128i blendTwo(__m128i weights, __m128i t, __m128i b) {
    const __m128i lo = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(t, b), weights), 15);
    const __m128i hi = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(t, b), weights), 15);
    return _mm_packus_epi16(_mm_packs_epi32(lo, hi), _mm_setzero_si128());
}

std::uint32_t blendBetweenSse2(const std::uint16_t* top, const std::uint16_t* bottom, int wy,
                               int begin, int end, std::uint32_t* out) {
    const __m128i weights = _mm_set1_epi32(static_cast<int>((wy << 16) | (256 - wy)));
    __m128i all = _mm_set1_epi32(-1);
    int x = begin;
    for (; x + 2 <= end; x += 2) {
        const __m128i packed =
            blendTwo(weights, _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 4 * x)),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 4 * x)));
        all = _mm_and_si128(all, packed);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), packed);
    }
    std::uint32_t result =
        static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_and_si128(all, _mm_srli_si128(all, 4))));
    if (x < end) {
        const __m128i packed =
            blendTwo(weights, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + 4 * x)),
                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + 4 * x)));
        out[x] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(packed));
        result &= out[x];
    }
    return result;
}

// The same, eight pixels at a time. With `stream` the stores bypass the caches (for a target
// larger than they are, which is not read again soon).
template <bool stream>
__attribute__((target("avx2"))) std::uint32_t blendBetweenAvx2(const std::uint16_t* top,
                                                               const std::uint16_t* bottom, int wy,
                                                               int begin, int end,
                                                               std::uint32_t* out) {
    std::uint32_t result = 0xFFFFFFFFu;
    int x = begin;
    if (stream) {
        // Up to the first pixel on a 32-byte boundary.
        int aligned = x;
        while (aligned < end && (reinterpret_cast<std::uintptr_t>(out + aligned) & 31u) != 0) {
            ++aligned;
        }
        result &= blendBetweenSse2(top, bottom, wy, x, aligned, out);
        x = aligned;
    }
    const __m256i weights = _mm256_set1_epi32(static_cast<int>((wy << 16) | (256 - wy)));
    __m256i all = _mm256_set1_epi32(-1);
    for (; x + 8 <= end; x += 8) {
        __m256i words[2];
        for (int i = 0; i < 2; ++i) {
            const __m256i t =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 4 * (x + 4 * i)));
            const __m256i b =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 4 * (x + 4 * i)));
            const __m256i lo =
                _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(t, b), weights), 15);
            const __m256i hi =
                _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(t, b), weights), 15);
            words[i] = _mm256_packs_epi32(lo, hi);  // pixels 0, 1 | 2, 3 of the four
        }
        // Bytes of pixels 0, 1, 4, 5 | 2, 3, 6, 7, put in order.
        const __m256i pixels =
            _mm256_permute4x64_epi64(_mm256_packus_epi16(words[0], words[1]), 0xD8);
        all = _mm256_and_si256(all, pixels);
        if (stream) {
            _mm256_stream_si256(reinterpret_cast<__m256i*>(out + x), pixels);
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), pixels);
        }
    }
    const __m128i folded =
        _mm_and_si128(_mm256_castsi256_si128(all), _mm256_extracti128_si256(all, 1));
    const __m128i pairs = _mm_and_si128(folded, _mm_srli_si128(folded, 8));
    result &= static_cast<std::uint32_t>(
        _mm_cvtsi128_si32(_mm_and_si128(pairs, _mm_srli_si128(pairs, 4))));
    if (x < end) {
        result &= blendBetweenSse2(top, bottom, wy, x, end, out);
    }
    return result;
}

// Whether this processor runs AVX2 code.
const bool kAvx2 = CpuFeatures::avx2();

}  // namespace

ScaledImageDraw::Coverage ScaledImageDraw::Coverage::of(QImage mask, QPoint origin) {
    Coverage c;
    c.origin = origin;
    c.rows.resize(static_cast<size_t>(std::max(mask.height(), 0)));
    const int w = mask.width();
    for (int y = 0; y < mask.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(mask.constScanLine(y));
        Span& span = c.rows[static_cast<size_t>(y)];
        int begin = 0;
        while (begin < w && (row[begin] >> 24) == 0) {
            ++begin;
        }
        int end = w;
        while (end > begin && (row[end - 1] >> 24) == 0) {
            --end;
        }
        int fullBegin = begin;
        while (fullBegin < end && (row[fullBegin] >> 24) != 255) {
            ++fullBegin;
        }
        int fullEnd = end;
        while (fullEnd > fullBegin && (row[fullEnd - 1] >> 24) != 255) {
            --fullEnd;
        }
        span = {begin, fullBegin, fullEnd, end};
    }
    c.mask = std::move(mask);
    return c;
}

void ScaledImageDraw::clipToRoundedRect(QPainter& painter, const QRectF& rect, double radius) {
    if (radius > 0) {
        QPainterPath path;
        path.addRoundedRect(rect, radius, radius);
        painter.setClipPath(path);
    } else {
        painter.setClipRect(rect);
    }
}

ScaledImageDraw::Coverage ScaledImageDraw::Coverage::roundedRect(const QRectF& rect, double radius,
                                                                 const QRect& area) {
    const QRect bounds = rect.toAlignedRect().intersected(area);
    QImage mask(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    if (bounds.isEmpty() || mask.isNull()) {
        return {};
    }
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.translate(-bounds.x(), -bounds.y());
        painter.setRenderHint(QPainter::Antialiasing, true);
        clipToRoundedRect(painter, rect, radius);
        painter.fillRect(bounds, Qt::white);
    }
    return of(std::move(mask), bounds.topLeft());
}

const std::uint16_t* ScaledImageDraw::scaledRow(const QImage& image, int y, int keep,
                                                MotionBlurKernel* blur) {
    for (int i = 0; i < 2; ++i) {
        if (rowKeys_[i] == y) {
            return rows_[i].data();
        }
    }
    const int slot = rowKeys_[0] == keep ? 1 : 0;
    const std::uint32_t* pixels = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    if (blur) {
        blurred_.resize(static_cast<size_t>(image.width()));
        blur->blurRow(image, y, blurred_.data());
        pixels = blurred_.data();
    }
    const int n = static_cast<int>(x0_.size());
    (kAvx2 ? scaleAcrossAvx2 : scaleAcrossSse2)(pixels, x0_.data(), weights_.data(), n,
                                                rows_[slot].data());
    rowKeys_[slot] = y;
    return rows_[slot].data();
}

void ScaledImageDraw::draw(const QImage& image, double scale, QPointF offset,
                           MotionBlurKernel* blur, const Coverage& coverage, bool opaque,
                           QImage& target) {
    const int iw = image.width();
    const int ih = image.height();
    const int mw = coverage.mask.width();
    if (iw < 2 || ih < 1 || mw < 1 || !(scale > 0) || target.isNull()) {
        return;
    }
    // The columns: each mask column's left neighbour (clamped so that both neighbours lie in
    // the image) and its 7-bit weights.
    x0_.resize(static_cast<size_t>(mw));
    weights_.resize(8 * static_cast<size_t>(mw));
    for (int i = 0; i < mw; ++i) {
        const Sample s = sampleAt(coverage.origin.x() + i, scale, offset.x());
        int x0 = s.index;
        int w = static_cast<int>(s.fraction * 128);
        if (x0 < 0) {
            x0 = 0;
            w = 0;
        } else if (x0 >= iw - 1) {
            x0 = iw - 2;
            w = 128;
        }
        x0_[static_cast<size_t>(i)] = x0;
        for (int k = 0; k < 4; ++k) {
            weights_[8 * static_cast<size_t>(i) + k] = static_cast<std::uint16_t>(128 - w);
            weights_[8 * static_cast<size_t>(i) + 4 + k] = static_cast<std::uint16_t>(w);
        }
    }
    for (auto& row : rows_) {
        row.resize(4 * static_cast<size_t>(mw) + 8);
    }
    rowKeys_[0] = rowKeys_[1] = -1;
    line_.resize(static_cast<size_t>(mw) + 2);

    const double imageLeft = offset.x();
    const double imageRight = offset.x() + scale * iw;
    const double imageTop = offset.y();
    const double imageBottom = offset.y() + scale * ih;
    const auto columnCoverage = [&](int x) {
        return static_cast<std::uint32_t>(
            edgeCoverage(coverage.origin.x() + x, imageLeft, imageRight));
    };
    // Stores that bypass the caches pay off for a target the caches cannot hold anyway.
    constexpr qsizetype kStreamedBytes = 16 << 20;
    const bool streamed = target.sizeInBytes() >= kStreamedBytes;
    // The mask columns the image reaches.
    const std::pair<int, int> imageColumns{
        static_cast<int>(std::clamp(std::floor(imageLeft) - coverage.origin.x(), -1.0, mw + 1.0)),
        static_cast<int>(std::clamp(std::ceil(imageRight) - coverage.origin.x(), -1.0, mw + 1.0))};
    const int tw = target.width();
    const int th = target.height();
    for (int j = 0; j < static_cast<int>(coverage.rows.size()); ++j) {
        const int ty = coverage.origin.y() + j;
        const Span& span = coverage.rows[static_cast<size_t>(j)];
        // The covered columns of the row that lie on the target and the image.
        const int begin = std::max({span.begin, -coverage.origin.x(), imageColumns.first});
        const int end = std::min({span.end, tw - coverage.origin.x(), imageColumns.second});
        const int rowCoverage = edgeCoverage(ty, imageTop, imageBottom);
        if (ty < 0 || ty >= th || begin >= end || rowCoverage == 0) {
            continue;
        }
        const Sample s = sampleAt(ty, scale, offset.y());
        int y0 = s.index;
        int y1 = y0 + 1;
        int wy = static_cast<int>(s.fraction * 256);
        if (y0 < 0) {
            y0 = y1 = 0;
            wy = 0;
        } else if (y0 >= ih - 1) {
            y0 = y1 = ih - 1;
            wy = 0;
        }
        const std::uint16_t* top = scaledRow(image, y0, -1, blur);
        const std::uint16_t* bottom = y1 == y0 ? top : scaledRow(image, y1, y0, blur);
        auto* dst = reinterpret_cast<std::uint32_t*>(target.scanLine(ty)) + coverage.origin.x();
        const auto* mask = reinterpret_cast<const std::uint32_t*>(coverage.mask.constScanLine(j));
        // The image's own edges cut the pixels they pass through, as an antialiased fill of
        // its rectangle does; those pixels are blended with both coverages.
        int fullBegin = std::clamp(span.fullBegin, begin, end);
        int fullEnd = std::clamp(span.fullEnd, fullBegin, end);
        if (rowCoverage < 255) {
            fullEnd = fullBegin;
        }
        while (fullBegin < fullEnd && columnCoverage(fullBegin) < 255) {
            ++fullBegin;
        }
        while (fullEnd > fullBegin && columnCoverage(fullEnd - 1) < 255) {
            --fullEnd;
        }
        const auto partial = [&](int x) {
            return mul255(mul255(mask[x] >> 24, columnCoverage(x)),
                          static_cast<std::uint32_t>(rowCoverage));
        };
        const auto blend = kAvx2 ? blendBetweenAvx2<false> : blendBetweenSse2;
        std::uint32_t* line = line_.data();
        // The partly covered ends go source-over with their coverage. The fully covered run of
        // an opaque image goes straight onto the target; of another image, source-over unless
        // every pixel of it is opaque.
        blend(top, bottom, wy, begin, fullBegin, line);
        blend(top, bottom, wy, fullEnd, end, line);
        if (opaque) {
            (kAvx2 ? (streamed ? blendBetweenAvx2<true> : blendBetweenAvx2<false>)
                   : blendBetweenSse2)(top, bottom, wy, fullBegin, fullEnd, dst);
        } else if ((blend(top, bottom, wy, fullBegin, fullEnd, line) >> 24) == 255) {
            std::memcpy(dst + fullBegin, line + fullBegin,
                        static_cast<size_t>(fullEnd - fullBegin) * sizeof(std::uint32_t));
        } else {
            for (int x = fullBegin; x < fullEnd; ++x) {
                dst[x] = over(line[x], 255, dst[x]);
            }
        }
        for (int x = begin; x < fullBegin; ++x) {
            dst[x] = over(line[x], partial(x), dst[x]);
        }
        for (int x = fullEnd; x < end; ++x) {
            dst[x] = over(line[x], partial(x), dst[x]);
        }
    }
    if (streamed) {
        _mm_sfence();
    }
}

}  // namespace quillorbit
