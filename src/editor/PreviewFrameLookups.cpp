#include "editor/PreviewFrameLookups.h"

#include "model/EffectSegmentResolver.h"
#include "model/RecordingProject.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {

// The first sample after `t`: every sample before it has timestamp <= t.
qsizetype upperBound(double t, const QList<CursorFrame>& frames) {
    const auto it =
        std::upper_bound(frames.begin(), frames.end(), t,
                         [](double v, const CursorFrame& f) { return v < f.timestamp; });
    return it - frames.begin();
}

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

bool PreviewFrameLookups::isPress(const CursorFrame& f) {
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

double PreviewFrameLookups::gridTime(double seconds, PreviewRenderMode mode) {
    const double fps = previewFrameRate(mode);
    return std::round(seconds * fps) / fps;
}

std::optional<CursorFrame> PreviewFrameLookups::cursorFrame(double t,
                                                            const QList<CursorFrame>& frames) {
    const qsizetype after = upperBound(t, frames);
    if (after == 0) {
        return std::nullopt;
    }
    return frames[after - 1];
}

std::optional<double> PreviewFrameLookups::clickAnimationProgress(
    double t, const QList<CursorFrame>& frames) {
    std::optional<double> nearestTime;
    double nearestDistance = 0;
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
    return d < 0 ? std::max(d / kClickLead, -1.0) : std::min(d / kClickTail, 1.0);
}

bool PreviewFrameLookups::shouldShowCursor(double t, const RecordingProject& project,
                                           const std::optional<CursorFrame>& sample,
                                           std::optional<double> clickProgress,
                                           EffectOverride visibilityOverride,
                                           const QList<CursorFrame>& smoothedCursor) {
    if (!sample) {
        return false;
    }
    for (const EditAction& action : project.editActions) {
        if (action.type == EditAction::EditType::hideCursor && action.startTime <= t &&
            t <= action.endTime) {
            return false;
        }
    }
    if (visibilityOverride == EffectOverride::off) {
        return false;
    }
    if (visibilityOverride == EffectOverride::on) {
        return true;
    }
    const StylePreset style = EffectSegmentResolver::resolve(project, t).style;
    if (style.hideStaticCursor && !sample->isClicking && !clickProgress) {
        const auto earlier = cursorFrame(std::max(t - kStaticCursorWindow, 0.0), smoothedCursor);
        if (!earlier) {
            return true;
        }
        return std::hypot(sample->position.x - earlier->position.x,
                          sample->position.y - earlier->position.y) > kStaticCursorDistance;
    }
    return true;
}

Point PreviewFrameLookups::transformVelocity(double t, const FrameTransform& current,
                                             const QList<FrameTransform>& transforms) {
    if (!current.isTransitioning || transforms.isEmpty()) {
        return {0, 0};
    }
    const FrameTransform previous = FrameTransform::at(transforms, std::max(t - 1.0 / 60, 0.0));
    return {current.transform.tx - previous.transform.tx,
            current.transform.ty - previous.transform.ty};
}

std::optional<QString> PreviewFrameLookups::activeSubtitle(double t,
                                                           const QList<CaptionSegment>& captions) {
    for (const CaptionSegment& c : captions) {
        if (c.start <= t && t <= c.end) {
            return c.text;
        }
    }
    return std::nullopt;
}

QList<OverlayElement> PreviewFrameLookups::activeOverlays(double t,
                                                          const RecordingProject& project) {
    return covering(t, project.overlayElements);
}

QList<TitleCardSegment> PreviewFrameLookups::activeTitleCards(double t,
                                                              const RecordingProject& project) {
    return covering(t, project.titleCardSegments);
}

CameraLayoutMode PreviewFrameLookups::activeCameraLayoutMode(double t,
                                                             const RecordingProject& project,
                                                             std::optional<bool> webcamEnabled) {
    if (!webcamEnabled.value_or(project.webcamEnabled) || !project.webcamFileURL) {
        return CameraLayoutMode::screenOnly;
    }
    QList<CameraLayoutSegment> layouts =
        project.cameraLayoutSegments.value_or(QList<CameraLayoutSegment>{});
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

StylePreset PreviewFrameLookups::previewStyleConfig(StylePreset base, PreviewRenderMode mode) {
    switch (mode) {
        case PreviewRenderMode::quality:
            break;
        case PreviewRenderMode::performance:
            base.motionBlurEnabled = false;
            break;
        case PreviewRenderMode::powerSaving:
            base.motionBlurEnabled = false;
            base.useHighResCursors = false;
            base.shadowEnabled = false;
            break;
    }
    return base;
}

}  // namespace quillorbit
