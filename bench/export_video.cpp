// Exports a generated 60 s 1920x1080 30 fps recording (moving test picture with a tone) with
// the `studio` look, automatic zooms from a clicking cursor track and the cursor drawn, through
// ExportVM to H.264 (profile "Web 1080p" at 30 fps: 1920x1080, quality 0.8, average bit rate
// from the bits-per-pixel rule), and, in the same run, transcodes the same source with the
// ffmpeg tool and the same encoder settings (libx264 preset "fast", profile High, no B-frames,
// a key frame every 30 frames, the same average bit rate, BT.709, AAC 192 kbit/s sound,
// "+faststart"). Runs both alternately and prints wall and CPU times of each run, their
// medians and the ratio of the medians.
//
// Usage: bench_export_video [runs (default 3)] [folder to keep the outputs in]
#include "BenchTools.h"
#include "export/ExportProfileRules.h"
#include "export/ExportVM.h"
#include "model/CursorRecording.h"
#include "model/EditorLookPreset.h"
#include "model/RecordingProject.h"
#include "platform/imaging/InterFont.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace quillorbit;

namespace {

constexpr int kSeconds = 60;
constexpr int kFps = 30;

double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::printf("%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// A pointer that glides around the screen and clicks every 4 s, sampled at 60 Hz.
void writeCursor(const QString& path) {
    CursorRecording r;
    r.screenSize = Size{1920, 1080};
    for (int i = 0; i < kSeconds * 60; ++i) {
        const double t = i / 60.0;
        CursorFrame f;
        f.timestamp = t;
        f.position = Point{960 + 700 * std::sin(t * 0.4), 540 + 380 * std::sin(t * 0.7)};
        const int phase = i % 240;
        if (phase == 120) {
            f.clickType = CursorFrame::ClickType::leftDown;
            f.isClicking = true;
        } else if (phase == 126) {
            f.clickType = CursorFrame::ClickType::leftUp;
        } else if (phase > 120 && phase < 126) {
            f.isClicking = true;
        }
        r.frames.append(f);
    }
    r.writeFile(path);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    InterFont::registerFonts();
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir tmp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();
    QDir().mkpath(folder);
    const QString source = QDir(folder).filePath("source.mov");
    const QString cursor = QDir(folder).filePath("cursor_data.json");

    // The recording, made as the recorder makes it (x264 "superfast", zero latency).
    const QString d = QString::number(kSeconds);
    if (!run("ffmpeg",
             {"-hide_banner", "-loglevel",   "error",    "-y",
              "-f",           "lavfi",       "-i",       "testsrc2=s=1920x1080:r=30:d=" + d,
              "-f",           "lavfi",       "-i",       "sine=f=440:sample_rate=48000:d=" + d,
              "-c:v",         "libx264",     "-preset",  "superfast",
              "-tune",        "zerolatency", "-pix_fmt", "yuv420p",
              "-c:a",         "aac",         "-ac",      "2",
              source})) {
        return 1;
    }
    writeCursor(cursor);

    RecordingProject project;
    project.id = QUuid::createUuid();
    project.videoFileURL = QUrl::fromLocalFile(source);
    project.cursorDataFileURL = QUrl::fromLocalFile(cursor);
    project.duration = MediaTime::fromSeconds(kSeconds);
    project.sourceRect = Rect(0, 0, 1920, 1080);
    applyLook(EditorLookPreset::studio, project);

    ExportProfile profile = ExportProfile::web1080p();
    profile.fps = kFps;
    profile.averageBitrateMbps.reset();  // the bits-per-pixel rule
    const qint64 bitRate = ExportProfileRules::averageBitrate(profile);

    const QString ours = QDir(folder).filePath("ours.mp4");
    const QString tool = QDir(folder).filePath("tool.mp4");
    const QStringList toolArgs =
        QStringList{"-hide_banner", "-loglevel", "error", "-y", "-i", source} +
        bench::x264ExportOptions(kFps, bitRate) +
        QStringList{"-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", tool};

    std::vector<Timing> oursRuns;
    std::vector<Timing> toolRuns;
    for (int i = 0; i < runs; ++i) {
        {
            ExportVM vm;
            vm.setOutputURL(QUrl::fromLocalFile(ours));
            const double cpu0 = cpuSeconds(RUSAGE_SELF);
            const auto t0 = std::chrono::steady_clock::now();
            QFuture<QUrl> f = vm.startExport(project, profile);
            QEventLoop loop;
            QFutureWatcher<QUrl> watcher;
            QObject::connect(&watcher, &QFutureWatcher<QUrl>::finished, &loop, &QEventLoop::quit);
            watcher.setFuture(f);
            loop.exec();
            Timing t{since(t0), cpuSeconds(RUSAGE_SELF) - cpu0};
            try {
                f.waitForFinished();
            } catch (const Error& e) {
                std::printf("export failed: %s\n", qPrintable(e.userMessage()));
                return 1;
            }
            oursRuns.push_back(t);
        }
        {
            const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
            const auto t0 = std::chrono::steady_clock::now();
            if (!run("ffmpeg", toolArgs)) {
                return 1;
            }
            toolRuns.push_back({since(t0), cpuSeconds(RUSAGE_CHILDREN) - cpu0});
        }
        std::printf("run %d: ExportVM %.2f s wall, %.2f s CPU | ffmpeg %.2f s wall, %.2f s CPU\n",
                    i + 1, oursRuns.back().wall, oursRuns.back().cpu, toolRuns.back().wall,
                    toolRuns.back().cpu);
        std::fflush(stdout);
    }

    for (const QString& name : {ours, tool}) {
        QProcess probe;
        probe.start("ffprobe", {"-v", "error", "-show_entries",
                                "stream=codec_name,profile,has_b_frames,width,height,bit_rate,"
                                "nb_frames,duration",
                                "-of", "compact=p=0", name});
        probe.waitForFinished(-1);
        std::printf("%s:\n%s", qPrintable(QFileInfo(name).fileName()),
                    probe.readAllStandardOutput().constData());
    }
    const auto wall = [](const std::vector<Timing>& v) {
        std::vector<double> w;
        for (const Timing& t : v) {
            w.push_back(t.wall);
        }
        return median(w);
    };
    const auto cpu = [](const std::vector<Timing>& v) {
        std::vector<double> c;
        for (const Timing& t : v) {
            c.push_back(t.cpu);
        }
        return median(c);
    };
    std::printf("%d runs, %d s of 1920x1080 at %d fps, %lld bit/s\n", runs, kSeconds, kFps,
                static_cast<long long>(bitRate));
    std::printf("median ExportVM: %.2f s wall, %.2f s CPU\n", wall(oursRuns), cpu(oursRuns));
    std::printf("median ffmpeg:   %.2f s wall, %.2f s CPU\n", wall(toolRuns), cpu(toolRuns));
    std::printf("ratio ExportVM / ffmpeg: wall %.3f, CPU %.3f\n", wall(oursRuns) / wall(toolRuns),
                cpu(oursRuns) / cpu(toolRuns));
    return 0;
}
