#include "platform/imaging/MotionBlurKernel.h"

#include "platform/imaging/CpuFeatures.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {

constexpr std::uint32_t kLaneMask = 0x00FF00FFu;

// Up to this many taps.
constexpr int kMaxMotionTaps = MotionBlurKernel::kMaxTaps;

// One tap of a motion blur: a source row read `off` pixels to the right.
struct Tap {
    const std::uint32_t* row = nullptr;
    int off = 0;
};

// Sums K taps (K ≤ 4, so a lane gains at most 4 × 255) over the columns begin…end − 1, where
// every tap reads inside its row, into the lane accumulators: stored when `first`, else added.
template <int K, bool first>
inline __attribute__((always_inline)) void sumTaps(const Tap* taps, int begin, int end,
                                                   std::uint32_t* __restrict lo,
                                                   std::uint32_t* __restrict hi) {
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
        lo[x] = first ? sumLo : lo[x] + sumLo;
        hi[x] = first ? sumHi : hi[x] + sumHi;
    }
}

template <bool first>
inline __attribute__((always_inline)) void sumTapGroup(const Tap* taps, int count, int begin,
                                                       int end, std::uint32_t* lo,
                                                       std::uint32_t* hi) {
    switch (count) {
        case 4:
            sumTaps<4, first>(taps, begin, end, lo, hi);
            break;
        case 3:
            sumTaps<3, first>(taps, begin, end, lo, hi);
            break;
        case 2:
            sumTaps<2, first>(taps, begin, end, lo, hi);
            break;
        default:
            sumTaps<1, first>(taps, begin, end, lo, hi);
            break;
    }
}

// The pixel whose bytes are the lanes of `lo` (bytes 0 and 2) and `hi` (bytes 1 and 3), each
// scaled by inv / 65536 and rounded.
inline __attribute__((always_inline)) std::uint32_t tapMean(std::uint32_t lo, std::uint32_t hi,
                                                            std::uint32_t inv) {
    const std::uint32_t b = ((lo & 0xFFFFu) * inv + 32768u) >> 16;
    const std::uint32_t r = ((lo >> 16) * inv + 32768u) >> 16;
    const std::uint32_t g = ((hi & 0xFFFFu) * inv + 32768u) >> 16;
    const std::uint32_t a = ((hi >> 16) * inv + 32768u) >> 16;
    return (std::min(a, 255u) << 24) | (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) |
           std::min(b, 255u);
}

// One output row of a motion blur over the columns begin…end − 1, where every tap reads inside
// its row: the n taps (1 ≤ n ≤ kMaxMotionTaps) summed four at a time in 16-bit lanes (a lane
// holds at most 25 × 255), then their mean.
__attribute__((target_clones("avx2", "default"))) void motionBlurRow(
    const Tap* taps, int n, int begin, int end, std::uint32_t inv, std::uint32_t* __restrict lo,
    std::uint32_t* __restrict hi, std::uint32_t* __restrict out) {
    sumTapGroup<true>(taps, std::min(n, 4), begin, end, lo, hi);
    for (int k = 4; k < n; k += 4) {
        sumTapGroup<false>(taps + k, std::min(n - k, 4), begin, end, lo, hi);
    }
    for (int x = begin; x < end; ++x) {
        out[x] = tapMean(lo[x], hi[x], inv);
    }
}

// motionBlurRow with AVX2, eight pixels at a time: every tap's bytes are added in 16-bit
// lanes held in registers (at most 25 × 255 each), and each sum becomes (sum × inv + 2^15) /
// 2^16, the same mean. Columns past the last multiple of eight are left to the caller.
__attribute__((target("avx2"))) int motionBlurRowAvx2(const Tap* taps, int n, int begin, int end,
                                                      std::uint32_t inv, std::uint32_t* out) {
    const std::uint32_t* rows[kMaxMotionTaps];
    for (int k = 0; k < n; ++k) {
        rows[k] = taps[k].row + taps[k].off;
    }
    const __m256i zero = _mm256_setzero_si256();
    const __m256i factor = _mm256_set1_epi16(static_cast<short>(inv));
    int x = begin;
    for (; x + 8 <= end; x += 8) {
        __m256i lo = zero;
        __m256i hi = zero;
        for (int k = 0; k < n; ++k) {
            const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + x));
            lo = _mm256_add_epi16(lo, _mm256_unpacklo_epi8(p, zero));
            hi = _mm256_add_epi16(hi, _mm256_unpackhi_epi8(p, zero));
        }
        lo = _mm256_add_epi16(_mm256_mulhi_epu16(lo, factor),
                              _mm256_srli_epi16(_mm256_mullo_epi16(lo, factor), 15));
        hi = _mm256_add_epi16(_mm256_mulhi_epu16(hi, factor),
                              _mm256_srli_epi16(_mm256_mullo_epi16(hi, factor), 15));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(lo, hi));
    }
    return x;
}

// Whether this processor runs AVX2 code.
const bool kAvx2 = CpuFeatures::avx2();

// The same for the columns whose taps may read past the row's ends, which repeat its edge
// pixels.
void motionBlurEdgeColumns(const Tap* taps, int n, int begin, int end, int w, std::uint32_t inv,
                           std::uint32_t* out) {
    for (int x = begin; x < end; ++x) {
        std::uint32_t lo = 0;
        std::uint32_t hi = 0;
        for (int k = 0; k < n; ++k) {
            const std::uint32_t p = taps[k].row[std::clamp(x + taps[k].off, 0, w - 1)];
            lo += p & kLaneMask;
            hi += (p >> 8) & kLaneMask;
        }
        out[x] = tapMean(lo, hi, inv);
    }
}

}  // namespace

void MotionBlurKernel::configure(double radius, double angle, int width) {
    width_ = std::max(width, 0);
    n_ = std::min(2 * static_cast<int>(std::ceil(radius)) + 1, kMaxMotionTaps);
    begin_ = 0;
    end_ = width_;
    for (int k = 0; k < n_; ++k) {
        const double t = -radius + 2.0 * radius * k / (n_ - 1);
        dx_[k] = static_cast<int>(std::lround(t * std::cos(angle)));
        dy_[k] = static_cast<int>(std::lround(-t * std::sin(angle)));
        begin_ = std::max(begin_, std::clamp(-dx_[k], 0, width_));
        end_ = std::min(end_, std::clamp(width_ - dx_[k], 0, width_));
    }
    end_ = std::max(end_, begin_);
    inv_ = static_cast<std::uint32_t>(std::lround(65536.0 / n_));
    if (lanes_.size() < 2 * static_cast<size_t>(width_)) {
        lanes_.resize(2 * static_cast<size_t>(width_));
    }
}

void MotionBlurKernel::blurRow(const QImage& src, int y, std::uint32_t* out) {
    const int h = src.height();
    Tap taps[kMaxMotionTaps];
    for (int k = 0; k < n_; ++k) {
        taps[k] = Tap{reinterpret_cast<const std::uint32_t*>(
                          src.constScanLine(std::clamp(y + dy_[k], 0, h - 1))),
                      dx_[k]};
    }
    if (kAvx2) {
        const int done = motionBlurRowAvx2(taps, n_, begin_, end_, inv_, out);
        motionBlurEdgeColumns(taps, n_, done, end_, width_, inv_, out);
    } else {
        motionBlurRow(taps, n_, begin_, end_, inv_, lanes_.data(), lanes_.data() + width_, out);
    }
    motionBlurEdgeColumns(taps, n_, 0, begin_, width_, inv_, out);
    motionBlurEdgeColumns(taps, n_, end_, width_, width_, inv_, out);
}

}  // namespace quillorbit
