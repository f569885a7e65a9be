// Cursor mapping, smoothing and automatic zoom over one hour of 60 Hz cursor samples with a
// click every few seconds. Prints the best of several runs of each step, in milliseconds.
#include "model/CursorRecording.h"
#include "processing/cursor/CursorCoordinateMapper.h"
#include "processing/cursor/CursorSmoother.h"
#include "processing/zoom/AutoZoomCalculator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>

using namespace quillorbit;

namespace {

CursorRecording hourOfSamples() {
    CursorRecording r;
    r.screenSize = {1920, 1080};
    r.sampleRate = 60;
    constexpr int kSamples = 60 * 60 * 60;
    r.frames.reserve(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        const double t = i / 60.0;
        CursorFrame f;
        f.timestamp = t;
        // A wandering path over the whole screen.
        f.position = {960 + 900 * std::sin(t * 0.37) * std::cos(t * 0.05),
                      540 + 500 * std::sin(t * 0.23 + 1)};
        // A press every 3.5 s, released 0.1 s later.
        const int phase = i % 210;
        if (phase == 0) {
            f.clickType = CursorFrame::ClickType::leftDown;
            f.isClicking = true;
        } else if (phase < 6) {
            f.isClicking = true;
        } else if (phase == 6) {
            f.clickType = CursorFrame::ClickType::leftUp;
        }
        r.frames.append(f);
    }
    return r;
}

double bestMs(const std::function<void()>& work, int runs = 7) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
    }
    return best;
}

}  // namespace

int main() {
    const CursorRecording recorded = hourOfSamples();
    const Size source{1920, 1080};
    const CursorRecording mapped =
        CursorCoordinateMapper::toRenderSpace(recorded, source, std::nullopt);
    const CursorSmoother smoother;
    const AutoZoomCalculator calculator;
    const AutoZoomCalculator::Config config;
    const Rect sourceRect({0, 0}, source);

    qsizetype segments = 0;
    qsizetype smoothedFrames = 0;
    const double mapMs = bestMs([&] {
        const CursorRecording r =
            CursorCoordinateMapper::toRenderSpace(recorded, source, std::nullopt);
        smoothedFrames += r.frames.size() > 0 ? 0 : 1;
    });
    const double zoomMs = bestMs(
        [&] { segments = calculator.calculateZoomSegments(mapped, sourceRect, config).size(); });
    double smoothMs[4] = {};
    const CursorMovementStyle styles[] = {CursorMovementStyle::rapid, CursorMovementStyle::quick,
                                          CursorMovementStyle::default_, CursorMovementStyle::slow};
    for (int s = 0; s < 4; ++s) {
        smoothMs[s] =
            bestMs([&] { smoothedFrames = smoother.smooth(mapped.frames, styles[s], 60).size(); });
    }

    std::printf(
        "samples: %lld (1 h at 60 Hz), presses every 3.5 s, %lld zoom segments, %lld smoothed "
        "frames\n",
        static_cast<long long>(recorded.frames.size()), static_cast<long long>(segments),
        static_cast<long long>(smoothedFrames));
    std::printf("map to render space (with sanitising): %8.2f ms\n", mapMs);
    std::printf("automatic zoom:                        %8.2f ms\n", zoomMs);
    const char* names[] = {"rapid", "quick", "default", "slow"};
    for (int s = 0; s < 4; ++s) {
        std::printf("smooth at 60 fps, %-8s             %8.2f ms\n", names[s], smoothMs[s]);
    }
    std::printf("automatic zoom + smoothing (default):  %8.2f ms\n", zoomMs + smoothMs[2]);
    std::printf("automatic zoom + smoothing (slow):     %8.2f ms\n", zoomMs + smoothMs[3]);
    std::printf("map + automatic zoom + smoothing (slow): %6.2f ms\n",
                mapMs + zoomMs + smoothMs[3]);
    return 0;
}
