// Screen recording benchmark: 10 s of 1920x1080 at 30 and 60 fps of a screen that changes
// every frame, with the system audio (a tone playing), through CaptureEngine with 2 encoder
// threads and with one per core, against `ffmpeg -f x11grab` with the same encoder settings
// and the same audio, in the same run on a private Xvfb and PulseAudio session. Prints frames
// written, frames missing from the constant-rate timeline and CPU seconds; for ffmpeg also
// the frames it wrote twice to fill its constant rate when a grab came late; and the CPU ratio
// both per run and per picture captured (frames not repeating the picture before them), which
// differ when a busy machine keeps one of the two from grabbing every tick. For the sound,
// both recordings' silence within the tone: sound left out (or a player that ran dry, which
// both then hear alike). With a player latency given, the tone is played by a low-latency
// player, and the sound server then cuts what it delivers into buffers of about that length.
// The X and sound servers run in sessions of their own, as on a desktop; to measure on a
// loaded machine, start the other work in a session of its own too (`setsid make ...`), as a
// terminal's is, so the scheduler shares the processors between sessions as it does there.

#include "platform/capture/DisplayCatalog.h"
#include "recording/CaptureEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace quillorbit;
using namespace std::chrono_literals;

namespace {

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Repaints the whole screen with a new colour every `interval` from its own connection.
class Animator {
  public:
    explicit Animator(std::chrono::milliseconds interval) {
        thread_ = std::thread([this, interval] {
            xcb_connection_t* c = xcb_connect(nullptr, nullptr);
            const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
            const xcb_window_t window = xcb_generate_id(c);
            const uint32_t values[] = {screen->black_pixel, 1};
            xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0,
                              screen->width_in_pixels, screen->height_in_pixels, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                              XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
            const xcb_gcontext_t gc = xcb_generate_id(c);
            xcb_create_gc(c, gc, window, 0, nullptr);
            xcb_map_window(c, window);
            uint32_t step = 0;
            while (running_) {
                const uint32_t colour[] = {(step * 0x050709u) & 0xffffffu};
                xcb_change_gc(c, gc, XCB_GC_FOREGROUND, colour);
                // Stripes, so the encoder has real pictures to work on.
                for (int y = 0; y < screen->height_in_pixels; y += 60) {
                    const xcb_rectangle_t r{
                        static_cast<int16_t>((step * 13 + y) % 400), static_cast<int16_t>(y),
                        static_cast<uint16_t>(screen->width_in_pixels - 400), 30};
                    xcb_poly_fill_rectangle(c, window, gc, 1, &r);
                }
                std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
                ++step;
                std::this_thread::sleep_for(interval);
            }
            xcb_disconnect(c);
        });
    }
    ~Animator() {
        running_ = false;
        thread_.join();
    }

  private:
    std::atomic<bool> running_{true};
    std::thread thread_;
};

struct Timeline {
    int frames = 0;
    // Ticks of the constant rate between the first and the last frame that no frame covers.
    int gaps = 0;
};

// Reads the video packets' times back with ffprobe: their count, and the ticks absent between
// consecutive frames (a time step of n ticks leaves n - 1 ticks without a frame).
Timeline readTimeline(const QString& path, int fps) {
    QProcess p;
    p.start(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
         QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time"),
         QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    p.waitForFinished(60000);
    std::vector<double> times;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        bool ok = false;
        const double t = line.trimmed().toDouble(&ok);
        if (ok) {
            times.push_back(t);
        }
    }
    std::sort(times.begin(), times.end());
    Timeline timeline{static_cast<int>(times.size()), 0};
    for (size_t i = 1; i < times.size(); ++i) {
        timeline.gaps +=
            std::max(0, static_cast<int>(std::lround((times[i] - times[i - 1]) * fps)) - 1);
    }
    return timeline;
}

// Runs ffmpeg on the recording at `path` (`arguments` follow its input) to its end; gives what it
// wrote, standard output or error as asked.
QByteArray ffmpegOn(const QString& path, const QStringList& arguments, bool standardError) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                        QStringLiteral("info"), QStringLiteral("-i"), path}
                << arguments);
    p.waitForFinished(120000);
    return standardError ? p.readAllStandardError() : p.readAllStandardOutput();
}

// Frames whose picture shows no change from the frame before (ffmpeg's mpdecimate filter,
// which tolerates the encoder's noise): the viewer sees the picture held for them. The screen
// changes twice a tick, so they are ticks whose moment was not grabbed (or the painter itself
// was held up).
int repeatedPictures(const QString& path) {
    const QString log = QString::fromUtf8(
        ffmpegOn(path,
                 {QStringLiteral("-an"), QStringLiteral("-vf"), QStringLiteral("mpdecimate"),
                  QStringLiteral("-fps_mode"), QStringLiteral("passthrough"), QStringLiteral("-f"),
                  QStringLiteral("null"), QStringLiteral("-")},
                 true));
    int shown = 0;
    const QRegularExpression frame(QStringLiteral("frame=\\s*(\\d+)"));
    for (auto it = frame.globalMatch(log); it.hasNext();) {
        shown = it.next().captured(1).toInt();
    }
    return shown;
}

// Milliseconds of silence within the recorded tone (runs of at least a millisecond of samples
// that are all but zero, between the first sound and the last) and the seconds from the first
// sound to the last.
struct Silence {
    double silentMs = 0;
    double soundSeconds = 0;
};

Silence silenceIn(const QString& path) {
    const QByteArray pcm =
        ffmpegOn(path,
                 {QStringLiteral("-map"), QStringLiteral("0:a:0"), QStringLiteral("-ac"),
                  QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("48000"),
                  QStringLiteral("-f"), QStringLiteral("f32le"), QStringLiteral("-")},
                 false);
    const auto* samples = reinterpret_cast<const float*>(pcm.constData());
    const qsizetype count = pcm.size() / static_cast<qsizetype>(sizeof(float));
    constexpr float kQuiet = 1e-4f;
    constexpr qsizetype kShortest = 48;  // a millisecond
    qsizetype first = 0;
    while (first < count && std::abs(samples[first]) < kQuiet) {
        ++first;
    }
    qsizetype last = count;
    while (last > first && std::abs(samples[last - 1]) < kQuiet) {
        --last;
    }
    qsizetype silent = 0;
    qsizetype run = 0;
    for (qsizetype i = first; i < last; ++i) {
        if (std::abs(samples[i]) < kQuiet) {
            ++run;
            continue;
        }
        silent += run >= kShortest ? run : 0;
        run = 0;
    }
    return {static_cast<double>(silent) / 48.0, static_cast<double>(last - first) / 48000.0};
}

struct Result {
    int frames = 0;
    int gaps = 0;
    int repeated = 0;  // frames showing the same picture as the one before
    double cpu = 0;
    // Frames ffmpeg wrote twice to keep its constant rate when a grab came late; they are
    // counted among the written frames but no picture was captured for them.
    int duplicated = 0;
    Silence sound;
};

Result runEngine(const QString& path, int fps, int threads, double seconds) {
    CaptureEngine engine(QUrl::fromLocalFile(path));
    CaptureEngine::Config config;
    config.display = DisplayCatalog::displays().first();
    config.maximumFrameRate = fps;
    config.capturesAudio = true;
    config.encoderThreads = threads;
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    engine.start(config).waitForFinished();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    engine.stop().waitForFinished();
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    const CaptureEngine::Statistics s = engine.statistics();
    std::printf(
        "    engine: delivered %lld (%lld repeating an unchanged screen) appended %lld "
        "dropped-by-writer %lld, audio buffers appended %lld dropped %lld\n",
        static_cast<long long>(s.framesDelivered), static_cast<long long>(s.framesRepeated),
        static_cast<long long>(s.framesAppended), static_cast<long long>(s.framesDropped),
        static_cast<long long>(s.audioBuffersAppended),
        static_cast<long long>(s.audioBuffersDropped));
    const Timeline timeline = readTimeline(path, fps);
    return {timeline.frames, timeline.gaps, timeline.frames - repeatedPictures(path), cpu, 0,
            silenceIn(path)};
}

Result runFfmpeg(const QString& path, int fps, int threads, double seconds) {
    const qint64 rate = CaptureEngine::screenVideoBitrate(1920, 1080, fps);
    const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-loglevel"),
                                       QStringLiteral("info"),
                                       QStringLiteral("-y"),
                                       QStringLiteral("-f"),
                                       QStringLiteral("x11grab"),
                                       QStringLiteral("-draw_mouse"),
                                       QStringLiteral("0"),
                                       QStringLiteral("-framerate"),
                                       QString::number(fps),
                                       QStringLiteral("-video_size"),
                                       QStringLiteral("1920x1080"),
                                       QStringLiteral("-i"),
                                       qEnvironmentVariable("DISPLAY"),
                                       QStringLiteral("-f"),
                                       QStringLiteral("pulse"),
                                       QStringLiteral("-sample_rate"),
                                       QStringLiteral("48000"),
                                       QStringLiteral("-channels"),
                                       QStringLiteral("2"),
                                       QStringLiteral("-i"),
                                       QStringLiteral("@DEFAULT_MONITOR@"),
                                       QStringLiteral("-t"),
                                       QString::number(seconds),
                                       QStringLiteral("-c:v"),
                                       QStringLiteral("libx264"),
                                       QStringLiteral("-preset"),
                                       QStringLiteral("superfast"),
                                       QStringLiteral("-tune"),
                                       QStringLiteral("zerolatency"),
                                       QStringLiteral("-profile:v"),
                                       QStringLiteral("high"),
                                       QStringLiteral("-b:v"),
                                       QString::number(rate),
                                       QStringLiteral("-g"),
                                       QString::number(fps),
                                       QStringLiteral("-bf"),
                                       QStringLiteral("0"),
                                       QStringLiteral("-pix_fmt"),
                                       QStringLiteral("yuv420p"),
                                       QStringLiteral("-threads"),
                                       QString::number(threads),
                                       QStringLiteral("-c:a"),
                                       QStringLiteral("aac"),
                                       QStringLiteral("-b:a"),
                                       QStringLiteral("192000"),
                                       QStringLiteral("-movflags"),
                                       QStringLiteral("frag_keyframe+empty_moov+default_base_moof"),
                                       path});
    p.waitForFinished(120000);
    const double cpu = cpuSeconds(RUSAGE_CHILDREN) - cpu0;
    // The last progress line ends with "dup=N drop=M".
    const QString log = QString::fromUtf8(p.readAllStandardError());
    const QRegularExpression dup(QStringLiteral("dup=(\\d+)"));
    int duplicated = 0;
    for (auto it = dup.globalMatch(log); it.hasNext();) {
        duplicated = it.next().captured(1).toInt();
    }
    const Timeline timeline = readTimeline(path, fps);
    return {timeline.frames, timeline.gaps,  timeline.frames - repeatedPictures(path), cpu,
            duplicated,      silenceIn(path)};
}

// Processor seconds per picture captured: frames that do not repeat the picture before them.
double perPicture(const Result& r) {
    return r.cpu / std::max(1, r.frames - r.repeated);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Arguments: seconds per run (10), one frame rate to run alone (both 30 and 60), runs of
    // each case (1), the tone player's latency in milliseconds (the player's default).
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int onlyFps = argc > 2 ? std::atoi(argv[2]) : 0;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    const int playerLatencyMs = argc > 4 ? std::max(0, std::atoi(argv[4])) : 0;
    std::vector<int> rates{30, 60};
    if (onlyFps > 0) {
        rates = {onlyFps};
    }
    QTemporaryDir dir;
    // A private X server and sound server of our own, as the tests use.
    const QString session = dir.filePath(QStringLiteral("session"));
    const QString script = QStringLiteral(QO_SOURCE_DIR "/tests/support/test-session.sh");
    if (QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("start"), session}) !=
        0) {
        std::printf("the X and sound session did not start\n");
        return 1;
    }
    QFile envFile(session + QStringLiteral("/env"));
    if (!envFile.open(QIODevice::ReadOnly)) {
        std::printf("the session wrote no environment\n");
        return 1;
    }
    for (const QByteArray& line : envFile.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0) {
            qputenv(line.left(eq).constData(), line.mid(eq + 1));
        }
    }
    const QString display = qEnvironmentVariable("DISPLAY");
    // System audio: a tone into the default sink for the whole run; a low-latency player hands
    // it over a millisecond at a time, paced by the sound server alone.
    QStringList toneArguments{QStringLiteral("-loglevel"), QStringLiteral("error")};
    if (playerLatencyMs > 0) {
        toneArguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                      << QStringLiteral("sine=frequency=440:sample_rate=48000:samples_per_frame=48")
                      << QStringLiteral("-buffer_duration") << QString::number(playerLatencyMs);
    } else {
        toneArguments << QStringLiteral("-re") << QStringLiteral("-f") << QStringLiteral("lavfi")
                      << QStringLiteral("-i")
                      << QStringLiteral("sine=frequency=440:sample_rate=48000");
    }
    toneArguments << QStringLiteral("-ac") << QStringLiteral("2") << QStringLiteral("-f")
                  << QStringLiteral("pulse") << QStringLiteral("tone");
    QProcess tone;
    tone.start(QStringLiteral("ffmpeg"), toneArguments);
    const int cores = QThread::idealThreadCount();
    std::printf("1920x1080, %.0f s per run, %d cores, display %s\n", seconds, cores,
                qPrintable(display));
    for (int fps : rates) {
        Animator animator(std::chrono::milliseconds(1000 / fps / 2));
        for (int run = 0; run < runs; ++run) {
            for (int threads : {2, cores}) {
                const Result ours =
                    runEngine(dir.filePath(QStringLiteral("engine.mov")), fps, threads, seconds);
                const Result ref =
                    runFfmpeg(dir.filePath(QStringLiteral("ffmpeg.mov")), fps, threads, seconds);
                const int expected = static_cast<int>(seconds * fps);
                std::printf(
                    "%d fps, %d encoder threads: QuillOrbit %d frames (%d missing, %d ticks in "
                    "gaps, %d repeated pictures), %.2f s CPU | ffmpeg x11grab %d frames (%d "
                    "missing, %d more written twice, %d repeated pictures), %.2f s CPU | CPU "
                    "ratio %.2f, per picture captured %.2f\n",
                    fps, threads, ours.frames, std::max(0, expected - ours.frames), ours.gaps,
                    ours.repeated, ours.cpu, ref.frames, std::max(0, expected - ref.frames),
                    ref.duplicated, ref.repeated, ref.cpu, ref.cpu > 0 ? ours.cpu / ref.cpu : 0.0,
                    perPicture(ours) / perPicture(ref));
                std::printf(
                    "    sound: QuillOrbit %.1f ms silent in %.2f s | ffmpeg %.1f ms silent "
                    "in %.2f s\n",
                    ours.sound.silentMs, ours.sound.soundSeconds, ref.sound.silentMs,
                    ref.sound.soundSeconds);
                std::fflush(stdout);
            }
        }
    }
    tone.kill();
    tone.waitForFinished();
    QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("stop"), session});
    return 0;
}
