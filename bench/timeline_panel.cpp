// The timeline panel's two costs, as medians of several runs:
//  - the waveform analysis of a one-hour 48 kHz stereo AAC file, against the ffmpeg command
//    line decoding the same file to nothing (`ffmpeg -i f -f null -`) in the same run;
//  - the timeline panel offscreen with 200 items, three waveforms and the playhead moving at
//    24 Hz: each step's own cost (the change and the repaint it causes) and a repaint of the
//    whole panel, timed apart.
#include "BenchTools.h"
#include "editor/EditorVM.h"
#include "platform/desktop/UserDefaults.h"
#include "platform/imaging/InterFont.h"
#include "platform/media/AudioFile.h"
#include "ui/common/SettingsStore.h"
#include "ui/timeline/AudioTimelineTrackView.h"
#include "ui/timeline/AudioWaveformView.h"
#include "ui/timeline/TimelineView.h"
#include "ui/timeline/WaveformAnalyzer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using namespace quillorbit;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double medianMs(const std::function<void()>& work, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(msSince(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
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

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InterFont::registerFonts();
    QTemporaryDir dir;
    const bool repaintOnly = argc > 1 && QByteArray(argv[1]) == "--repaint-only";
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
    for (int i = 0; i < 40; ++i) {
        const double t = i * 15.0;
        editor.addTitleCard(TitleCardKind::section, t);
        editor.addOverlay(OverlayType::highlight, t + 3);
        editor.addEffectSegment(t + 6, t + 8, EffectSegmentPreset::focus);
        editor.cutRegion(t + 9, t + 10);
        editor.addCameraLayout(CameraLayoutMode::sideBySide, t + 11);
    }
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
    return 0;
}
