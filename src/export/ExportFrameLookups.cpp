/*
 * Answers, for one source time, which cursor sample, click phase, caption, overlays, title cards
 * and camera layout apply. The cursor lookups share one binary search and so need their samples in
 * time order, while the others scan their lists one by one. Nothing is kept between calls, so
 * times may be asked for in any sequence.
 */
#include "export/ExportFrameLookups.h"

#include "model/RecordingProject.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {

// The first sample after `t`: every sample before it has timestamp <= t.
qsizetype upperBound(double t, const QList<CursorFrame>& frames) {
    // With timestamps 1, 2, 2, 3 and t = 2 this gives 3, so the index before it is the later of
    // the two equal samples. A result of 0 means that no sample has been reached yet.
    const auto it =
        std::upper_bound(frames.begin(), frames.end(), t,
                         [](double v, const CursorFrame& f) { return v < f.timestamp; });
    return it - frames.begin();
}

bool isPress(const CursorFrame& f) {
    if (!f.clickType) {
        return f.isClicking;
    }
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

template <class Item>
QList<Item> covering(double t, const std::optional<QList<Item>>& items) {
    QList<Item> out;
    if (items) {
        for (const Item& item : *items) {
            // Both ends count: at t = 5, items spanning 0 to 5 and 5 to 8 are both returned.
            if (item.startTime <= t && t <= item.endTime) {
                out.append(item);
            }
        }
    }
    return out;
}

}  // namespace

std::optional<qsizetype> ExportFrameLookups::lastFrameIndex(double t,
                                                            const QList<CursorFrame>& frames) {
    const qsizetype after = upperBound(t, frames);
    if (after == 0) {
        return std::nullopt;
    }
    return after - 1;
}

std::optional<double> ExportFrameLookups::clickAnimationProgress(double t,
                                                                 const QList<CursorFrame>& frames) {
    // Starts at the last sample inside the lead window; this is -1 when there is none, which the
    // loop condition catches before indexing.
    qsizetype i = upperBound(t + kClickLead, frames) - 1;
    std::optional<double> nearestTime;
    double nearestDistance = 0;
    for (; i >= 0 && frames[i].timestamp >= t - kClickTail; --i) {
        const CursorFrame& f = frames[i];
        if (!isPress(f)) {
            continue;
        }
        const double distance = std::abs(f.timestamp - t);
        // The walk runs backwards: only a strictly nearer press replaces the later one.
        if (!nearestTime || distance < nearestDistance) {
            nearestTime = f.timestamp;
            nearestDistance = distance;
        }
    }
    if (!nearestTime) {
        return std::nullopt;
    }
    // For a press at 10.0, t = 9.89 gives -0.11 / 0.22 = -0.5 and t = 10.33 gives 0.33 / 0.66 =
    // 0.5. The clamps keep rounding at the window's edges from leaving -1 to 1.
    const double d = t - *nearestTime;
    return d < 0 ? std::max(d / kClickLead, -1.0) : std::min(d / kClickTail, 1.0);
}

std::optional<QString> ExportFrameLookups::activeSubtitle(double t,
                                                          const QList<CaptionSegment>& captions,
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

QList<OverlayElement> ExportFrameLookups::activeOverlays(double t,
                                                         const RecordingProject& project) {
    return covering(t, project.overlayElements);
}

QList<TitleCardSegment> ExportFrameLookups::activeTitleCards(double t,
                                                             const RecordingProject& project) {
    return covering(t, project.titleCardSegments);
}

CameraLayoutMode ExportFrameLookups::activeCameraLayoutMode(double t,
                                                            const RecordingProject& project,
                                                            std::optional<bool> webcamEnabled) {
    // A given `webcamEnabled` overrides the project's flag in both directions, but a webcam file
    // is needed either way.
    if (!webcamEnabled.value_or(project.webcamEnabled) || !project.webcamFileURL) {
        return CameraLayoutMode::screenOnly;
    }
    QList<CameraLayoutSegment> layouts =
        project.cameraLayoutSegments.value_or(QList<CameraLayoutSegment>{});
    std::stable_sort(layouts.begin(), layouts.end(),
                     [](const CameraLayoutSegment& a, const CameraLayoutSegment& b) {
                         return a.startTime < b.startTime;
                     });
    // Walking back from the latest start lets a nested layout win only while it lasts: with
    // layouts 0 to 10 and 4 to 6, t = 5 gives the second and t = 8 falls through to the first. The
    // stable sort keeps list order among equal starts, so the later entry is met first.
    for (auto it = layouts.crbegin(); it != layouts.crend(); ++it) {
        if (it->startTime <= t && t <= it->endTime) {
            return it->mode;
        }
    }
    return CameraLayoutMode::defaultOverlay;
}

}  // namespace quillorbit
