/*
 * Answers what is on screen at one source time by searching time-stamped tracks. Cursor questions
 * rest on a binary search, so the sample list must be sorted by ascending timestamp; edits,
 * captions and segments are scanned one by one, with both end times counted as covered. The
 * results chain: a caller first takes the sample index and the click phase, then hands both to the
 * visibility test together with the same sample list. No state is kept between calls.
 */
#include "processing/render/FrameLookups.h"

#include "model/RecordingProject.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {

// The first sample after `t`: every sample before it has timestamp <= t.
qsizetype upperBound(double t, const QList<CursorFrame>& frames) {
    // std::upper_bound passes the searched value first and the element second, hence the mixed
    // parameter types. With timestamps 0, 0.5, 0.5, 1 and t = 0.5 the result is 3, so among equal
    // timestamps the last sample counts as current.
    const auto it =
        std::upper_bound(frames.begin(), frames.end(), t,
                         [](double v, const CursorFrame& f) { return v < f.timestamp; });
    return it - frames.begin();
}

// An absent list gives the same empty result as an empty one. Since both ends count, an item
// ending at 2 and another starting at 2 are both returned for t = 2.
template <class Item>
QList<Item> covering(double t, const std::optional<QList<Item>>& items) {
    QList<Item> out;
    if (items) {
        for (const Item& item : *items) {
            if (item.startTime <= t && t <= item.endTime) {
                out.append(item);
            }
        }
    }
    return out;
}

}  // namespace

bool FrameLookups::isPress(const CursorFrame& f) {
    if (!f.clickType) {
        return f.isClicking;
    }
    // A typed sample is judged by its type first: a leftUp still flagged as clicking is no press,
    // and a leftDown is one even without the flag.
    switch (*f.clickType) {
        case CursorFrame::ClickType::leftDown:
        case CursorFrame::ClickType::rightDown:
            return true;
        case CursorFrame::ClickType::other:
            return f.isClicking;
        case CursorFrame::ClickType::leftUp:
        case CursorFrame::ClickType::rightUp:
            return false;
    }
    return false;
}

std::optional<qsizetype> FrameLookups::lastFrameIndex(double t, const QList<CursorFrame>& frames) {
    const qsizetype after = upperBound(t, frames);
    if (after == 0) {
        return std::nullopt;
    }
    return after - 1;
}

std::optional<double> FrameLookups::clickAnimationProgress(double t,
                                                           const QList<CursorFrame>& frames) {
    std::optional<double> nearestTime;
    double nearestDistance = 0;
    // Starts at the last sample not later than t + 0.22 and stops at the first one older than t −
    // 0.66, so only the window is visited. The index is signed: with no sample early enough it
    // starts at −1 and the loop never runs.
    for (qsizetype i = upperBound(t + kClickLead, frames) - 1;
         i >= 0 && frames[i].timestamp >= t - kClickTail; --i) {
        const CursorFrame& f = frames[i];
        if (!isPress(f)) {
            continue;
        }
        const double distance = std::abs(f.timestamp - t);
        // The walk runs backwards: only a strictly nearer press replaces a later one.
        if (!nearestTime || distance < nearestDistance) {
            nearestTime = f.timestamp;
            nearestDistance = distance;
        }
    }
    if (!nearestTime) {
        return std::nullopt;
    }
    const double d = t - *nearestTime;
    // For a press at 10.0, t = 9.89 gives −0.11 / 0.22 = −0.5 and t = 10.33 gives 0.33 / 0.66 =
    // 0.5. The clamps absorb rounding at the window's edges.
    return d < 0 ? std::max(d / kClickLead, -1.0) : std::min(d / kClickTail, 1.0);
}

bool FrameLookups::cursorVisible(double t, const RecordingProject& project,
                                 const QList<CursorFrame>& frames,
                                 std::optional<qsizetype> sampleIndex,
                                 std::optional<double> clickProgress,
                                 const ResolvedEffectSettings& resolved) {
    if (!sampleIndex) {
        return false;
    }
    const bool hiddenByEdit = std::any_of(
        project.editActions.begin(), project.editActions.end(), [t](const EditAction& a) {
            return a.type == EditAction::EditType::hideCursor && a.startTime <= t && t <= a.endTime;
        });
    // Tested before the forced-on case, so a hideCursor edit wins even over an effect segment that
    // turns the cursor on.
    if (hiddenByEdit || resolved.cursorVisibility == EffectOverride::off) {
        return false;
    }
    if (resolved.cursorVisibility == EffectOverride::on || !resolved.style.hideStaticCursor) {
        return true;
    }
    const CursorFrame& sample = frames[*sampleIndex];
    if (clickProgress || sample.isClicking) {
        return true;
    }
    // Near the start the window is cut short: t = 0.3 compares with the sample at 0. When the
    // track has no sample that early there is nothing to measure against, and the cursor stays
    // visible.
    const auto earlier = lastFrameIndex(std::max(t - kStaticCursorWindow, 0.0), frames);
    if (!earlier) {
        return true;
    }
    const Point a = sample.position;
    const Point b = frames[*earlier].position;
    // This is the straight distance between two samples, not the path between them, so a cursor
    // that left and came back within the window counts as at rest.
    return std::hypot(a.x - b.x, a.y - b.y) > kStaticCursorDistance;
}

Point FrameLookups::transformVelocity(double t, const FrameTransform& current,
                                      const QList<FrameTransform>& transforms) {
    if (!current.isTransitioning || transforms.isEmpty()) {
        return {0, 0};
    }
    const FrameTransform previous =
        FrameTransform::at(transforms, std::max(t - kVelocityStep, 0.0));
    // The difference is left undivided, so it is a distance per 1/60 s step rather than per
    // second.
    return {current.transform.tx - previous.transform.tx,
            current.transform.ty - previous.transform.ty};
}

std::optional<QString> FrameLookups::activeSubtitle(double t, const QList<CaptionSegment>& captions,
                                                    bool enabled) {
    if (!enabled) {
        return std::nullopt;
    }
    for (const CaptionSegment& c : captions) {
        if (c.start <= t && t <= c.end) {
            return c.text;
        }
    }
    return std::nullopt;
}

QList<OverlayElement> FrameLookups::activeOverlays(double t, const RecordingProject& project) {
    return covering(t, project.overlayElements);
}

QList<TitleCardSegment> FrameLookups::activeTitleCards(double t, const RecordingProject& project) {
    return covering(t, project.titleCardSegments);
}

CameraLayoutMode FrameLookups::activeCameraLayoutMode(double t, const RecordingProject& project,
                                                      std::optional<bool> webcamEnabled) {
    if (!webcamEnabled.value_or(project.webcamEnabled) || !project.webcamFileURL) {
        return CameraLayoutMode::screenOnly;
    }
    QList<CameraLayoutSegment> layouts =
        project.cameraLayoutSegments.value_or(QList<CameraLayoutSegment>{});
    // Works on a copy, leaving the project's order alone. Stability keeps equal starts in list
    // order, which lets the backward walk meet the later one first. With layouts 0–10 and 4–6, t =
    // 5 takes the second, while t = 8 falls through to the first.
    std::stable_sort(layouts.begin(), layouts.end(),
                     [](const CameraLayoutSegment& a, const CameraLayoutSegment& b) {
                         return a.startTime < b.startTime;
                     });
    for (auto it = layouts.crbegin(); it != layouts.crend(); ++it) {
        if (it->startTime <= t && t <= it->endTime) {
            return it->mode;
        }
    }
    return CameraLayoutMode::defaultOverlay;
}

}  // namespace quillorbit
