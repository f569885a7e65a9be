#include "processing/cursor/CursorSmoother.h"

#include "platform/base/Numeric.h"
#include "processing/cursor/CursorFrameListWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillorbit {

namespace {

struct Smoothing {
    int chaikinPasses = 0;
    double sigma = 0;  // 0: no Gaussian
};

Smoothing smoothingOf(CursorMovementStyle style) {
    switch (style) {
        case CursorMovementStyle::rapid:
            return {0, 0};
        case CursorMovementStyle::quick:
            return {1, 0};
        case CursorMovementStyle::default_:
            return {2, 0.75};
        case CursorMovementStyle::slow:
            return {3, 2};
    }
    return {2, 0.75};
}

bool isClickEvent(const CursorFrame& f) {
    return f.clickType.has_value() || f.isClicking;
}

// The click state an output frame takes from the event nearest to it.
void applyClickState(CursorFrame& out, const CursorFrame* event) {
    out.isClicking = false;
    out.clickType.reset();
    if (event == nullptr) {
        return;
    }
    if (!event->clickType) {
        out.isClicking = true;  // a held button
        return;
    }
    out.clickType = event->clickType;
    switch (*event->clickType) {
        case CursorFrame::ClickType::leftDown:
        case CursorFrame::ClickType::rightDown:
            out.isClicking = true;
            break;
        case CursorFrame::ClickType::leftUp:
        case CursorFrame::ClickType::rightUp:
            out.isClicking = false;
            break;
        case CursorFrame::ClickType::other:
            out.isClicking = event->isClicking;
            break;
    }
}

// Produces the resampled frames one by one, in time order: times 0, 1/fps, ... up to the last
// input time, positions and scroll deltas interpolated between the input frames around each
// time, and the click state of the nearest press or release within about half a frame.
// The input frames are read once, front to back: each is checked (usable, in time order) and
// its click event noted just before the output reaches its time. The frames count only when
// every check passed (checkRest()); the last frame must be usable.
class Resampler {
  public:
    Resampler(const QList<CursorFrame>& frames, double targetFPS)
        : frames_(frames), last_(frames.last()) {
        const double fps = std::isfinite(targetFPS) && targetFPS > 0 ? targetFPS : 60.0;
        step_ = 1.0 / fps;
        count_ = saturatingCast<qsizetype>(std::floor(fps * std::max(last_.timestamp, step_))) + 1;
        window_ = std::max(0.55 * step_, 0.001);
    }

    // How many frames the whole run produces.
    qsizetype count() const { return count_; }

    // Checks the frames the output has not reached; false when any frame is not usable or
    // earlier than the one before it.
    bool checkRest() {
        while (scanned_ < frames_.size()) {
            scan();
        }
        return inOrder_;
    }

    // The next frame; call at most count() times.
    CursorFrame next() {
        const qsizetype n = frames_.size();
        const double o = static_cast<double>(i_++) * step_;
        while (scanned_ < n && (scanned_ <= m_ + 1 || frames_[scanned_].timestamp - o <= window_)) {
            scan();
        }
        while (m_ + 1 < n && frames_[m_ + 1].timestamp <= o) {
            ++m_;
        }
        CursorFrame frame;
        frame.timestamp = o;
        if (m_ == n - 1 || last_.timestamp <= o) {
            frame.position = last_.position;
            frame.scrollDelta = last_.scrollDelta;
        } else {
            const CursorFrame& a = frames_[m_];
            const CursorFrame& b = frames_[m_ + 1];
            const double span = b.timestamp - a.timestamp;
            // Not clamped: times before the first frame extrapolate along the first two.
            const double f = span != 0 ? (o - a.timestamp) / span : 0.0;
            frame.position = {a.position.x + (b.position.x - a.position.x) * f,
                              a.position.y + (b.position.y - a.position.y) * f};
            const double da = a.scrollDelta.value_or(0);
            const double db = b.scrollDelta.value_or(0);
            const double delta = da + (db - da) * f;
            if (delta != 0) {
                frame.scrollDelta = delta;
            }
        }

        // Events before the window are passed for good; the scan ends past the window.
        while (firstEvent_ < events_.size() && o - events_[firstEvent_]->timestamp > window_) {
            ++firstEvent_;
        }
        const CursorFrame* nearest = nullptr;
        double nearestDistance = 0;
        for (std::size_t e = firstEvent_; e < events_.size(); ++e) {
            const double t = events_[e]->timestamp;
            if (t - o > window_) {
                break;
            }
            const double distance = std::abs(t - o);
            if (distance <= window_ && (nearest == nullptr || distance < nearestDistance)) {
                nearest = events_[e];
                nearestDistance = distance;
            }
        }
        applyClickState(frame, nearest);
        return frame;
    }

  private:
    void scan() {
        const CursorFrame& f = frames_[scanned_++];
        if (!f.isUsable() || f.timestamp < lastScannedTime_) {
            inOrder_ = false;
        }
        lastScannedTime_ = f.timestamp;
        if (isClickEvent(f)) {
            events_.push_back(&f);
        }
    }

    const QList<CursorFrame>& frames_;
    const CursorFrame& last_;
    qsizetype scanned_ = 0;
    double lastScannedTime_ = -std::numeric_limits<double>::infinity();
    bool inOrder_ = true;
    double step_ = 0;
    qsizetype count_ = 0;
    std::vector<const CursorFrame*> events_;
    double window_ = 0;
    qsizetype i_ = 0;
    qsizetype m_ = 0;
    std::size_t firstEvent_ = 0;
};

}  // namespace

QList<CursorFrame> CursorSmoother::smooth(const QList<CursorFrame>& frames,
                                          CursorMovementStyle style, double targetFPS) const {
    QList<CursorFrame> out;
    smooth(frames, style, targetFPS, out);
    return out;
}

void CursorSmoother::smooth(const QList<CursorFrame>& frames, CursorMovementStyle style,
                            double targetFPS, QList<CursorFrame>& out) const {
    // Held here too, so `out` never writes over the frames being read, even when it is the
    // same list.
    const QList<CursorFrame> input = frames;
    // A mapped track is usually clean and in order: then it is read as it is, once. Otherwise
    // the usable frames are sorted into a copy first.
    if (input.size() >= 2 && input.constLast().isUsable() &&
        smoothInOrder(input, style, targetFPS, out)) {
        return;
    }
    QList<CursorFrame> usable;
    usable.reserve(input.size());
    std::copy_if(input.cbegin(), input.cend(), std::back_inserter(usable),
                 [](const CursorFrame& f) { return f.isUsable(); });
    std::stable_sort(usable.begin(), usable.end(), [](const CursorFrame& a, const CursorFrame& b) {
        return a.timestamp < b.timestamp;
    });
    if (usable.size() <= 1) {
        out = std::move(usable);
        return;
    }
    smoothInOrder(usable, style, targetFPS, out);
}

bool CursorSmoother::smoothInOrder(const QList<CursorFrame>& frames, CursorMovementStyle style,
                                   double targetFPS, QList<CursorFrame>& out) {
    Resampler resampler(frames, targetFPS);
    const qsizetype total = resampler.count();
    // A list held nowhere else keeps its storage (and its pages) across runs; a shared one
    // is left to its other holders.
    CursorFrameListWriter writer(out, std::min<qsizetype>(total, qsizetype{1} << 24));
    const Smoothing smoothing = smoothingOf(style);
    const std::vector<double> kernel = gaussianKernel(smoothing.sigma);
    if (total < 3 || (smoothing.chaikinPasses == 0 && kernel.empty())) {
        for (qsizetype i = 0; i < total; ++i) {
            writer.put(resampler.next());
        }
        writer.finish();
        return resampler.checkRest();
    }

    // With b = a 2^k cut points, frame i takes point floor(b i / a) = 2^k i. The path is cut
    // block by block as the frames are produced, each block with a margin of original points
    // on both sides: away from its two ends a block's cut points are the very numbers the
    // whole path's cut gives (the ends of a cut list are its own first and last points, so
    // only a few points next to them differ, well inside the margin). The frames of a block
    // and its margins wait in a small window that stays in the cache; only finished frames go
    // to the output, and the whole path is never held 2^k times over.
    constexpr qsizetype kBlock = 1024;
    constexpr qsizetype kMargin = 4;
    const qsizetype scale = qsizetype{1} << smoothing.chaikinPasses;
    std::vector<CursorFrame> window;  // frames first... as produced
    window.reserve(static_cast<std::size_t>(kBlock + 2 * kMargin));
    qsizetype first = 0;
    std::vector<Point> cut;
    std::vector<Point> scratch;
    for (qsizetype blockStart = 0; blockStart < total; blockStart += kBlock) {
        const qsizetype blockEnd = std::min(total, blockStart + kBlock);
        const qsizetype last = std::min(total, blockEnd + kMargin);
        while (first + static_cast<qsizetype>(window.size()) < last) {
            window.push_back(resampler.next());
        }
        cut.clear();
        for (const CursorFrame& f : window) {
            cut.push_back(f.position);
        }
        for (int pass = 0; pass < smoothing.chaikinPasses; ++pass) {
            chaikinCut(cut, scratch);
            cut.swap(scratch);
        }
        for (qsizetype i = blockStart; i < blockEnd; ++i) {
            CursorFrame frame = window[static_cast<std::size_t>(i - first)];
            frame.position = weightedPoint(cut, scale * (i - first), kernel);
            writer.put(frame);
        }
        // The next block's margin before it keeps its original positions.
        const qsizetype nextFirst = std::max(first, blockEnd - kMargin);
        window.erase(window.begin(), window.begin() + (nextFirst - first));
        first = nextFirst;
    }
    writer.finish();
    return resampler.checkRest();
}

void CursorSmoother::chaikinCut(const std::vector<Point>& points, std::vector<Point>& out) {
    out.clear();
    if (points.size() < 2) {
        out = points;
        return;
    }
    const std::size_t n = points.size();
    out.resize(2 * n);
    Point* __restrict to = out.data();
    const Point* __restrict from = points.data();
    to[0] = from[0];
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Point p = from[i];
        const Point q = from[i + 1];
        to[2 * i + 1] = {0.75 * p.x + 0.25 * q.x, 0.75 * p.y + 0.25 * q.y};
        to[2 * i + 2] = {0.25 * p.x + 0.75 * q.x, 0.25 * p.y + 0.75 * q.y};
    }
    to[2 * n - 1] = from[n - 1];
}

std::vector<double> CursorSmoother::gaussianKernel(double sigma) {
    if (!(sigma > 0)) {
        return {};
    }
    const auto size = saturatingCast<int>(std::ceil(3 * sigma));
    if (size <= 1) {
        return {};
    }
    const int half = size / 2;
    std::vector<double> weights;
    weights.reserve(static_cast<std::size_t>(2 * half + 1));
    double sum = 0;
    for (int k = -half; k <= half; ++k) {
        const double w = std::exp(-0.5 * (k / sigma) * (k / sigma));
        weights.push_back(w);
        sum += w;
    }
    for (double& w : weights) {
        w /= sum;
    }
    return weights;
}

Point CursorSmoother::weightedPoint(const std::vector<Point>& points, qsizetype i,
                                    const std::vector<double>& kernel) {
    if (kernel.empty()) {
        return points[static_cast<std::size_t>(i)];
    }
    const auto n = static_cast<qsizetype>(points.size());
    const auto half = static_cast<qsizetype>(kernel.size() / 2);
    Point acc;
    if (i - half >= 0 && i + half < n) {
        // Away from the ends no tap needs clamping.
        const Point* p = points.data() + (i - half);
        for (std::size_t k = 0; k < kernel.size(); ++k) {
            acc.x += kernel[k] * p[k].x;
            acc.y += kernel[k] * p[k].y;
        }
        return acc;
    }
    for (qsizetype k = -half; k <= half; ++k) {
        const Point& p = points[static_cast<std::size_t>(std::clamp<qsizetype>(i + k, 0, n - 1))];
        const double w = kernel[static_cast<std::size_t>(k + half)];
        acc.x += w * p.x;
        acc.y += w * p.y;
    }
    return acc;
}

std::vector<Point> CursorSmoother::gaussianSmooth(const std::vector<Point>& points, double sigma) {
    const std::vector<double> kernel = gaussianKernel(sigma);
    if (kernel.empty() || points.size() <= 1) {
        return points;
    }
    std::vector<Point> out(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        out[i] = weightedPoint(points, static_cast<qsizetype>(i), kernel);
    }
    return out;
}

}  // namespace quillorbit
