// Opening a one-hour project in the editor: 60 Hz cursor samples with a press every 10 s, key
// presses and captions, written as files first. Measures, as medians of several runs:
//  - from the editor's constructor until the background load has made its zooms and zoom
//    transforms (and the same load run synchronously, and its steps one by one), the editor's
//    destruction not counted;
//  - one deferred rebuild after a zoom is retimed during a drag, from the edit until the new
//    transforms are in (80 ms of it are the debounce), and its computation alone;
//  - one immediate rebuild (a zoom added at the playhead), on the calling thread.
#include "BenchTools.h"
#include "editor/EditorMediaLoader.h"
#include "editor/EditorVM.h"
#include "editor/FrameTransformRequest.h"
#include "model/JsonFile.h"
#include "platform/imaging/InterFont.h"
#include "processing/cursor/CursorCoordinateMapper.h"
#include "processing/cursor/CursorSmoother.h"
#include "processing/render/RenderTracksBuilder.h"
#include "processing/zoom/AutoZoomCalculator.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace quillorbit;

namespace {

constexpr double kHour = 3600;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double medianMs(const std::function<void()>& work, int runs = 5) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(msSince(start));
    }
    return median(times);
}

// Runs the event loop until `done` holds.
void waitUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

RecordingProject writeProject(const QTemporaryDir& dir, double seconds = kHour) {
    RecordingProject p;
    p.id = QUuid::createUuid();
    p.createdAt = QDateTime::currentDateTimeUtc();
    p.modifiedAt = p.createdAt;
    p.duration = MediaTime::fromSeconds(seconds);
    p.sourceRect = Rect(0, 0, 1920, 1080);
    p.videoFileURL = QUrl::fromLocalFile(dir.filePath("raw_video.mov"));
    p.cursorDataFileURL = QUrl::fromLocalFile(dir.filePath("cursor_data.json"));
    p.keyEventsFileURL = QUrl::fromLocalFile(dir.filePath("key_events.json"));
    p.captionsFileURL = QUrl::fromLocalFile(dir.filePath("captions.json"));
    bench::wanderingCursor(seconds, 600).writeFile(p.cursorDataFileURL.toLocalFile());

    bench::writeTypingAndCaptions(p, seconds);
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    InterFont::registerFonts();
    QTemporaryDir dir;
    const RecordingProject project = writeProject(dir);
    const qint64 cursorBytes = QFileInfo(project.cursorDataFileURL.toLocalFile()).size();

    // Constructor until transforms and zooms are in, with the load in the background, and the
    // same load run inside the constructor; the two alternate so neither gets the warmer heap.
    qsizetype transforms = 0;
    qsizetype zooms = 0;
    std::vector<double> background;
    std::vector<double> synchronous;
    for (int i = 0; i < 5; ++i) {
        auto start = Clock::now();
        {
            EditorVM editor(project);
            waitUntil([&] { return !editor.isLoadingProjectMedia(); });
            background.push_back(msSince(start));
            transforms = editor.frameTransforms().size();
            zooms = editor.zoomSegments().size();
        }
        start = Clock::now();
        {
            const EditorVM editor(project, {}, EditorMediaLoading::synchronous);
            synchronous.push_back(msSince(start));
        }
    }
    const double readyMs = median(background);
    const double syncMs = median(synchronous);

    // A four-hour project the same way: the load should grow with the data, no faster.
    QTemporaryDir fourHourDir;
    const RecordingProject fourHours = writeProject(fourHourDir, 4 * kHour);
    std::vector<double> fourHourReady;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        EditorVM editor(fourHours);
        waitUntil([&] { return !editor.isLoadingProjectMedia(); });
        fourHourReady.push_back(msSince(start));
    }
    const double fourHourMs = median(fourHourReady);

    // The load's steps one by one.
    const Size source{1920, 1080};
    CursorRecording raw;
    const double readMs =
        medianMs([&] { raw = CursorRecording::readFile(project.cursorDataFileURL.toLocalFile()); });
    const double sanitizeMs = medianMs([&] { (void)raw.sanitizedForUse(); });
    const CursorRecording clean = raw.sanitizedForUse();
    CursorRecording render;
    const double mapMs = medianMs(
        [&] { render = CursorCoordinateMapper::toRenderSpace(clean, source, std::nullopt); });
    const double smoothMs = medianMs(
        [&] { (void)CursorSmoother().smooth(render.frames, CursorMovementStyle::default_, 24); });
    QList<ZoomSegment> automatic;
    const double zoomMs = medianMs([&] {
        automatic = AutoZoomCalculator().calculateZoomSegments(
            render, Rect(0, 0, 1920, 1080), RenderTracksBuilder::automaticZoomConfig(1.45));
    });
    const FrameTransformRequest request{automatic, source, kHour, 24};
    const double transformMs = medianMs([&] { (void)request.compute(); });
    const double sideFilesMs = medianMs([&] {
        EditorMediaLoadInput input{project, 24, nullptr};
        input.project.cursorDataFileURL = QUrl::fromLocalFile(dir.filePath("none.json"));
        (void)EditorMediaLoader::prepare(input);
    });

    // One deferred rebuild after a zoom edit during a drag, and one immediate rebuild.
    EditorVM editor(project);
    waitUntil([&] { return !editor.isLoadingProjectMedia(); });
    std::vector<double> deferred;
    std::vector<double> immediate;
    for (int i = 0; i < 5; ++i) {
        const ZoomSegment zoom = editor.zoomSegments()[100 + i];
        editor.beginInteractiveEdit();
        const auto start = Clock::now();
        editor.updateZoomSegmentTiming(zoom.id, zoom.startTime + 0.5, zoom.endTime + 0.5);
        waitUntil([&] { return !editor.isApplyingTimelineChanges(); });
        deferred.push_back(msSince(start));
        editor.endInteractiveEdit();

        const auto added = Clock::now();
        editor.addZoomSegment(1805.0 + i * 10);
        immediate.push_back(msSince(added));
    }

    std::printf(
        "one-hour project: %lld cursor samples (%.1f MiB), a press every 10 s, %d key "
        "presses, %d captions\n",
        static_cast<long long>(raw.frames.size()), cursorBytes / 1048576.0, 720 * 4, 720);
    std::printf(
        "ready (constructor until %lld zooms and %lld transforms, background load): "
        "%8.1f ms   target 300 ms, %.2f of it\n",
        static_cast<long long>(zooms), static_cast<long long>(transforms), readyMs, readyMs / 300);
    std::printf(
        "four-hour project, ready the same way:                                     "
        "%8.1f ms   %.2f x the one-hour project, target 4.5 x\n",
        fourHourMs, fourHourMs / readyMs);
    std::printf(
        "same load inside the constructor (synchronous):                          "
        "%8.1f ms\n",
        syncMs);
    std::printf("  read + decode cursor file  %8.1f ms\n", readMs);
    std::printf("  sanitise                   %8.1f ms\n", sanitizeMs);
    std::printf("  map to render space        %8.1f ms\n", mapMs);
    std::printf("  smooth at 24 fps           %8.1f ms\n", smoothMs);
    std::printf("  automatic zoom             %8.1f ms\n", zoomMs);
    std::printf("  transforms (86400)         %8.1f ms\n", transformMs);
    std::printf("  captions + key presses     %8.1f ms\n", sideFilesMs);
    const double deferredMs = median(deferred);
    std::printf(
        "deferred rebuild after a zoom edit: %8.1f ms from the edit (80 ms debounce + "
        "%.1f ms), target 50 ms for the rebuild, %.2f of it\n",
        deferredMs, deferredMs - 80, (deferredMs - 80) / 50);
    std::printf("immediate rebuild (zoom added):     %8.1f ms on the calling thread\n",
                median(immediate));
    return 0;
}
