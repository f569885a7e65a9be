/*
 * Computes, for each output frame, the uniform scale and offset that place the source picture on
 * the canvas. The frame loop sorts the segments, looks up the one covering the frame's time and
 * asks calculateTransform for its view; frames outside any segment get the plain aspect fit. A
 * view starts as the segment's rectangle, possibly interpolated between keyframes, and is then
 * limited in size, padded, widened to the output's aspect and pushed back inside the source.
 * Transitions blend between that view and the fit, so a zoom starts from the picture shown before
 * it.
 */
#include "processing/zoom/ZoomTransformer.h"

#include "model/EasingType.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillorbit {

namespace {

double lerp(double a, double b, double e) {
    return a + (b - a) * e;
}

Rect lerp(const Rect& a, const Rect& b, double e) {
    return {lerp(a.x(), b.x(), e), lerp(a.y(), b.y(), e), lerp(a.width(), b.width(), e),
            lerp(a.height(), b.height(), e)};
}

// Both matrices blended here have a equal to d and zero b and c, so the result is again a uniform
// scale with an offset and never skews the picture.
AffineTransform lerp(const AffineTransform& a, const AffineTransform& b, double e) {
    return {lerp(a.a, b.a, e), lerp(a.b, b.b, e),   lerp(a.c, b.c, e),
            lerp(a.d, b.d, e), lerp(a.tx, b.tx, e), lerp(a.ty, b.ty, e)};
}

}  // namespace

// The smaller ratio wins, so the whole source stays visible and the spare space is split evenly.
// For 1920×1080 into 1080×1080, m is 0.5625, the picture is 607.5 high and ty is 236.25.
AffineTransform ZoomTransformer::fitTransform(Size source, Size output) {
    const double m = std::min(output.width / source.width, output.height / source.height);
    return {
        m, 0, 0, m, (output.width - m * source.width) / 2, (output.height - m * source.height) / 2};
}

QList<FrameTransform> ZoomTransformer::generateTransforms(const QList<ZoomSegment>& zoomSegments,
                                                          Size sourceSize, Size outputSize,
                                                          double duration, double fps,
                                                          Orientation orientation) const {
    const double f = std::isfinite(fps) && fps > 0 ? fps : 60.0;
    const double d = std::isfinite(duration) && duration > 0 ? duration : 0.0;
    // Rounding up gives a partly filled last frame its own transform: 2.01 s at 30 fps is 60.3,
    // hence 61 frames, the last at 2.0 s.
    const double frames = std::ceil(f * d);
    QList<FrameTransform> result;
    if (!(frames > 0)) {
        return result;
    }
    Size output = outputSize;
    if (orientation == Orientation::portrait) {
        output = {std::min(outputSize.width, outputSize.height),
                  std::max(outputSize.width, outputSize.height)};
    }
    QList<ZoomSegment> sorted = zoomSegments;
    // The stable sort keeps equal starts in their given order, which decides the winner among them
    // in findSegment.
    std::stable_sort(sorted.begin(), sorted.end(), [](const ZoomSegment& a, const ZoomSegment& b) {
        return a.startTime < b.startTime;
    });
    const Size source{std::max(sourceSize.width, 1.0), std::max(sourceSize.height, 1.0)};
    const AffineTransform base = fitTransform(source, output);
    const Rect full{0, 0, source.width, source.height};
    const auto n = static_cast<qsizetype>(frames);
    result.reserve(n);
    // Built from the sorted list, because findSegment reads it by the same positions. It spares a
    // walk back through all earlier segments on frames that none covers.
    const std::vector<double> reach = reaches(sorted);
    for (qsizetype i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / f;
        if (const auto segment = findSegment(t, sorted, reach)) {
            FrameTransform ft = calculateTransform(*segment, t, source, output);
            ft.timestamp = t;
            result.append(ft);
        } else {
            result.append({t, base, full, base.a, false, 0});
        }
    }
    return result;
}

std::optional<ZoomSegment> ZoomTransformer::findSegment(double time,
                                                        const QList<ZoomSegment>& sorted,
                                                        std::span<const double> reach) {
    const auto after =
        std::upper_bound(sorted.cbegin(), sorted.cend(), time,
                         [](double t, const ZoomSegment& s) { return t < s.startTime; });
    // Everything before `after` starts at or before `time`, so walking backwards meets the latest
    // start first. With segments 0–10, 2–3 and 4–5, time 7 passes over the last two and finds the
    // first.
    for (auto it = after; it != sorted.cbegin();) {
        --it;
        // The reaches never decrease along the list, so once one falls short of `time`, all
        // earlier ones do too.
        if (!reach.empty() && reach[static_cast<size_t>(it - sorted.cbegin())] < time) {
            break;  // nothing up to here lasts until `time`
        }
        if (it->startTime <= time && time <= it->endTime) {
            return *it;
        }
    }
    return std::nullopt;
}

std::vector<double> ZoomTransformer::reaches(const QList<ZoomSegment>& sorted) {
    std::vector<double> reach;
    reach.reserve(static_cast<size_t>(sorted.size()));
    double latest = -std::numeric_limits<double>::infinity();
    for (const ZoomSegment& s : sorted) {
        // A segment whose end is not a number could hold any time: it keeps the search going.
        latest = std::isnan(s.endTime) ? std::numeric_limits<double>::infinity()
                                       : std::max(latest, s.endTime);
        reach.push_back(latest);
    }
    return reach;
}

ZoomTransformer::TransitionDurations ZoomTransformer::normalizedTransitionDurations(
    const ZoomSegment& segment) {
    const double length = segment.endTime - segment.startTime;
    // Written as a negation so that a length that is not a number also yields no transitions; such
    // a segment is simply held.
    if (!(length > 0)) {
        return {};
    }
    double zi = std::max(segment.zoomInDuration, 0.0);
    double zo = std::max(segment.zoomOutDuration, 0.0);
    // Keeps the two transitions from overlapping: 0.55 s each in a segment of 0.88 s gives k = 0.8
    // and 0.44 s each, with no hold between them.
    if (zi + zo > length) {
        const double k = length / (zi + zo);
        zi *= k;
        zo *= k;
    }
    return {zi, zo};
}

Rect ZoomTransformer::zoomRect(const ZoomSegment& segment, double time) {
    // A manual segment ignores its keyframes, even when it has some.
    if (segment.source == ZoomSource::manual || !segment.keyframes ||
        segment.keyframes->isEmpty()) {
        return segment.zoomRect;
    }
    QList<ZoomKeyframe> keys = *segment.keyframes;
    // The interpolation below needs ascending times, so a copy is sorted rather than relying on
    // the stored order. Before the first key and after the last, the nearest rectangle holds.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const ZoomKeyframe& a, const ZoomKeyframe& b) { return a.time < b.time; });
    if (keys.size() == 1 || time <= keys.front().time) {
        return keys.front().zoomRect;
    }
    if (time >= keys.back().time) {
        return keys.back().zoomRect;
    }
    for (qsizetype i = 0; i + 1 < keys.size(); ++i) {
        const ZoomKeyframe& k0 = keys[i];
        const ZoomKeyframe& k1 = keys[i + 1];
        if (k0.time <= time && time <= k1.time) {
            // The millisecond floor keeps the divisor away from zero for keys that nearly
            // coincide. For keys at 1 s and 3 s, time 1.5 gives u = 0.25 before easing.
            const double u =
                std::clamp((time - k0.time) / std::max(k1.time - k0.time, 0.001), 0.0, 1.0);
            return lerp(k0.zoomRect, k1.zoomRect, apply(segment.easingFunction, u));
        }
    }
    return keys.back().zoomRect;
}

Rect ZoomTransformer::clampRect(Rect r, const Rect& b) {
    if (!(r.width() > 0 && r.height() > 0 && b.width() > 0 && b.height() > 0)) {
        return b;
    }
    // Sizes are cut before the origin is moved; otherwise an oversized rectangle could not satisfy
    // both opposite edges, and the later checks would push it out past the earlier ones.
    if (r.width() > b.width()) {
        r.size.width = b.width();
        r.origin.x = b.x();
    }
    if (r.height() > b.height()) {
        r.size.height = b.height();
        r.origin.y = b.y();
    }
    if (r.minX() < b.minX()) {
        r.origin.x = b.minX();
    }
    if (r.minY() < b.minY()) {
        r.origin.y = b.minY();
    }
    if (r.maxX() > b.maxX()) {
        r.origin.x = b.maxX() - r.width();
    }
    if (r.maxY() > b.maxY()) {
        r.origin.y = b.maxY() - r.height();
    }
    return r;
}

// Keeps a nearly full-size rectangle from producing a barely visible zoom. In a 1920×1080 source,
// 1800×1000 covers about 87 % and becomes 1075.2×604.8 around its centre, moved inward if it
// crosses an edge.
Rect ZoomTransformer::normalizeZoomRect(const Rect& rect, const Rect& b) {
    const Rect r = clampRect(rect, b);
    if (!(r.width() * r.height() / std::max(b.width() * b.height(), 1.0) > 0.72)) {
        return r;
    }
    const double q = b.width() / b.height();
    double w = std::min(0.56 * b.width(), r.width());
    double h = w / q;
    if (h > 0.56 * b.height()) {
        h = 0.56 * b.height();
        w = h * q;
    }
    return clampRect({r.midX() - w / 2, r.midY() - h / 2, w, h}, b);
}

FrameTransform ZoomTransformer::calculateTransform(const ZoomSegment& g, double t, Size source,
                                                   Size output) {
    const auto [zi, zo] = normalizedTransitionDurations(g);
    const double elapsed = t - g.startTime;
    enum class Phase { in, out, held } phase = Phase::held;
    double p = 0;
    // For a segment from 2 s to 6 s with transitions of 0.5 s, t = 2.25 is zooming in with p = 0.5
    // and t = 5.75 is zooming out with p = 0.5. A zero `zo` never reaches the division, since a
    // covered t is not past the end.
    if (zi > 0 && elapsed < zi) {
        phase = Phase::in;
        p = elapsed / zi;
    } else if (g.endTime - t < zo) {
        phase = Phase::out;
        p = (t - (g.endTime - zo)) / zo;
    }
    const Rect full{0, 0, source.width, source.height};
    const Rect r1 = normalizeZoomRect(zoomRect(g, t), full);
    const double pad = std::clamp(g.focusPadding, 0.0, 0.16);
    // Padding is added on both sides, so 0.12 turns a width of 400 into 496.
    const Rect r2{r1.x() - pad * r1.width(), r1.y() - pad * r1.height(), r1.width() * (1 + 2 * pad),
                  r1.height() * (1 + 2 * pad)};
    Rect r3 = clampRect(r2, full);
    const double aspect = output.width / output.height;
    // Only the side that is too short grows, around the centre, so nothing of the padded rectangle
    // is lost: 400×400 for a 16:9 output becomes about 711×400.
    if (aspect < r3.width() / r3.height()) {
        const double grow = r3.width() / aspect - r3.height();
        r3 = {r3.x(), r3.y() - grow / 2, r3.width(), r3.height() + grow};
    } else {
        const double grow = aspect * r3.height() - r3.width();
        r3 = {r3.x() - grow / 2, r3.y(), r3.width() + grow, r3.height()};
    }
    // Growing may have crossed the source's edge. Clamping can cost the output's aspect again, so
    // the smaller ratio below keeps all of r4 in view, and the offsets centre it.
    const Rect r4 = clampRect(r3, full);
    const double k = std::min(output.width / r4.width(), output.height / r4.height());
    const AffineTransform zoomed{
        k, 0, 0, k, output.width / 2 - k * r4.midX(), output.height / 2 - k * r4.midY()};
    const AffineTransform base = fitTransform(source, output);
    FrameTransform result;
    switch (phase) {
        case Phase::held:
            result.transform = zoomed;
            result.sourceRect = r4;
            break;
        case Phase::in:
        case Phase::out: {
            // Zooming in runs from the fit to the zoom, zooming out back.
            const double e = apply(g.easingFunction, p);
            const bool in = phase == Phase::in;
            result.transform = in ? lerp(base, zoomed, e) : lerp(zoomed, base, e);
            // The visible rectangle is blended by the same eased amount as the matrix, not derived
            // from it.
            result.sourceRect = in ? lerp(full, r4, e) : lerp(r4, full, e);
            result.isTransitioning = true;
            result.transitionProgress = p;
            break;
        }
    }
    result.scale = result.transform.a;
    return result;
}

}  // namespace quillorbit
