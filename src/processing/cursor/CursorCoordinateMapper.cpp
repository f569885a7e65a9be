/*
 * Scales the positions of a cursor track to source pixels and flips them vertically. All overloads
 * end in the one that takes a point size and an output recording. It first tries to sanitise and
 * map block by block, and falls back to sanitising the whole track when the times are out of order
 * or the display check needs every frame. Both routes use the same Mapping, and the remaining
 * fields are set once afterwards.
 */
#include "processing/cursor/CursorCoordinateMapper.h"

#include "processing/cursor/CursorFrameListWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillorbit {

namespace {

bool hasPositiveSides(Size s) {
    return std::isfinite(s.width) && std::isfinite(s.height) && s.width > 0 && s.height > 0;
}

// `v` clamped to lo...hi; a non-finite value gives 0.
double clampedOrZero(double v, double lo, double hi) {
    // The test comes first because std::clamp would pass NaN through and turn an infinity into an
    // edge.
    return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0;
}

bool nearlyEqual(double a, double b) {
    // The difference is relative to the larger value, with 1 as the smallest divisor. 1920 and
    // 1880 match (0.021), 1920 and 1860 do not (0.031).
    return std::abs(a - b) / std::max({a, b, 1.0}) < 0.03;
}

// Render space for one recorded size.
struct Mapping {
    Size source;
    double sx = 1;
    double sy = 1;

    void apply(CursorFrame& frame) const {
        // For a 1000 x 500 recording on a 2000 x 1000 source both scales are 2: position (100, 50)
        // gives x = 200 and down = 100, so y = 1000 - 100 = 900. Positions outside the source land
        // on its edge.
        const double x = clampedOrZero(sx * frame.position.x, 0, source.width);
        const double down = clampedOrZero(sy * frame.position.y, 0, source.height);
        frame.position = {x, std::clamp(source.height - down, 0.0, source.height)};
        if (!std::isfinite(frame.timestamp) || frame.timestamp < 0) {
            frame.timestamp = 0;
        }
        if (frame.scrollDelta && !std::isfinite(*frame.scrollDelta)) {
            frame.scrollDelta.reset();
        }
    }
};

}  // namespace

CursorRecording CursorCoordinateMapper::toRenderSpace(const CursorRecording& recording,
                                                      Size sourceSize,
                                                      std::optional<quint32> displayID,
                                                      const DisplayBoundsProvider& displays) {
    CursorRecording result;
    toRenderSpace(recording, sourceSize, displayID, displays, result);
    return result;
}

void CursorCoordinateMapper::toRenderSpace(const CursorRecording& recording, Size sourceSize,
                                           std::optional<quint32> displayID,
                                           const DisplayBoundsProvider& displays,
                                           CursorRecording& out) {
    // An unknown display or one with unusable bounds leaves this empty, which skips the point
    // check rather than failing.
    std::optional<Size> pointSize;
    if (displayID) {
        if (const auto bounds = displays.displayBounds(*displayID);
            bounds && hasPositiveSides(bounds->size)) {
            pointSize = bounds->size;
        }
    }
    toRenderSpace(recording, sourceSize, pointSize, out);
}

CursorRecording CursorCoordinateMapper::toRenderSpace(
    const CursorRecording& recording, Size sourceSize,
    std::optional<Size> displayPointSizeForPointCapture) {
    CursorRecording result;
    toRenderSpace(recording, sourceSize, displayPointSizeForPointCapture, result);
    return result;
}

void CursorCoordinateMapper::toRenderSpace(const CursorRecording& recording, Size sourceSize,
                                           std::optional<Size> displayPointSizeForPointCapture,
                                           CursorRecording& out) {
    // The block pass writes out.frames while still reading recording.frames, so mapping a
    // recording onto itself has to go through a temporary.
    if (&out == &recording) {
        out = toRenderSpace(recording, sourceSize, displayPointSizeForPointCapture);
        return;
    }
    // The 1 x 1 fallback keeps the scales and clamping ranges finite and positive.
    const Size s = hasPositiveSides(sourceSize) ? sourceSize : Size{1, 1};
    const Size recorded = CursorRecording::sanitizedScreenSize(recording.screenSize);
    // When the display check applies, the block pass is not even started: a single position
    // outside the display changes the scale of the whole track, so no frame can be mapped until
    // all have been seen.
    const bool streamed = !pointSizeToCheck(recorded, s, displayPointSizeForPointCapture) &&
                          sanitizeAndMapInBlocks(recording, recorded, s, out);
    if (!streamed) {
        // Sanitising may reorder the frames, or the recorded size depends on all of them:
        // sanitise the whole track first, then map it in place.
        out = recording.sanitizedForUse();
        const Size r = effectiveRecordedSize(out, s, displayPointSizeForPointCapture);
        const Mapping mapping{s, s.width / r.width, s.height / r.height};
        for (CursorFrame& frame : out.frames) {
            mapping.apply(frame);
        }
    }
    // The block pass fills only the frames, so these fields are set here for both routes. A rate
    // of 0 or NaN becomes 60, 0.5 becomes 1 and 500 becomes 240.
    const double rate = recording.sampleRate;
    out.sampleRate = std::isfinite(rate) && rate > 0 ? std::clamp(rate, 1.0, 240.0) : 60.0;
    out.screenSize = s;
    out.cursorType = recording.cursorType;
}

bool CursorCoordinateMapper::sanitizeAndMapInBlocks(const CursorRecording& recording,
                                                    Size recordedSize, Size sourceSize,
                                                    CursorRecording& out) {
    // While the stored times are finite and in order, repairing them keeps that order and
    // sanitising sorts nothing, so the track can be sanitised a block at a time while the block
    // is in the cache. Each block after the first starts with the last frame accepted before
    // it: sanitising leaves an accepted frame as it is, and the frames after it are judged
    // against it as in the whole track. A time out of order ends this and returns false.
    constexpr qsizetype kBlock = 2048;
    const Mapping mapping{sourceSize, sourceSize.width / recordedSize.width,
                          sourceSize.height / recordedSize.height};
    CursorFrameListWriter writer(out.frames,
                                 std::min(recording.frames.size(), CursorRecording::kMaxFrames));
    CursorRecording block;
    block.screenSize = recording.screenSize;
    // One more than a block, for the frame carried over from the block before.
    block.frames.reserve(kBlock + 1);
    std::optional<CursorFrame> lastAccepted;
    double lastTime = -std::numeric_limits<double>::infinity();
    const QList<CursorFrame>& frames = recording.frames;
    for (qsizetype start = 0; start < frames.size() && writer.count() < CursorRecording::kMaxFrames;
         start += kBlock) {
        const qsizetype end = std::min(frames.size(), start + kBlock);
        for (qsizetype i = start; i < end; ++i) {
            const double t = frames[i].timestamp;
            // Equal times pass; only a step backwards or a non-finite time ends the pass. lastTime
            // follows the stored times across blocks, including those of frames that sanitising
            // drops.
            if (!std::isfinite(t) || t < lastTime) {
                // Frames already written need no undoing, since the caller replaces the whole
                // output after a false.
                writer.finish();
                return false;
            }
            lastTime = t;
        }
        // The carried frame was written in an earlier round, so it is sanitised again but not
        // written again. With 5000 frames, the third block holds frames 4096 to 4999 plus the
        // carried one, 905 in all.
        const qsizetype skip = lastAccepted ? 1 : 0;
        block.frames.resize(skip + end - start);
        CursorFrame* to = block.frames.data();
        if (lastAccepted) {
            *to++ = *lastAccepted;
        }
        std::copy(frames.constData() + start, frames.constData() + end, to);
        const CursorRecording sanitized = block.sanitizedForUse();
        // Nothing new survived in this block, so the earlier accepted frame stays the reference
        // for the next.
        if (sanitized.frames.size() <= skip) {
            continue;
        }
        // Taken before mapping, because the next block is sanitised in recorded coordinates, not
        // in render space.
        lastAccepted = sanitized.frames.constLast();
        for (qsizetype i = skip;
             i < sanitized.frames.size() && writer.count() < CursorRecording::kMaxFrames; ++i) {
            CursorFrame frame = sanitized.frames[i];
            mapping.apply(frame);
            writer.put(frame);
        }
    }
    writer.finish();
    return true;
}

std::optional<Size> CursorCoordinateMapper::pointSizeToCheck(Size recorded, Size sourceSize,
                                                             std::optional<Size> displayPointSize) {
    if (!displayPointSize) {
        return std::nullopt;
    }
    const Size p = *displayPointSize;
    // Sides of 1 or less are refused, which also keeps the divisions below well defined.
    if (!std::isfinite(p.width) || !std::isfinite(p.height) || p.width <= 1 || p.height <= 1) {
        return std::nullopt;
    }
    const bool matchesSource = nearlyEqual(sourceSize.width, recorded.width) &&
                               nearlyEqual(sourceSize.height, recorded.height);
    // A 2880 x 1800 recording of a 1440 x 900 point display has a ratio of 2 and needs the check;
    // a 1440 x 900 recording has a ratio of 1 and does not.
    const bool denserThanPoints =
        recorded.width / p.width > 1.05 || recorded.height / p.height > 1.05;
    if (!matchesSource || !denserThanPoints) {
        return std::nullopt;
    }
    return p;
}

Size CursorCoordinateMapper::effectiveRecordedSize(const CursorRecording& recording,
                                                   Size sourceSize,
                                                   std::optional<Size> displayPointSize) {
    const Size recorded =
        hasPositiveSides(recording.screenSize) ? recording.screenSize : Size{1, 1};
    const std::optional<Size> points = pointSizeToCheck(recorded, sourceSize, displayPointSize);
    if (!points) {
        return recorded;
    }
    const Size p = *points;
    // Two units of slack allow for positions just past the edge. On a 1440 x 900 display x = 1441
    // still counts as points, but a single frame at x = 1500 makes the whole track use the
    // recorded size.
    const bool allInsidePoints =
        std::all_of(recording.frames.cbegin(), recording.frames.cend(), [&](const CursorFrame& f) {
            const Point q = f.position;
            return std::isfinite(q.x) && std::isfinite(q.y) && q.x >= -2 && q.x <= p.width + 2 &&
                   q.y >= -2 && q.y <= p.height + 2;
        });
    return allInsidePoints ? p : recorded;
}

}  // namespace quillorbit
