#pragma once

// Shared pieces of the benchmarks of a view over a long list: the project they open, and the
// timed steps of opening the view, jumping its list and closing it.
#include "BenchEventLoop.h"
#include "model/RecordingProject.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace quillorbit::bench {

// Wall-clock and main-thread processor milliseconds of several runs of one step.
struct StepTimes {
    std::vector<double> wall;
    std::vector<double> cpu;

    void time(const std::function<void()>& step) {
        const auto start = std::chrono::steady_clock::now();
        const qint64 cpuStart = threadCpuNs();
        step();
        cpu.push_back(static_cast<double>(threadCpuNs() - cpuStart) / 1e6);
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    void print(const char* what) const {
        std::printf("  %s: median %.2f ms wall (worst %.2f), %.2f ms main-thread CPU\n", what,
                    median(wall), *std::max_element(wall.begin(), wall.end()), median(cpu));
    }
};

// Lets posted events, layout requests among them, run.
inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

// A ten-minute 1920 x 1080 project titled "Bench", its video (never written) in `dir`.
inline RecordingProject benchProject(const QTemporaryDir& dir) {
    RecordingProject project;
    project.id = QUuid::createUuid();
    project.title = QStringLiteral("Bench");
    project.duration = MediaTime::fromSeconds(600);
    project.sourceRect = Rect(0, 0, 1920, 1080);
    project.videoFileURL = QUrl::fromLocalFile(dir.filePath(QStringLiteral("raw_video.mov")));
    return project;
}

// A view over a long list, as timeListView() opens, scrolls and closes it.
struct ListViewSteps {
    // Makes the view and shows it; returns the window that is drawn.
    std::function<QWidget*()> open;
    // The open view's list.
    std::function<QAbstractScrollArea*()> list;
    // How many rows the open view has made.
    std::function<qsizetype()> rows;
    // Closes the view and deletes it.
    std::function<void()> close;
};

struct ListViewTimes {
    StepTimes opens;
    StepTimes scrolls;
    StepTimes closes;
    qsizetype mostRows = 0;

    void print() const {
        opens.print("open");
        scrolls.print("scroll");
        closes.print("close");
        std::printf("  rows on screen: %lld\n", static_cast<long long>(mostRows));
    }
};

// Times `runs` rounds of: opening the view (made, shown, laid out and drawn), jumps of its list
// to its end, its middle, its start and two places between (each laid out and drawn), and
// closing it (with what its closing posts). Also keeps the most rows the view made.
inline ListViewTimes timeListView(int runs, const ListViewSteps& steps) {
    ListViewTimes times;
    for (int run = 0; run < runs; ++run) {
        QWidget* window = nullptr;
        times.opens.time([&] {
            window = steps.open();
            settle();
            window->grab();  // the first picture, as the screen gets it
        });
        QScrollBar* bar = steps.list()->verticalScrollBar();
        for (const double at : {1.0, 0.5, 0.0, 0.75, 0.25}) {
            times.scrolls.time([&] {
                bar->setValue(static_cast<int>(at * bar->maximum()));
                settle();
                window->grab();
            });
        }
        times.mostRows = std::max(times.mostRows, steps.rows());
        times.closes.time([&] {
            steps.close();
            settle();
        });
    }
    return times;
}

}  // namespace quillorbit::bench
