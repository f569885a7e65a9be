// Cursor mapping, smoothing and automatic zoom over one hour and over four hours of 60 Hz cursor
// samples with a click every few seconds. Prints the median of several runs of each step, in
// milliseconds, with the page faults a run, and how much longer four hours take than one. The
// total is the steady path: mapping and smoothing write into storage held across runs. Run it
// pinned to one core (taskset -c 0 bench_auto_zoom); pass hour counts to measure other lengths and
// "--runs N" to change the number of runs (one run under callgrind gives instruction counts) and
// "--cpu" to time the thread's CPU instead of the wall clock.
#include "BenchTools.h"
#include "model/CursorRecording.h"
#include "processing/cursor/CursorCoordinateMapper.h"
#include "processing/cursor/CursorSmoother.h"
#include "processing/zoom/AutoZoomCalculator.h"

#include <malloc.h>
#include <sys/resource.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using namespace quillorbit;

namespace {

int runs = 7;
bool threadCpuTime = false;

// Wall-clock milliseconds, or with "--cpu" the CPU time of this thread (page faults included),
// which a loaded machine disturbs less.
double nowMs() {
    if (threadCpuTime) {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

struct Timing {
    double ms = 0;          // median
    long faultsPerRun = 0;  // page faults, the mean of the runs
};

// `prepare`, when given, runs untimed before each run; its page faults are not counted.
Timing measureRuns(const std::function<void()>& work,
                   const std::function<void()>& prepare = nullptr) {
    std::vector<double> ms;
    long faults = 0;
    for (int i = 0; i < runs; ++i) {
        if (prepare) {
            prepare();
        }
        const long faultsBefore = minorFaults();
        const double start = nowMs();
        work();
        ms.push_back(nowMs() - start);
        faults += minorFaults() - faultsBefore;
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], faults / runs};
}

struct Figures {
    Timing map;
    Timing mapFresh;
    Timing mapCold;
    Timing zoom;
    Timing smooth[4];
    double all() const { return map.ms + zoom.ms + smooth[3].ms; }
};

const char* const kStyleNames[] = {"rapid", "quick", "default", "slow"};

Figures measure(int hours) {
    const CursorRecording recorded = bench::wanderingCursor(hours * 3600.0, 210);
    const Size source{1920, 1080};
    // Mapped into a recording held across runs, as the smoothing below writes into a held
    // list: the runs measure the work, not how the allocator serves a fresh block of this size.
    CursorRecording mapped;
    CursorCoordinateMapper::toRenderSpace(recorded, source, std::nullopt, mapped);
    const CursorSmoother smoother;
    const AutoZoomCalculator calculator;
    const AutoZoomCalculator::Config config;
    const Rect sourceRect({0, 0}, source);

    Figures f;
    qsizetype segments = 0;
    qsizetype smoothedFrames = 0;
    f.map = measureRuns(
        [&] { CursorCoordinateMapper::toRenderSpace(recorded, source, std::nullopt, mapped); });
    // A project load maps into a new recording; beyond the allocator's reuse limit that
    // takes fresh pages every time.
    f.mapFresh = measureRuns([&] {
        const CursorRecording r =
            CursorCoordinateMapper::toRenderSpace(recorded, source, std::nullopt);
        smoothedFrames += r.frames.size() > 0 ? 0 : 1;
    });
    // A process that has just started loads into memory it never touched, whatever the length:
    // the allocator gives its free memory back first, so one hour takes fresh pages too.
    f.mapCold = measureRuns(
        [&] {
            const CursorRecording r =
                CursorCoordinateMapper::toRenderSpace(recorded, source, std::nullopt);
            smoothedFrames += r.frames.size() > 0 ? 0 : 1;
        },
        [] { malloc_trim(0); });
    f.zoom = measureRuns(
        [&] { segments = calculator.calculateZoomSegments(mapped, sourceRect, config).size(); });
    const CursorMovementStyle styles[] = {CursorMovementStyle::rapid, CursorMovementStyle::quick,
                                          CursorMovementStyle::default_, CursorMovementStyle::slow};
    // The editor smooths again into the list it holds when the style changes.
    QList<CursorFrame> smoothed;
    for (int s = 0; s < 4; ++s) {
        f.smooth[s] = measureRuns([&] {
            smoother.smooth(mapped.frames, styles[s], 60, smoothed);
            smoothedFrames = smoothed.size();
        });
    }

    std::printf(
        "%d h: %lld samples at 60 Hz, presses every 3.5 s, %lld zoom segments, %lld "
        "smoothed frames\n",
        hours, static_cast<long long>(recorded.frames.size()), static_cast<long long>(segments),
        static_cast<long long>(smoothedFrames));
    const auto line = [](const char* what, const Timing& t) {
        std::printf("  %-38s %8.2f ms  %6ld page faults a run\n", what, t.ms, t.faultsPerRun);
    };
    line("map to render space (with sanitising):", f.map);
    line("the same into a new recording:", f.mapFresh);
    line("the same on a fresh heap:", f.mapCold);
    line("automatic zoom:", f.zoom);
    for (int s = 0; s < 4; ++s) {
        const std::string what = std::string("smooth at 60 fps, ") + kStyleNames[s];
        line(what.c_str(), f.smooth[s]);
    }
    std::printf("  map + automatic zoom + smoothing (slow): %6.2f ms\n", f.all());
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> hours;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--cpu") {
            threadCpuTime = true;
        } else if (std::string_view(argv[i]) == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            hours.push_back(std::max(1, std::atoi(argv[i])));
        }
    }
    if (hours.empty()) {
        hours = {1, 4};
    }
    std::vector<Figures> figures;
    for (int h : hours) {
        figures.push_back(measure(h));
    }
    for (std::size_t i = 1; i < figures.size(); ++i) {
        const Figures& a = figures.front();
        const Figures& b = figures[i];
        std::printf(
            "%d h / %d h (%.1f x the data): map %.2f x (into a new recording %.2f x, on a fresh "
            "heap %.2f x), automatic zoom %.2f x, smooth (slow) %.2f x, all %.2f x\n",
            hours[i], hours.front(), static_cast<double>(hours[i]) / hours.front(),
            b.map.ms / a.map.ms, b.mapFresh.ms / a.mapFresh.ms, b.mapCold.ms / a.mapCold.ms,
            b.zoom.ms / a.zoom.ms, b.smooth[3].ms / a.smooth[3].ms, b.all() / a.all());
    }
    return 0;
}
