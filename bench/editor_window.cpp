// Opening a ten-minute 1080p project in the editor window on the tests' private X server
// (Xvfb) with its PulseAudio: a 1080p30 recording with sound, a 720p webcam movie, a 60 Hz
// cursor track with a press every 10 s, key presses and captions every 5 s. Measures, as
// medians of several runs:
//  - from the request (the window's constructor) to the window's first paint, and to the
//    first preview frame on screen; and the main thread's processor time for making and
//    showing the window (the machine's other work does not count in it);
//  - the longest gap of a 1 ms timer (and the longest main-thread turn in processor time)
//    from the request until the media load has ended, against the same gap of the idle event
//    loop (what the machine's other work takes from it); the window's construction and show,
//    which the application does inside one turn of its loop, count as a gap of their own;
//    each run prints its longest gap and the slowest events the loop handed out, to tell
//    which step holds it;
//  - frames shown per second while the scrub slider is dragged across the recording by a
//    scripted pointer (a move every 10 ms for 3 s);
// The fonts, icons and control pictures the application loads ahead when it starts are loaded
// first, as there. And in the same run the editor model alone: its construction until the load
// ends, and how many stand-in and exact frames per second it composes for the same scrub times.
#include "BenchEventLoop.h"
#include "BenchTools.h"
#include "editor/EditorVM.h"
#include "model/JsonFile.h"
#include "ui/commands/KeyboardShortcutManager.h"
#include "ui/common/CommandBus.h"
#include "ui/common/SettingsStore.h"
#include "ui/common/UiWarmUp.h"
#include "ui/editorwindow/EditorWindow.h"
#include "ui/editorwindow/PreviewArea.h"
#include "ui/editorwindow/TransportRow.h"
#include "ui/editorwindow/VideoPreviewView.h"
#include "ui/home/SourcePickerSheet.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSlider>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

using namespace quillorbit;
using namespace quillorbit::bench;

namespace {

constexpr double kSeconds = 600;
constexpr int kRuns = 5;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool ffmpeg(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("ffmpeg"),
                             QStringList{"-loglevel", "error", "-y"} + arguments) == 0;
}

// A movie of `seconds`: one minute encoded as the recorder does (H.264, a key frame every
// second), repeated by copying.
bool writeMovie(const QString& path, const QString& size, bool sound, const QString& scratch) {
    QStringList one{"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=30:duration=60"};
    if (sound) {
        one += {"-f", "lavfi", "-i", "sine=frequency=330:duration=60", "-c:a", "aac"};
    }
    one += {"-c:v",     "libx264", "-preset",  "ultrafast", "-g",   "30",
            "-pix_fmt", "yuv420p", "-threads", "2",         scratch};
    return ffmpeg(one) && ffmpeg({"-stream_loop", QString::number(int(kSeconds / 60) - 1), "-i",
                                  scratch, "-c", "copy", "-t", QString::number(kSeconds), path});
}

std::optional<RecordingProject> writeProject(const QTemporaryDir& dir) {
    RecordingProject p;
    p.id = QUuid::createUuid();
    p.title = QStringLiteral("Ten minutes");
    p.createdAt = QDateTime::currentDateTimeUtc();
    p.modifiedAt = p.createdAt;
    p.duration = MediaTime::fromSeconds(kSeconds);
    p.sourceRect = Rect(0, 0, 1920, 1080);
    p.videoFileURL = QUrl::fromLocalFile(dir.filePath("raw_video.mov"));
    p.webcamFileURL = QUrl::fromLocalFile(dir.filePath("webcam.mov"));
    p.webcamEnabled = true;
    p.cursorDataFileURL = QUrl::fromLocalFile(dir.filePath("cursor_data.json"));
    p.keyEventsFileURL = QUrl::fromLocalFile(dir.filePath("key_events.json"));
    p.captionsFileURL = QUrl::fromLocalFile(dir.filePath("captions.json"));
    if (!writeMovie(p.videoFileURL.toLocalFile(), "1920x1080", true, dir.filePath("a.mp4")) ||
        !writeMovie(p.webcamFileURL->toLocalFile(), "1280x720", false, dir.filePath("b.mp4"))) {
        return std::nullopt;
    }
    wanderingCursor(kSeconds, 600).writeFile(p.cursorDataFileURL.toLocalFile());
    writeTypingAndCaptions(p, kSeconds);
    return p;
}

// Counts the window's paints; remembers when the first one ran.
class FirstPaint : public QObject {
  public:
    std::optional<Clock::time_point> at;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !at) {
            at = Clock::now();
        }
        return false;
    }
};

// The scrub script: slider positions (ms) for a sweep across the recording, one per 10 ms.
std::vector<int> sweep() {
    std::vector<int> positions;
    for (int i = 0; i < 300; ++i) {
        positions.push_back(static_cast<int>(kSeconds * 1000 * (0.05 + 0.9 * i / 300.0)));
    }
    return positions;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir dir;
    const QString session = dir.filePath(QStringLiteral("session"));
    if (!startPrivateSession(session)) {
        std::printf("the private session did not start\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    TimedApplication app(argc, argv);
    const auto made = writeProject(dir);
    if (!made) {
        std::printf("the movies could not be written\n");
        stopPrivateSession(session);
        return 1;
    }
    const RecordingProject& project = *made;
    bench::MemoryDefaults defaults;
    SettingsStore settings(defaults);
    CommandBus bus;
    KeyboardShortcutManager shortcuts(settings, bus);
    shortcuts.startMonitoring();
    const std::vector<int> positions = sweep();

    std::vector<double> constructed, opening, shown, firstFrame, stall, turn, scrubFps, loadMs;
    StallWatch stalls;
    TurnMeter turns;
    // The application loads fonts, icons and the style's pictures ahead when it starts, long
    // before a project can be opened; so does the bench, before its first run.
    UiWarmUp warmUp(SourcePickerSheet::symbolNames());
    warmUp.start();
    spinUntil([&] { return warmUp.isFinished(); }, 30000);
    // The event loop alone, for comparison: how long the machine keeps it from running.
    stalls.start();
    turns.start();
    spinFor(2000);
    const double idleGap = stalls.stopMs();
    const double idleTurn = turns.longestMs();
    for (int run = 0; run < kRuns; ++run) {
        FirstPaint paint;
        stalls.start();
        turns.start();
        app.start();
        const auto start = Clock::now();
        const qint64 startCpu = threadCpuNs();
        auto window = std::make_unique<EditorWindow>(project, settings, bus, shortcuts);
        constructed.push_back(msSince(start));
        window->installEventFilter(&paint);
        window->resize(1600, 1000);
        window->show();
        opening.push_back(static_cast<double>(threadCpuNs() - startCpu) / 1e6);
        spinUntil([&] { return paint.at.has_value(); }, 10000);
        VideoPreviewView* preview = nullptr;
        spinUntil(
            [&] {
                preview = window->previewArea()->preview();
                return preview && preview->framesShown() > 0;
            },
            20000);
        const double frameMs = msSince(start);
        spinUntil([&] { return !window->editor().isLoadingProjectMedia(); }, 30000);
        loadMs.push_back(msSince(start));
        stall.push_back(stalls.stopMs());
        turn.push_back(turns.longestMs());
        app.recording = false;
        std::printf(
            "  run %d: longest gap %.1f ms, ended %.1f ms after the request (constructor %.1f "
            "ms, with the show %.1f ms processor); slowest events:",
            run + 1, stall.back(), stalls.longestEndedAtMs(), constructed.back(), opening.back());
        for (const auto& d : app.takeSlowest()) {
            std::printf(" %.1f ms (%.1f processor) at %.1f (%s);", d.ms, d.cpuMs, d.startMs,
                        qPrintable(d.what));
        }
        std::printf("\n");
        shown.push_back(
            paint.at ? std::chrono::duration<double, std::milli>(*paint.at - start).count() : -1);
        firstFrame.push_back(preview && preview->framesShown() > 0 ? frameMs : -1);

        // The scripted drag: press, a move every 10 ms, release.
        spinFor(300);
        QSlider* slider = window->transport()->slider();
        preview = window->previewArea()->preview();
        const int before = preview->framesShown();
        slider->setSliderDown(true);
        const auto dragStart = Clock::now();
        std::size_t next = 0;
        QTimer mover;
        mover.setTimerType(Qt::PreciseTimer);
        QObject::connect(&mover, &QTimer::timeout, [&] {
            if (next < positions.size()) {
                slider->setValue(positions[next++]);
            }
        });
        mover.start(10);
        spinUntil([&] { return next >= positions.size(); }, 20000);
        mover.stop();
        const double dragSeconds = msSince(dragStart) / 1000;
        slider->setSliderDown(false);
        scrubFps.push_back((preview->framesShown() - before) / dragSeconds);

        window->shutdown();
        window.reset();
        spinFor(1500);  // the closed window's background work ends before the next opens
    }

    // The editor model alone: opening until the load ends, and composing the sweep's frames.
    std::vector<double> modelLoad, modelFirst, quickFps, exactFps;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        EditorVM editor(project);
        spinUntil([&] { return !editor.isLoadingProjectMedia(); }, 30000);
        modelLoad.push_back(msSince(start));
        auto t = Clock::now();
        bool firstExact = true;
        (void)editor.getQuickFrame(0, firstExact);
        modelFirst.push_back(msSince(t));
        t = Clock::now();
        int composed = 0;
        for (std::size_t i = 0; i < positions.size(); i += 3) {
            bool exact = true;
            composed += editor.getQuickFrame(positions[i] / 1000.0, exact).has_value();
        }
        quickFps.push_back(composed / (msSince(t) / 1000));
        t = Clock::now();
        composed = 0;
        for (std::size_t i = 0; i < positions.size(); i += 10) {
            composed += editor.getFrame(positions[i] / 1000.0 + 0.5).has_value();
        }
        exactFps.push_back(composed / (msSince(t) / 1000));
    }

    std::printf(
        "editor window, 10-minute 1080p project with webcam, cursor, keys and captions "
        "(median of %d runs)\n",
        kRuns);
    std::printf(
        "  request to window painted:        %.1f ms (target <= 200), of which the "
        "constructor %.1f ms; making and showing it %.1f ms processor time\n",
        median(shown), median(constructed), median(opening));
    std::printf("  request to first preview frame:   %.1f ms (target <= 500)\n",
                median(firstFrame));
    std::printf(
        "  request to media load ended:      %.1f ms | editor model alone %.1f ms, then "
        "its first frame %.1f ms\n",
        median(loadMs), median(modelLoad), median(modelFirst));
    std::printf(
        "  longest event-loop stall until loaded: %.1f ms timer gap (target <= 50), "
        "%.1f ms longest main-thread turn (processor time) | idle event loop: %.1f ms gap (the "
        "machine's own share), %.1f ms turn\n",
        median(stall), median(turn), idleGap, idleTurn);
    std::printf(
        "  scripted scrub: %.1f frames shown per second (target >= 20) | model alone: "
        "%.1f stand-in frames/s, %.1f exact frames/s\n",
        median(scrubFps), median(quickFps), median(exactFps));
    stopPrivateSession(session);
    return 0;
}
