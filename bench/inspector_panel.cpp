// The inspector panel's three costs on a ten-minute project holding every kind of item, as
// medians of several runs, offscreen:
//  - building the panel (the smart list of cards) and laying it out;
//  - switching between the smart and the advanced list (once both are built);
//  - the one refresh that follows a style change, with its layout and repaint: a change of a
//    value, and a change that shows and hides rows.
#include "BenchTools.h"
#include "CancelledFilePanel.h"
#include "editor/EditorVM.h"
#include "platform/desktop/UserDefaults.h"
#include "platform/imaging/InterFont.h"
#include "ui/inspector/EditorInspectorView.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace quillorbit;

namespace {

using Clock = std::chrono::steady_clock;

// The processor time of the calling thread, in milliseconds: on a busy machine it leaves out
// the time the thread waited for a processor.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Wall-clock and processor milliseconds of several runs of one step.
struct Times {
    std::vector<double> wall;
    std::vector<double> cpu;

    void time(const std::function<void()>& step) {
        const auto start = Clock::now();
        const double cpuStart = threadCpuMs();
        step();
        cpu.push_back(threadCpuMs() - cpuStart);
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    static double median(std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }
    void print(const char* what, const char* target) const {
        std::printf("  %s: median %.2f ms wall, %.2f ms main-thread CPU (target %s)\n", what,
                    median(wall), median(cpu), target);
    }
};

// Lets posted layout requests, the panel's coalesced refresh and paint events run.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InterFont::registerFonts();
    QTemporaryDir dir;

    RecordingProject project;
    project.id = QUuid::createUuid();
    project.title = QStringLiteral("Bench");
    project.duration = MediaTime::fromSeconds(600);
    project.sourceRect = Rect(0, 0, 1920, 1080);
    project.videoFileURL = QUrl::fromLocalFile(dir.filePath("raw_video.mov"));
    project.webcamFileURL = QUrl::fromLocalFile(dir.filePath("webcam.mov"));
    project.webcamEnabled = true;
    project.subtitlesEnabled = true;
    project.showKeyboardShortcuts = true;
    project.sharePageSettings = SharePageSettings{QStringLiteral("Bench"),
                                                  QStringLiteral("All"),
                                                  QStringLiteral("Ann"),
                                                  QStringLiteral("Go"),
                                                  QStringLiteral("https://example.org"),
                                                  CodableColor{0.2, 0.4, 0.9, 1}};
    project.style.watermarkEnabled = true;
    project.style.watermarkText = QStringLiteral("QuillOrbit");
    project.style.backgroundType = BackgroundType::gradient;
    EditorVM editor(project);
    for (int i = 0; i < 40; ++i) {
        const double t = i * 15.0;
        editor.addTitleCard(TitleCardKind::section, t);
        editor.addOverlay(OverlayType::highlight, t + 3);
        editor.addOverlay(OverlayType::text, t + 4);
        editor.addEffectSegment(t + 6, t + 8, EffectSegmentPreset::focus);
        editor.cutRegion(t + 9, t + 10);
        editor.setSpeed(t + 10.5, t + 11, 2);
        editor.addCameraLayout(CameraLayoutMode::sideBySide, t + 11.5);
        editor.addZoomSegment(t + 13);
        editor.addChapter(t + 14);
    }
    bench::MemoryDefaults defaults;
    CancelledFilePanel files;

    const int runs = 15;
    Times builds;
    for (int i = 0; i < runs; ++i) {
        std::unique_ptr<EditorInspectorView> built;
        builds.time([&] {
            built = std::make_unique<EditorInspectorView>(editor, files, nullptr, &defaults);
            built->resize(EditorInspectorView::kWidth, 1000);
            built->show();
            settle();
        });
    }

    EditorInspectorView view(editor, files, nullptr, &defaults);
    view.resize(EditorInspectorView::kWidth, 1000);
    view.show();
    settle();
    Times firstAdvanced;
    firstAdvanced.time([&] {
        view.setMode(InspectorMode::advanced);
        settle();
    });
    Times switches;
    for (int i = 0; i < 2 * runs; ++i) {
        switches.time([&] {
            view.setMode(i % 2 == 0 ? InspectorMode::smart : InspectorMode::advanced);
            settle();
        });
    }

    // A slider's value changes (nothing shown or hidden), or the background type flips (the
    // colour rows give way to the gradient rows).
    Times valueRefreshes;
    Times rowRefreshes;
    for (InspectorMode mode : {InspectorMode::smart, InspectorMode::advanced}) {
        view.setMode(mode);
        settle();
        for (int i = 0; i < runs; ++i) {
            for (bool flipType : {false, true}) {
                editor.changeProject([&](RecordingProject& changed) {  // schedules one refresh
                    if (flipType) {
                        changed.style.backgroundType =
                            changed.style.backgroundType == BackgroundType::solid
                                ? BackgroundType::gradient
                                : BackgroundType::solid;
                    } else {
                        changed.style.padding = 20 + i;
                    }
                });
                (flipType ? rowRefreshes : valueRefreshes).time(settle);
            }
        }
    }

    std::printf("inspector panel, 600 s project, 360 timeline items, offscreen, %d runs:\n", runs);
    builds.print("build (smart list, laid out and shown)", "<= 100 ms");
    firstAdvanced.print("first switch to advanced (builds that list)", "none");
    switches.print("smart <-> advanced switch", "<= 30 ms");
    std::printf("  refresh after a style change, with layout and repaint:\n");
    valueRefreshes.print("  a value (padding)", "<= 4 ms");
    rowRefreshes.print("  the background type (rows shown and hidden)", "<= 4 ms");
    return 0;
}
