#pragma once

#include "model/JsonReader.h"

#include <span>

namespace quillorbit {

// The preview's quality. Every mode has one row of the table below.
enum class PreviewRenderMode { quality, performance, powerSaving };

struct PreviewRenderModeRow {
    PreviewRenderMode mode;
    // Frames per second of the preview's zoom transforms, of the smoothed cursor track and of
    // the grid preview frame times are rounded to.
    double previewFrameRate;
    // Ticks per second of the playback clock.
    double playbackTickRate;
};

inline constexpr PreviewRenderModeRow kPreviewRenderModeRows[] = {
    {PreviewRenderMode::quality, 30, 24},
    {PreviewRenderMode::performance, 24, 24},
    {PreviewRenderMode::powerSaving, 12, 12},
};

constexpr const PreviewRenderModeRow& rowOf(PreviewRenderMode mode) {
    for (const auto& row : kPreviewRenderModeRows) {
        if (row.mode == mode) {
            return row;
        }
    }
    return kPreviewRenderModeRows[1];
}
constexpr double previewFrameRate(PreviewRenderMode mode) {
    return rowOf(mode).previewFrameRate;
}
constexpr double playbackTickRate(PreviewRenderMode mode) {
    return rowOf(mode).playbackTickRate;
}

inline constexpr EnumName<PreviewRenderMode> kPreviewRenderModeNames[] = {
    {PreviewRenderMode::quality, "quality"},
    {PreviewRenderMode::performance, "performance"},
    {PreviewRenderMode::powerSaving, "powerSaving"},
};
constexpr std::span<const EnumName<PreviewRenderMode>> namesOf(PreviewRenderMode) {
    return kPreviewRenderModeNames;
}
inline QString toString(PreviewRenderMode e) {
    return enumName(namesOf(e), e);
}

}  // namespace quillorbit
