#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace quillorbit {

// The directional motion blur of ImageFilters::motionBlur, one output row at a time, so a
// caller can blur only the rows it needs, when it needs them: out(p) = (1 / n) Σ in(p +
// round(t·u)) for n taps t spread evenly over −radius…radius along u = (cos angle, −sin angle)
// in device space, n = 2·⌈radius⌉ + 1 capped at 25. Premultiplied components; pixels outside
// the image repeat the nearest edge pixel. Not thread-safe (it keeps one row of
// sums).
class MotionBlurKernel {
  public:
    static constexpr int kMaxTaps = 25;

    // Sets the kernel up for images `width` pixels wide; radius ≥ 0.5. Keeps its row of sums
    // when it is wide enough.
    void configure(double radius, double angle, int width);

    // Row `y` of the blur of `src` (Format_ARGB32_Premultiplied or Format_RGB32, `width`
    // pixels wide) into `out`, which holds `width` pixels.
    void blurRow(const QImage& src, int y, std::uint32_t* out);

  private:
    int width_ = 0;
    int n_ = 0;
    int dx_[kMaxTaps] = {};
    int dy_[kMaxTaps] = {};
    int begin_ = 0;  // the columns begin_…end_ − 1, where every tap reads inside the row
    int end_ = 0;
    std::uint32_t inv_ = 0;
    std::vector<std::uint32_t> lanes_;  // lane sums of one row
};

}  // namespace quillorbit
