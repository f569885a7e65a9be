// Exports a real screen recording (1920x1080 at 60 fps: a text window that scrolls, a pointer
// that glides over it and clicks every 4 s, a microphone tone; made once by
// bench/make-screen-recording.sh on a private X server and kept in the bench folder) with the
// `studio` look, the automatic zooms from its pointer track and the cursor drawn, through
// ExportVM with the "Web 1080p" profile (1920x1080, 60 fps, 20 Mbit/s), and, in the same run,
// transcodes the same source with the ffmpeg tool at the same encoder settings (libx264 preset
// "fast", profile High, no B-frames, a key frame every 60 frames, the same average bit rate,
// BT.709, AAC 192 kbit/s, "+faststart").
// For each length (the first 10, 60 and 300 s of the recording by default) both run alternately,
// each in a process of its own, and the bench prints each run's wall time, CPU time and peak
// memory (the process's maximum resident set), the medians, the ratios of the medians, and the
// frame count and video bit rate of both files.
//
// Usage: bench_export_video [runs (default 1)] [lengths in s (default 10,60,300)] [folder]
// The folder (default ./export-bench) keeps the recording and the outputs between runs.
#include "BenchTools.h"
#include "export/ExportProfileRules.h"
#include "export/ExportVM.h"
#include "model/CursorRecording.h"
#include "model/EditorLookPreset.h"
#include "model/RecordingProject.h"
#include "platform/imaging/InterFont.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QProcess>
#include <QTextStream>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

extern char** environ;

using namespace quillorbit;

namespace {

constexpr int kFps = 60;

struct Timing {
    double wall = 0;
    double cpu = 0;
    double peakMiB = 0;
};

// Runs `args` as a child process and waits for it; its own resource use comes from wait4.
std::optional<Timing> measure(const QStringList& args) {
    std::vector<QByteArray> bytes;
    for (const QString& a : args) {
        bytes.push_back(a.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& b : bytes) {
        argv.push_back(b.data());
    }
    argv.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::printf("%s could not start\n", argv[0]);
        return std::nullopt;
    }
    int status = 0;
    rusage use{};
    if (wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("%s failed\n", argv[0]);
        return std::nullopt;
    }
    Timing t;
    t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    t.cpu = static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
            static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
    t.peakMiB = static_cast<double>(use.ru_maxrss) / 1024.0;
    return t;
}

bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::printf("%s failed\n", qPrintable(program));
        return false;
    }
    return true;
}

QString probe(const QString& file, const QString& entries) {
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", entries, "-of",
                        "default=nw=1:nk=1", file});
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The pointer log of the recording ("seconds x y [down|up]" lines) up to `seconds`, as the
// project's cursor track.
bool writeCursor(const QString& log, double seconds, const QString& path) {
    QFile in(log);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    CursorRecording r;
    r.screenSize = Size{1920, 1080};
    r.sampleRate = 60;
    bool down = false;
    QTextStream text(&in);
    while (!text.atEnd()) {
        const QStringList f = text.readLine().split(' ', Qt::SkipEmptyParts);
        if (f.size() < 3 || f[0].toDouble() > seconds) {
            continue;
        }
        CursorFrame c;
        c.timestamp = f[0].toDouble();
        c.position = Point{f[1].toDouble(), f[2].toDouble()};
        if (f.size() > 3 && f[3] == "down") {
            c.clickType = CursorFrame::ClickType::leftDown;
            down = true;
        } else if (f.size() > 3 && f[3] == "up") {
            c.clickType = CursorFrame::ClickType::leftUp;
            down = false;
        }
        c.isClicking = down;
        r.frames.append(c);
    }
    r.writeFile(path);
    return !r.frames.isEmpty();
}

ExportProfile benchProfile() {
    ExportProfile profile = ExportProfile::web1080p();
    profile.fps = kFps;
    return profile;
}

// The child's part: one export of `source` with its cursor track into `output`.
int exportOnce(const QString& source, const QString& cursor, double seconds,
               const QString& output) {
    InterFont::registerFonts();
    RecordingProject project;
    project.id = QUuid::createUuid();
    project.videoFileURL = QUrl::fromLocalFile(source);
    project.cursorDataFileURL = QUrl::fromLocalFile(cursor);
    project.duration = MediaTime::fromSeconds(seconds);
    project.sourceRect = Rect(0, 0, 1920, 1080);
    applyLook(EditorLookPreset::studio, project);

    ExportVM vm;
    vm.setOutputURL(QUrl::fromLocalFile(output));
    QFuture<QUrl> f = vm.startExport(project, benchProfile());
    QEventLoop loop;
    QFutureWatcher<QUrl> watcher;
    QObject::connect(&watcher, &QFutureWatcher<QUrl>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(f);
    loop.exec();
    try {
        f.waitForFinished();
    } catch (const Error& e) {
        std::printf("export failed: %s\n", qPrintable(e.userMessage()));
        return 1;
    }
    return 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double medianOf(const std::vector<Timing>& runs, double Timing::*field) {
    std::vector<double> v;
    for (const Timing& t : runs) {
        v.push_back(t.*field);
    }
    return median(v);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 6 && QByteArray(argv[1]) == "--export") {
        return exportOnce(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                          QByteArray(argv[4]).toDouble(), QString::fromLocal8Bit(argv[5]));
    }
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 1;
    std::vector<int> lengths;
    for (const QString& s : QString(argc > 2 ? argv[2] : "10,60,300").split(',')) {
        lengths.push_back(std::max(1, s.toInt()));
    }
    const QDir folder(QDir::current().absoluteFilePath(argc > 3 ? argv[3] : "export-bench"));
    QDir().mkpath(folder.path());
    const int longest = *std::max_element(lengths.begin(), lengths.end());

    // The recording, made once (it takes its own length in real time) and kept.
    const QString recording = folder.filePath("recording.mov");
    const QString pointerLog = folder.filePath("pointer.txt");
    const QString madeLength = probe(recording, "stream=duration");
    if (madeLength.isEmpty() || madeLength.toDouble() < longest) {
        std::printf("recording %d s of screen …\n", longest);
        std::fflush(stdout);
        if (!run(QStringLiteral(QO_SOURCE_DIR "/bench/make-screen-recording.sh"),
                 {QString::number(longest + 1), recording, pointerLog})) {
            return 1;
        }
    }

    const ExportProfile profile = benchProfile();
    const qint64 bitRate = ExportProfileRules::averageBitrate(profile);
    const QString self = QCoreApplication::applicationFilePath();
    for (const int seconds : lengths) {
        const QString n = QString::number(seconds);
        const QString source = folder.filePath("source-" + n + ".mov");
        const QString cursor = folder.filePath("cursor-" + n + ".json");
        const QString ours = folder.filePath("ours-" + n + ".mp4");
        const QString tool = folder.filePath("tool-" + n + ".mp4");
        if (!run("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-i", recording, "-t", n,
                            "-c", "copy", source}) ||
            !writeCursor(pointerLog, seconds, cursor)) {
            return 1;
        }
        const QStringList toolArgs =
            QStringList{"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", source} +
            bench::x264ExportOptions(kFps, bitRate) +
            QStringList{"-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", tool};
        std::vector<Timing> oursRuns;
        std::vector<Timing> toolRuns;
        for (int i = 0; i < runs; ++i) {
            const auto o = measure({self, "--export", source, cursor, n, ours});
            const auto t = measure(toolArgs);
            if (!o || !t) {
                return 1;
            }
            oursRuns.push_back(*o);
            toolRuns.push_back(*t);
            std::printf(
                "%3d s run %d: ExportVM %.2f s wall, %.2f s CPU, %.0f MiB | ffmpeg %.2f s "
                "wall, %.2f s CPU, %.0f MiB\n",
                seconds, i + 1, o->wall, o->cpu, o->peakMiB, t->wall, t->cpu, t->peakMiB);
            std::fflush(stdout);
        }
        const auto rate = [](const QString& file) {
            return probe(file, "stream=bit_rate").toDouble() / 1e6;
        };
        std::printf(
            "%3d s frames: source %s, ExportVM %s, ffmpeg %s; video Mbit/s (target %.2f): "
            "ExportVM %.2f, ffmpeg %.2f\n",
            seconds, qPrintable(probe(source, "stream=nb_frames")),
            qPrintable(probe(ours, "stream=nb_frames")),
            qPrintable(probe(tool, "stream=nb_frames")), static_cast<double>(bitRate) / 1e6,
            rate(ours), rate(tool));
        const double ow = medianOf(oursRuns, &Timing::wall);
        const double tw = medianOf(toolRuns, &Timing::wall);
        const double oc = medianOf(oursRuns, &Timing::cpu);
        const double tc = medianOf(toolRuns, &Timing::cpu);
        const double om = medianOf(oursRuns, &Timing::peakMiB);
        const double tm = medianOf(toolRuns, &Timing::peakMiB);
        std::printf(
            "%3d s median of %d: ExportVM %.2f s wall, %.2f s CPU, %.0f MiB | ffmpeg %.2f s "
            "wall, %.2f s CPU, %.0f MiB | ratio wall %.3f, CPU %.3f, memory %+.0f MiB\n",
            seconds, runs, ow, oc, om, tw, tc, tm, ow / tw, oc / tc, om - tm);
        std::fflush(stdout);
    }
    return 0;
}
