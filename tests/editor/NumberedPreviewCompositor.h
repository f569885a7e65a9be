#pragma once

// A stand-in for the preview's compositor in tests: a cheap picture instead of a composed
// 1280 × 720 frame. With a source reader it gives the source picture at the frame's grid time as
// read (a small fixture movie's); without one, a 64 × 36 picture whose colour numbers the frame
// on the render mode's grid (see number()).

#include "editor/PreviewCompositor.h"
#include "editor/PreviewFrameLookups.h"

#include <QColor>

#include <atomic>
#include <cmath>

namespace quillorbit::testing {

class NumberedPreviewCompositor final : public PreviewCompositor {
  public:
    // A factory for EditorServices::makePreviewCompositor.
    static PreviewCompositorFactory factory() {
        return [] { return std::make_unique<NumberedPreviewCompositor>(); };
    }
    // The frame number a numbered picture shows; -1 for any other picture.
    static int number(const QImage& picture) {
        if (picture.size() != QSize(kWidth, kHeight)) {
            return -1;
        }
        const QColor c = picture.pixelColor(0, 0);
        return c.blue() == kMark ? c.red() + 256 * c.green() : -1;
    }

    void setReaders(VideoFrameReader* source, VideoFrameReader*) override { source_ = source; }
    void clearCaches() override {}
    Drawing prepare(double seconds, const PreviewFrameState& state) override {
        const double grid = PreviewFrameLookups::gridTime(seconds, state.mode);
        if (source_) {
            QImage picture = source_->frameAt(grid);
            if (!picture.isNull()) {
                return [picture] { return std::optional<QImage>(picture); };
            }
        }
        const int n = static_cast<int>(std::lround(grid * previewFrameRate(state.mode)));
        return [n] {
            QImage picture(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
            picture.fill(QColor(n % 256, (n / 256) % 256, kMark));
            return std::optional<QImage>(picture);
        };
    }

  private:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 36;
    static constexpr int kMark = 0x5a;
    VideoFrameReader* source_ = nullptr;
};

}  // namespace quillorbit::testing
