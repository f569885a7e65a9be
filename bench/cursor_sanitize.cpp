// Sanitising a long cursor recording: 1,500,000 stored frames, of which the first 1,000,000
// accepted ones are kept. Prints the best and the median of several runs, in milliseconds.
#include "model/CursorRecording.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace quillorbit;

namespace {

// A pointer circling the screen at 60 Hz with a click every two seconds, stored in two
// interleaved halves so the final sort has work to do.
CursorRecording makeRecording(qsizetype count) {
    CursorRecording r;
    r.screenSize = {1920, 1080};
    r.frames.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype n = (i % 2 == 0) ? i / 2 : count / 2 + i / 2;
        const double t = double(n) / 60.0;
        CursorFrame f;
        f.timestamp = t;
        f.position = {960 + 700 * std::cos(t), 540 + 400 * std::sin(t * 1.3)};
        if (n % 120 == 0) {
            f.isClicking = true;
            f.clickType = CursorFrame::ClickType::leftDown;
        }
        r.frames.append(f);
    }
    return r;
}

}  // namespace

int main() {
    const CursorRecording input = makeRecording(1'500'000);
    std::vector<double> ms;
    qsizetype kept = 0;
    for (int run = 0; run < 9; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const CursorRecording out = input.sanitizedForUse();
        const auto end = std::chrono::steady_clock::now();
        kept = out.frames.size();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("cursor sanitize: 1500000 frames in, %lld kept: best %.1f ms, median %.1f ms\n",
                static_cast<long long>(kept), ms.front(), ms[ms.size() / 2]);
    return 0;
}
