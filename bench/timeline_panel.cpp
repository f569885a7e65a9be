// The timeline panel's two costs, as medians of several runs:
//  - the waveform analysis of a one-hour 48 kHz stereo AAC file, against the ffmpeg command
//    line decoding the same file to nothing (`ffmpeg -i f -f null -`) in the same run;
//  - the timeline panel offscreen with 200 items, three waveforms and the playhead moving at
//    24 Hz: each step's own cost (the change and the repaint it causes) and a repaint of the
//    whole panel, timed apart;
//  - the panel's "Keys" row at the most key presses a recording may hold (100,000 over one
//    hour), beside the same panel with none and with 1,000, in the same run. For each count:
//    the editor's model opened with the presses and the panel built, shown and first painted;
//    at each zoom (1x, 2x, 4x, 8x) the zoom change with its repaint and, at three scroll
//    positions (start, middle, end), the scroll with its repaint, a repaint of the whole panel
//    into an image and a paint of the row's visible part alone; a playhead step at 24 Hz with
//    its repaint (1x and 8x); the row's hit tests (a tooltip over a badge, a press off the
//    badges) and a selection (of a title card: no command selects a press) with its repaint;
//    one press removed (the model's change, then the repaint) and put back by undo.
//
// Usage: bench_timeline_panel [--repaint-only | --keys-only [counts...]]
//   --repaint-only: the playhead section alone; --keys-only: the key-press section alone, for
//   the given counts of presses (default 0 1000 100000).
#include "BenchTools.h"
#include "editor/EditorServices.h"
#include "editor/EditorVM.h"
#include "editor/ProjectMediaFolder.h"
#include "model/KeyPressEvent.h"
#include "platform/desktop/UserDefaults.h"
#include "platform/imaging/InterFont.h"
#include "platform/media/AudioFile.h"
#include "ui/common/SettingsStore.h"
#include "ui/timeline/AudioTimelineTrackView.h"
#include "ui/timeline/AudioWaveformView.h"
#include "ui/timeline/ShortcutTimelineTrackView.h"
#include "ui/timeline/TimelinePanelRules.h"
#include "ui/timeline/TimelineView.h"
#include "ui/timeline/WaveformAnalyzer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace quillorbit;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Times {
    double median = 0;
    double worst = 0;
};

Times timed(const std::function<void()>& work, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(msSince(start));
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

double medianMs(const std::function<void()>& work, int runs) {
    return timed(work, runs).median;
}

void report(const char* what, Times t) {
    std::printf("    %-46s median %8.2f ms  worst %8.2f ms\n", what, t.median, t.worst);
}

// 40 each of a section card, a highlight, a focus effect, a cut and a camera layout, one of each
// every `every` seconds.
void addItems(EditorVM& editor, double every) {
    const double unit = every / 15;
    for (int i = 0; i < 40; ++i) {
        const double t = i * every;
        editor.addTitleCard(TitleCardKind::section, t);
        editor.addOverlay(OverlayType::highlight, t + 3 * unit);
        editor.addEffectSegment(t + 6 * unit, t + 8 * unit, EffectSegmentPreset::focus);
        editor.cutRegion(t + 9 * unit, t + 10 * unit);
        editor.addCameraLayout(CameraLayoutMode::sideBySide, t + 11 * unit);
    }
}

// A stereo tone with a slow swell, `seconds` long, as AAC in M4A.
QString writeAac(const QString& path, double seconds) {
    PcmBuffer pcm;
    pcm.sampleRate = 48000;
    const auto frames = static_cast<size_t>(seconds * pcm.sampleRate);
    pcm.channels.assign(2, std::vector<float>(frames));
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / pcm.sampleRate;
        const double v = 0.4 * std::abs(std::sin(t * 0.7)) * std::sin(2 * M_PI * 220 * t);
        pcm.channels[0][i] = static_cast<float>(v);
        pcm.channels[1][i] = static_cast<float>(v * 0.8);
    }
    AudioFile::writeM4a(path, pcm);
    return path;
}

QString writeWav(const QString& path, double seconds) {
    PcmBuffer pcm;
    pcm.sampleRate = 48000;
    const auto frames = static_cast<size_t>(seconds * pcm.sampleRate);
    pcm.channels.assign(1, std::vector<float>(frames));
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / pcm.sampleRate;
        pcm.channels[0][i] =
            static_cast<float>(std::abs(std::sin(t * 1.3)) * std::sin(2 * M_PI * 180 * t));
    }
    AudioFile::writeWav(path, pcm);
    return path;
}

QString documentPath(const QTemporaryDir& dir) {
    return dir.filePath(QStringLiteral("project.json"));
}

constexpr double kHour = 3600;

// `count` presses spread evenly over the hour: typing with a shortcut now and then.
QList<KeyPressEvent> presses(qsizetype count) {
    const QStringList texts{"h", "e", "l", "l", "o",  "⌘⇧K",   "⌃←", "w",
                            "o", "r", "l", "d", "⌘S", "Space", "⌫"};
    QList<KeyPressEvent> events;
    events.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        KeyPressEvent e;
        e.id = QUuid::createUuid();
        e.timestamp = (static_cast<double>(i) + 0.5) * kHour / static_cast<double>(count);
        e.keyCode = static_cast<quint16>(i % texts.size());
        e.characters = texts[i % texts.size()];
        e.displayString = texts[i % texts.size()];
        events.append(e);
    }
    return events;
}

// A one-hour project whose document is in `dir`, with the key-events file of `count` presses in
// its media folder (where the editor may rewrite it).
RecordingProject writeProject(const QTemporaryDir& dir, qsizetype count) {
    RecordingProject p;
    p.id = QUuid::createUuid();
    p.duration = MediaTime::fromSeconds(kHour);
    p.sourceRect = Rect(0, 0, 1920, 1080);
    const ProjectMediaFolder folder = ProjectMediaFolder::besideDocument(documentPath(dir), p.id);
    QDir().mkpath(folder.path());
    p.keyEventsFileURL = QUrl::fromLocalFile(folder.filePath("key_events.json"));
    KeyPressEvent::writeFile(p.keyEventsFileURL->toLocalFile(), presses(count));
    return p;
}

// The key-press section for `count` presses.
void runKeys(qsizetype count) {
    QTemporaryDir dir;
    const RecordingProject project = writeProject(dir, count);
    std::printf("%lld key presses over one hour:\n", static_cast<long long>(count));

    auto start = Clock::now();
    EditorServices services;
    services.documentPath = [&dir](const QUuid&) { return documentPath(dir); };
    EditorVM editor(project, std::move(services), EditorMediaLoading::synchronous);
    QObject::connect(&editor, &EditorVM::problemReported, [](const QString& message) {
        std::printf("    problem: %s\n", qPrintable(message));
    });
    const double modelOpen = msSince(start);
    addItems(editor, 90);
    std::printf("    %-46s %8.2f ms (%lld presses loaded)\n", "model open, presses read", modelOpen,
                static_cast<long long>(editor.recordedKeyEvents().size()));

    bench::MemoryDefaults defaults;
    SettingsStore settings(defaults);
    settings.setValue(TimelinePanelRules::kHeightKey, 520.0);
    settings.setValue(TimelinePanelRules::kZoomScaleKey, 1.0);
    start = Clock::now();
    auto view = std::make_unique<TimelineView>(editor, settings, false);
    view->resize(1400, 600);
    view->show();
    QCoreApplication::processEvents();
    std::printf("    %-46s %8.2f ms\n", "panel built, shown and first painted", msSince(start));

    ShortcutTimelineTrackView* keys = nullptr;
    for (QWidget* row : view->rows()) {
        keys = keys ? keys : qobject_cast<ShortcutTimelineTrackView*>(row);
    }
    QScrollBar* bar = view->scrollArea()->horizontalScrollBar();
    QWidget* viewport = view->scrollArea()->viewport();
    QImage panelImage(view->size(), QImage::Format_ARGB32_Premultiplied);
    QImage rowImage(viewport->width(), keys->height(), QImage::Format_ARGB32_Premultiplied);
    const int runs = 15;

    for (const double zoom : {1.0, 2.0, 4.0, 8.0}) {
        std::printf("  zoom %gx:\n", zoom);
        // From the zoom before to this one, back and forth, each with its repaint.
        const double before = zoom == 1.0 ? 2.0 : zoom / 2;
        int flip = 0;
        report("zoom change with its repaint", timed(
                                                   [&] {
                                                       settings.setValue(
                                                           TimelinePanelRules::kZoomScaleKey,
                                                           flip++ % 2 == 0 ? zoom : before);
                                                       QCoreApplication::processEvents();
                                                   },
                                                   runs));
        settings.setValue(TimelinePanelRules::kZoomScaleKey, zoom);
        QCoreApplication::processEvents();
        std::printf("    row %d px wide, %lld badges, %lld presses in the count\n", keys->width(),
                    static_cast<long long>(keys->badges().size()),
                    static_cast<long long>(keys->hiddenCount()));
        for (const double at : {0.0, 0.5, 1.0}) {
            const int target = static_cast<int>(std::lround(at * bar->maximum()));
            std::printf("   scroll %3.0f%%:\n", at * 100);
            int step = 0;
            report("scroll (by 40 px) with its repaint",
                   timed(
                       [&] {
                           const int off = step++ % 2 == 0 ? 40 : 0;
                           bar->setValue(
                               std::clamp(target + (at > 0.5 ? -off : off), 0, bar->maximum()));
                           QCoreApplication::processEvents();
                       },
                       runs));
            bar->setValue(target);
            QCoreApplication::processEvents();
            report("whole-panel repaint", timed(
                                              [&] {
                                                  QPainter painter(&panelImage);
                                                  view->render(&painter);
                                              },
                                              runs));
            const QRect visible(bar->value(), 0, viewport->width(), keys->height());
            report("keys row, visible part", timed(
                                                 [&] {
                                                     QPainter painter(&rowImage);
                                                     keys->render(&painter, QPoint(),
                                                                  QRegion(visible));
                                                 },
                                                 runs));
        }
    }

    for (const double zoom : {1.0, 8.0}) {
        settings.setValue(TimelinePanelRules::kZoomScaleKey, zoom);
        QCoreApplication::processEvents();
        bar->setValue(0);
        int frame = 0;
        std::printf("  playhead at 24 Hz, zoom %gx:\n", zoom);
        report("playhead step with its repaint", timed(
                                                     [&] {
                                                         editor.setPlayheadTime(frame++ / 24.0);
                                                         QCoreApplication::processEvents();
                                                     },
                                                     48));
    }

    settings.setValue(TimelinePanelRules::kZoomScaleKey, 1.0);
    QCoreApplication::processEvents();
    std::printf("  row interaction, zoom 1x:\n");
    const auto shown = keys->badges();
    if (!shown.isEmpty()) {
        const auto& badge = shown[shown.size() / 2];
        const QPoint on = badge.rect.center().toPoint();
        report("tooltip over a badge (hit test)", timed(
                                                      [&] {
                                                          QHelpEvent help(QEvent::ToolTip, on,
                                                                          keys->mapToGlobal(on));
                                                          QCoreApplication::sendEvent(keys, &help);
                                                      },
                                                      runs));
    }
    // No command selects a press; selecting an item of another row repaints this one too.
    const QUuid card = editor.titleCards().first().id;
    int flip = 0;
    report("item selected with its repaint", timed(
                                                 [&] {
                                                     if (flip++ % 2 == 0) {
                                                         editor.selectTitleCard(card);
                                                     } else {
                                                         editor.clearTimelineSelection();
                                                     }
                                                     QCoreApplication::processEvents();
                                                 },
                                                 runs));
    editor.clearTimelineSelection();
    // A press and release on the row's label, where no badge is: a hit test, nothing hidden.
    const QPointF label = keys->labelRect().center();
    report("press and release off the badges (hit test)",
           timed(
               [&] {
                   QMouseEvent press(QEvent::MouseButtonPress, label, keys->mapToGlobal(label),
                                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                   QCoreApplication::sendEvent(keys, &press);
                   QMouseEvent release(QEvent::MouseButtonRelease, label, keys->mapToGlobal(label),
                                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                   QCoreApplication::sendEvent(keys, &release);
               },
               runs));

    if (count > 0) {
        std::printf("  presses changed, zoom 1x:\n");
        std::vector<double> removeModel;
        std::vector<double> removePaint;
        std::vector<double> undoModel;
        std::vector<double> undoPaint;
        for (int i = 0; i < 5; ++i) {
            const QUuid id = editor.recordedKeyEvents()[editor.recordedKeyEvents().size() / 2].id;
            start = Clock::now();
            editor.removeKeyEvent(id);
            removeModel.push_back(msSince(start));
            start = Clock::now();
            QCoreApplication::processEvents();
            removePaint.push_back(msSince(start));
            start = Clock::now();
            editor.undo();
            undoModel.push_back(msSince(start));
            start = Clock::now();
            QCoreApplication::processEvents();
            undoPaint.push_back(msSince(start));
        }
        const auto med = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return Times{v[v.size() / 2], v.back()};
        };
        report("one removed: the model's change (file write)", med(removeModel));
        report("one removed: the repaint after it", med(removePaint));
        report("put back by undo: the model's change", med(undoModel));
        report("put back by undo: the repaint after it", med(undoPaint));
    }
    view.reset();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InterFont::registerFonts();
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--keys-only") {
        std::vector<qsizetype> counts;
        for (int i = 2; i < argc; ++i) {
            counts.push_back(QByteArray(argv[i]).toLongLong());
        }
        if (counts.empty()) {
            counts = {0, 1000, KeyPressEvent::kMaxEvents};
        }
        for (const qsizetype count : counts) {
            runKeys(count);
        }
        return 0;
    }
    QTemporaryDir dir;
    const bool repaintOnly = mode == "--repaint-only";
    if (!repaintOnly) {
        std::printf("writing a one-hour stereo AAC file...\n");
        const QString aac = writeAac(dir.filePath("hour.m4a"), 3600);

        const int runs = 3;
        const double decode = medianMs(
            [&] {
                QProcess ffmpeg;
                ffmpeg.start(QStringLiteral("ffmpeg"),
                             {"-nostdin", "-v", "error", "-i", aac, "-f", "null", "-"});
                ffmpeg.waitForFinished(-1);
            },
            runs);
        std::atomic_bool cancelled = false;
        qsizetype bins = 0;
        const double analysis = medianMs(
            [&] { bins = WaveformAnalyzer::analyze(aac, cancelled)->samples.size(); }, runs);
        std::printf(
            "waveform analysis, 1 h 48 kHz stereo AAC: %.0f ms (%lld bins); "
            "ffmpeg -f null decode: %.0f ms; ratio %.2f\n",
            analysis, static_cast<long long>(bins), decode, analysis / decode);
    }

    // A ten-minute project with 200 items and three audio rows.
    RecordingProject project;
    project.id = QUuid::createUuid();
    project.duration = MediaTime::fromSeconds(600);
    project.videoFileURL = QUrl::fromLocalFile(writeWav(dir.filePath("system.wav"), 600));
    project.micAudioFileURL = QUrl::fromLocalFile(writeWav(dir.filePath("mic.wav"), 600));
    project.style.backgroundMusicURL = QUrl::fromLocalFile(writeWav(dir.filePath("m.wav"), 90));
    project.webcamFileURL = QUrl::fromLocalFile(dir.filePath("webcam.mov"));
    EditorVM editor(project);
    addItems(editor, 15);
    bench::MemoryDefaults defaults;
    SettingsStore settings(defaults);
    settings.setValue(QStringLiteral("QuillOrbit.Timeline.Height"), 520.0);
    TimelineView view(editor, settings, false);
    view.resize(1400, 600);
    view.show();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000) {
        bool ready = true;
        for (AudioTimelineTrackView* row : view.audioRows()) {
            ready = ready && !row->waveform().samples().isEmpty();
        }
        if (ready) {
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Each playhead step is timed in two parts, apart: the step as the application pays for it
    // (the change, its signals and the repaint of what it dirtied, delivered by the event
    // loop into the window), and a repaint of the whole panel into an image (what a scroll,
    // resize or expose costs). Timing them together would count two paints per step.
    QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);
    int frame = 0;
    std::vector<double> steps;
    std::vector<double> wholes;
    auto step = [&] {
        auto start = Clock::now();
        editor.setPlayheadTime(std::fmod(frame++ / 24.0, 600));
        QCoreApplication::processEvents();
        steps.push_back(msSince(start));
        start = Clock::now();
        QPainter painter(&target);
        view.render(&painter);
        painter.end();
        wholes.push_back(msSince(start));
    };
    for (int i = 0; i < 24; ++i) {
        step();
    }
    steps.clear();
    wholes.clear();
    for (int i = 0; i < 240; ++i) {
        step();
    }
    std::sort(steps.begin(), steps.end());
    std::sort(wholes.begin(), wholes.end());
    std::printf(
        "timeline panel, 200 items, 3 waveforms, playhead at 24 Hz (240 steps):\n"
        "  playhead step with its repaint: median %.2f ms, 90th percentile %.2f ms\n"
        "  whole-panel repaint: median %.2f ms, 90th percentile %.2f ms\n",
        steps[steps.size() / 2], steps[steps.size() * 9 / 10], wholes[wholes.size() / 2],
        wholes[wholes.size() * 9 / 10]);
    if (!repaintOnly) {
        for (const qsizetype count : {qsizetype{0}, qsizetype{1000}, KeyPressEvent::kMaxEvents}) {
            runKeys(count);
        }
    }
    return 0;
}
