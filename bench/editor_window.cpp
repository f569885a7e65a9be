// Opening a ten-minute 1080p project in the editor window on the tests' private X server
// (Xvfb) with its PulseAudio: a 1080p30 recording with sound, a 720p webcam movie, a 60 Hz
// cursor track with a press every 10 s, key presses and captions every 5 s. The project opens
// as the application opens it: the home window (1600 x 1000, already on screen) shows the
// editor host's placeholder, and the host builds the editor into it a moment later. For
// comparison, the same editor is also opened as a window of its own, which the application
// never does: a new window also costs a new window buffer and the X server's first use of it.
// Measures, as medians of several runs:
//  - from the request (the host asked to show the project; the constructor of the window of
//    its own) to the editor's first paint, and to the first preview frame on screen; the
//    editor's constructor; and the main thread's processor time for making and showing the
//    editor (the machine's other work does not count in it);
//  - the longest gap of a 1 ms timer (and the longest main-thread turn in processor time)
//    from the request until the media load has ended, against the same gap of the idle event
//    loop (what the machine's other work takes from it); making and showing the editor,
//    which is done inside one turn of the loop, counts as a gap of its own;
//    each run prints its longest gap and the slowest events the loop handed out, to tell
//    which step holds it;
//  - frames shown per second while the scrub slider is dragged across the recording by a
//    scripted pointer (a move every 10 ms for 3 s);
// The fonts, icons and control pictures the application loads ahead when it starts are loaded
// first, as there. And in the same run the editor model alone: its construction until the load
// ends, and how many stand-in and exact frames per second it composes for the same scrub times.
#include "BenchEventLoop.h"
#include "BenchTools.h"
#include "app/EditorWindowEditor.h"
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
#include "ui/home/DeferredEditorHost.h"
#include "ui/home/HomeServices.h"
#include "ui/home/SourcePickerSheet.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSlider>
#include <QTemporaryDir>
#include <QVBoxLayout>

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

// Remembers when the editor's first paint ran.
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

// Opens the project's editor on request and closes it again.
class Opening {
  public:
    virtual ~Opening() = default;
    virtual QString name() const = 0;
    // Asks for the editor; it may be built later, in the loop.
    virtual void request() = 0;
    // The editor, once built.
    virtual EditorWindow* window() const = 0;
    // The wall-clock time of its constructor, and the main thread's processor time for making
    // and showing it.
    double constructorMs = 0;
    double openingCpuMs = 0;
    virtual void close() = 0;
};

// As the application: an editor host in a window on screen, building the editor into it.
class HostedOpening : public Opening {
  public:
    HostedOpening(const RecordingProject& project, SettingsStore& settings, CommandBus& bus,
                  KeyboardShortcutManager& shortcuts)
        : project_(project) {
        const EditorFactory made = EditorWindowEditor::factory(settings, bus, shortcuts);
        host_ = new DeferredEditorHost(
            [this, made](const RecordingProject& p, QWidget* parent) {
                const auto start = Clock::now();
                cpuStart_ = threadCpuNs();
                auto editor = made(p, parent);
                constructorMs = msSince(start);
                return editor;
            },
            HomeServices{}.editorDelayMs);
        QObject::connect(host_, &DeferredEditorHost::editorShown, host_, [this] {
            openingCpuMs = static_cast<double>(threadCpuNs() - cpuStart_) / 1e6;
        });
        auto* column = new QVBoxLayout(&home_);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(host_);
        home_.resize(1600, 1000);
        home_.show();
    }
    QString name() const override { return QStringLiteral("in the home window"); }
    void request() override { host_->showProject(project_); }
    EditorWindow* window() const override {
        return host_->editor() ? static_cast<EditorWindow*>(host_->editor()->widget()) : nullptr;
    }
    void close() override { host_->clear(); }

  private:
    const RecordingProject& project_;
    QWidget home_;
    DeferredEditorHost* host_ = nullptr;
    qint64 cpuStart_ = 0;
};

// For comparison: the editor as a new window of its own, made and shown in one turn.
class OwnWindowOpening : public Opening {
  public:
    OwnWindowOpening(const RecordingProject& project, SettingsStore& settings, CommandBus& bus,
                     KeyboardShortcutManager& shortcuts)
        : project_(project), settings_(settings), bus_(bus), shortcuts_(shortcuts) {}
    QString name() const override { return QStringLiteral("as a window of its own"); }
    void request() override {
        const auto start = Clock::now();
        const qint64 cpuStart = threadCpuNs();
        window_ = std::make_unique<EditorWindow>(project_, settings_, bus_, shortcuts_);
        constructorMs = msSince(start);
        window_->resize(1600, 1000);
        window_->show();
        openingCpuMs = static_cast<double>(threadCpuNs() - cpuStart) / 1e6;
    }
    EditorWindow* window() const override { return window_.get(); }
    void close() override {
        window_->shutdown();
        window_.reset();
    }

  private:
    const RecordingProject& project_;
    SettingsStore& settings_;
    CommandBus& bus_;
    KeyboardShortcutManager& shortcuts_;
    std::unique_ptr<EditorWindow> window_;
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

    StallWatch stalls;
    TurnMeter turns;
    // The application loads fonts, icons and the style's pictures ahead when it starts, long
    // before a project can be opened; so does the bench, before its first run.
    UiWarmUp warmUp(SourcePickerSheet::symbolNames());
    warmUp.start();
    spinUntil([&] { return warmUp.isFinished(); }, 30000);
    HostedOpening hosted(project, settings, bus, shortcuts);
    OwnWindowOpening ownWindow(project, settings, bus, shortcuts);
    spinFor(500);  // the home window is on screen before the first request
    // The event loop alone, for comparison: how long the machine keeps it from running.
    stalls.start();
    turns.start();
    spinFor(2000);
    const double idleGap = stalls.stopMs();
    const double idleTurn = turns.longestMs();

    std::printf(
        "editor window, 10-minute 1080p project with webcam, cursor, keys and captions "
        "(median of %d runs) | idle event loop: %.1f ms gap (the machine's own share), %.1f ms "
        "turn\n",
        kRuns, idleGap, idleTurn);
    for (Opening* opening : std::initializer_list<Opening*>{&hosted, &ownWindow}) {
        std::printf("opened %s:\n", qPrintable(opening->name()));
        std::vector<double> constructed, cpu, shown, firstFrame, stall, turn, scrubFps, loadMs;
        for (int run = 0; run < kRuns; ++run) {
            FirstPaint paint;
            stalls.start();
            turns.start();
            app.start();
            const auto start = Clock::now();
            opening->request();
            spinUntil([&] { return opening->window() != nullptr; }, 10000);
            EditorWindow* window = opening->window();
            if (!window) {
                std::printf("the editor was not built\n");
                stopPrivateSession(session);
                return 1;
            }
            window->installEventFilter(&paint);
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
            constructed.push_back(opening->constructorMs);
            cpu.push_back(opening->openingCpuMs);
            app.recording = false;
            std::printf(
                "  run %d: longest gap %.1f ms, ended %.1f ms after the request (constructor "
                "%.1f ms, with the show %.1f ms processor); slowest events:",
                run + 1, stall.back(), stalls.longestEndedAtMs(), constructed.back(), cpu.back());
            for (const auto& d : app.takeSlowest()) {
                std::printf(" %.1f ms (%.1f processor) at %.1f (%s);", d.ms, d.cpuMs, d.startMs,
                            qPrintable(d.what));
            }
            std::printf("\n");
            shown.push_back(
                paint.at ? std::chrono::duration<double, std::milli>(*paint.at - start).count()
                         : -1);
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

            opening->close();
            spinFor(1500);  // the closed editor's background work ends before the next opens
        }
        std::printf(
            "  request to editor painted:        %.1f ms (target <= 200), of which the "
            "constructor %.1f ms; making and showing it %.1f ms processor time\n",
            median(shown), median(constructed), median(cpu));
        std::printf("  request to first preview frame:   %.1f ms (target <= 500)\n",
                    median(firstFrame));
        std::printf("  request to media load ended:      %.1f ms\n", median(loadMs));
        std::printf(
            "  longest event-loop stall until loaded: %.1f ms timer gap (target <= 50), %.1f ms "
            "longest main-thread turn (processor time)\n",
            median(stall), median(turn));
        std::printf("  scripted scrub: %.1f frames shown per second (target >= 20)\n",
                    median(scrubFps));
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
        "editor model alone: opening until loaded %.1f ms, then its first frame %.1f ms; the "
        "scrub's times %.1f stand-in frames/s, %.1f exact frames/s\n",
        median(modelLoad), median(modelFirst), median(quickFps), median(exactFps));
    stopPrivateSession(session);
    return 0;
}
