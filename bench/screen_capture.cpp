// Screen recording benchmark: 10 s of 1920x1080 at 30 and 60 fps of a screen that changes
// every frame, with the system audio (a tone playing), through CaptureEngine with 2 encoder
// threads and with one per core, against `ffmpeg -f x11grab` with the same encoder settings
// and the same audio, in the same run on a private Xvfb and PulseAudio session. Prints frames
// written, frames missing from the constant-rate timeline and CPU seconds; for ffmpeg also
// the frames it wrote twice to fill its constant rate when a grab came late; and the CPU ratio
// both per run and per picture captured (frames not repeating the picture before them), which
// differ when a busy machine keeps one of the two from grabbing every tick.
// For the pictures of each file (frames whose picture differs from the one before): how many,
// the longest time the movie holds one picture (from its start to the first picture and from
// the last to its end included), when the last one comes, and how many fall in each 2 s of the
// movie. The peak memory of this process while the engine records (its peak is reset before)
// and of ffmpeg's process.
// For the sound, the silence within the tone of both recordings: sound left out (or a player
// that ran dry, which both then hear alike); and of a `parec` recording of the same sink made
// while the engine records, which shows what the sound server delivered, coded as AAC as the
// movies' sound is (and as it came). With a player latency given, the tone is played by a
// low-latency player, and the sound server then cuts what it delivers into buffers of about
// that length.
// Each run ends with a line "RESULT key=value ..." of its figures for scripts
// (bench/paired-screen-capture.sh): keys "ours.*" for the engine's file, "parec.*" for the
// reference recording and "ffmpeg.*" for ffmpeg's; "na" where a figure does not exist.
// The X and sound servers run in sessions of their own, as on a desktop; to measure on a
// loaded machine, start the other work in a session of its own too (`setsid make ...`), as a
// terminal's is, so the scheduler shares the processors between sessions as it does there.

#include "platform/capture/DisplayCatalog.h"
#include "recording/CaptureEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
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
#include <limits>
#include <thread>
#include <utility>
#include <vector>

using namespace quillorbit;
using namespace std::chrono_literals;

namespace {

// The pictures of a movie are counted per window of this many seconds.
constexpr double kPictureWindowSeconds = 2.0;
// A sample below this size is silence.
constexpr float kQuietSample = 1e-4f;

double cpuSeconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return cpuSeconds(usage);
}

// Starts counting this process's peak resident memory again from what it holds now.
void resetPeakMemory() {
    if (QFile f(QStringLiteral("/proc/self/clear_refs")); f.open(QIODevice::WriteOnly)) {
        f.write("5");
    }
}

// This process's peak resident memory since the last resetPeakMemory(), in MiB; -1 unknown.
double peakMemoryMiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return -1;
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

// Runs ffmpeg on the recording at `path` (`arguments` follow its input, `inputOptions` precede
// it) to its end; gives what it wrote, standard output or error as asked.
QByteArray ffmpegOn(const QString& path, const QStringList& arguments, bool standardError,
                    const QStringList& inputOptions = {}) {
    QProcess p;
    p.start(
        QStringLiteral("ffmpeg"),
        QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("info")}
            << inputOptions << QStringLiteral("-i") << path << arguments);
    p.waitForFinished(120000);
    return standardError ? p.readAllStandardError() : p.readAllStandardOutput();
}

// The times, in seconds from the movie's start, of the frames whose picture shows a change from
// the picture kept before (ffmpeg's mpdecimate filter, which tolerates the encoder's noise). The
// frames in between repeat a picture: the viewer sees it held. The screen changes twice a tick,
// so those are ticks whose moment was not grabbed (or the painter itself was held up).
std::vector<double> pictureTimes(const QString& path) {
    const QString log = QString::fromUtf8(
        ffmpegOn(path,
                 {QStringLiteral("-an"), QStringLiteral("-map"), QStringLiteral("0:v:0"),
                  QStringLiteral("-vf"), QStringLiteral("mpdecimate,showinfo"),
                  QStringLiteral("-fps_mode"), QStringLiteral("passthrough"), QStringLiteral("-f"),
                  QStringLiteral("null"), QStringLiteral("-")},
                 true));
    std::vector<double> times;
    const QRegularExpression shown(QStringLiteral("Parsed_showinfo[^\\n]* pts_time:\\s*(\\S+)"));
    for (auto it = shown.globalMatch(log); it.hasNext();) {
        bool ok = false;
        const double t = it.next().captured(1).toDouble(&ok);
        if (ok) {
            times.push_back(t);
        }
    }
    std::sort(times.begin(), times.end());
    return times;
}

// What a movie of `seconds` shows of a screen that changes all the time.
struct Pictures {
    int count = 0;
    // The longest time one picture is held: between consecutive pictures, from the movie's
    // start to its first picture, from its last picture to the end.
    double longestGap = 0;
    double last = -1;            // the last picture's time; -1 without pictures
    std::vector<int> perWindow;  // pictures in each kPictureWindowSeconds of the movie
};

// The movie ends at `seconds` or at its last picture, whichever is later; a picture after the
// last whole window counts in the last window.
Pictures picturesOf(const std::vector<double>& times, double seconds) {
    Pictures p;
    p.count = static_cast<int>(times.size());
    p.last = times.empty() ? -1 : times.back();
    const double end = std::max(seconds, p.last);
    double previous = 0;
    for (double t : times) {
        p.longestGap = std::max(p.longestGap, t - previous);
        previous = t;
    }
    p.longestGap = std::max(p.longestGap, end - previous);
    const int windows = std::max(1, static_cast<int>(std::ceil(seconds / kPictureWindowSeconds)));
    p.perWindow.assign(static_cast<size_t>(windows), 0);
    for (double t : times) {
        const int w =
            std::clamp(static_cast<int>(std::floor(t / kPictureWindowSeconds)), 0, windows - 1);
        ++p.perWindow[static_cast<size_t>(w)];
    }
    return p;
}

// The counts per window joined by `separator`.
QString windowsText(const Pictures& p, QChar separator) {
    QStringList counts;
    for (int n : p.perWindow) {
        counts << QString::number(n);
    }
    return counts.join(separator);
}

// Milliseconds of silence within the recorded tone (runs of at least a millisecond of samples
// that are all but zero, between the first sound and the last) and the seconds from the first
// sound to the last. `inputOptions` describe a raw input; `from` and `to` (sample frames at
// 48 kHz) limit what is looked at.
struct Silence {
    double silentMs = 0;
    double soundSeconds = 0;
    bool measured = false;  // false: there was no recording to measure, or no sound in it
};

Silence silenceIn(const QString& path, const QStringList& inputOptions = {}, qsizetype from = 0,
                  qsizetype to = std::numeric_limits<qsizetype>::max()) {
    const QByteArray pcm =
        ffmpegOn(path,
                 {QStringLiteral("-map"), QStringLiteral("0:a:0"), QStringLiteral("-ac"),
                  QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("48000"),
                  QStringLiteral("-f"), QStringLiteral("f32le"), QStringLiteral("-")},
                 false, inputOptions);
    const qsizetype all = pcm.size() / static_cast<qsizetype>(sizeof(float));
    from = std::clamp<qsizetype>(from, 0, all);
    const auto* samples = reinterpret_cast<const float*>(pcm.constData()) + from;
    const qsizetype count = std::clamp<qsizetype>(to, from, all) - from;
    if (count == 0) {
        return {};  // nothing decoded: no sound stream, or none in the span looked at
    }
    constexpr qsizetype kShortest = 48;  // a millisecond
    qsizetype first = 0;
    while (first < count && std::abs(samples[first]) < kQuietSample) {
        ++first;
    }
    qsizetype last = count;
    while (last > first && std::abs(samples[last - 1]) < kQuietSample) {
        --last;
    }
    qsizetype silent = 0;
    qsizetype run = 0;
    for (qsizetype i = first; i < last; ++i) {
        if (std::abs(samples[i]) < kQuietSample) {
            ++run;
            continue;
        }
        silent += run >= kShortest ? run : 0;
        run = 0;
    }
    return {static_cast<double>(silent) / 48.0, static_cast<double>(last - first) / 48000.0, true};
}

// A figure of a silence measurement for the RESULT line, "na" when it was not measured.
QString measuredFigure(const Silence& s, double value, int decimals) {
    return s.measured ? QString::number(value, 'f', decimals) : QStringLiteral("na");
}

// The silence as a share of the tone in per cent, "na" without a tone.
QString silencePercent(const Silence& s) {
    if (!s.measured || s.soundSeconds <= 0) {
        return QStringLiteral("na");
    }
    return QString::number(s.silentMs / 10.0 / s.soundSeconds, 'f', 2);
}

// The silence within the tone of the parec recording: what the sound server delivered. A
// movie's sound is AAC, whose coding noise fills holes of a few milliseconds (a player on busy
// cores leaves hundreds of them), so the recording is measured as the engine's sound is, after
// AAC at the engine's rate, over the engine's span (`span`) and over all of it (`whole`); and
// over the engine's span as recorded (`rawSpan`), which shows every hole.
struct ReferenceSilence {
    Silence span;
    Silence whole;
    Silence rawSpan;
};

// A `parec` recording of the default sink's monitor (what the engine records as the system
// sound) as 48 kHz stereo float samples, from construction until stop(), at the latency the
// engine's stream asks for. It starts before the engine and ends after it; markStart() and
// markEnd() note how far it has come when the engine's recording starts and ends, so that its
// silence is also measured over that span alone (to about parec's latency): while the engine
// starts and stops, a player on the same cores may run dry more often than while it records.
class ReferenceRecording {
  public:
    explicit ReferenceRecording(QString path) : path_(std::move(path)) {
        QFile::remove(path_);
        parec_.setStandardOutputFile(path_);
        parec_.setStandardErrorFile(QProcess::nullDevice());
        parec_.start(
            QStringLiteral("parec"),
            {QStringLiteral("--device=@DEFAULT_MONITOR@"), QStringLiteral("--format=float32le"),
             QStringLiteral("--rate=48000"), QStringLiteral("--channels=2"),
             QStringLiteral("--raw"), QStringLiteral("--latency-msec=10"),
             QStringLiteral("--client-name=bench-reference")});
        started_ = parec_.waitForStarted(5000);
    }
    ~ReferenceRecording() { stop(); }
    ReferenceRecording(const ReferenceRecording&) = delete;
    ReferenceRecording& operator=(const ReferenceRecording&) = delete;

    void markStart() { start_ = framesSoFar(); }
    void markEnd() { end_ = framesSoFar(); }

    // Ends the recording (parec writes out what it holds when terminated).
    void stop() {
        if (parec_.state() != QProcess::NotRunning) {
            parec_.terminate();
            if (!parec_.waitForFinished(5000)) {
                parec_.kill();
                parec_.waitForFinished();
            }
        }
    }

    ReferenceSilence silence() {
        stop();
        if (!started_) {
            return {};
        }
        const QStringList raw{QStringLiteral("-f"),  QStringLiteral("f32le"),
                              QStringLiteral("-ar"), QStringLiteral("48000"),
                              QStringLiteral("-ac"), QStringLiteral("2")};
        const QString coded = path_ + QStringLiteral(".m4a");
        ffmpegOn(path_,
                 {QStringLiteral("-y"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                  QStringLiteral("-b:a"), QStringLiteral("192000"), coded},
                 true, raw);
        return {silenceIn(coded, {}, start_, end_), silenceIn(coded),
                silenceIn(path_, raw, start_, end_)};
    }

  private:
    // Sample frames parec has written so far (8 bytes each).
    qsizetype framesSoFar() const { return QFileInfo(path_).size() / 8; }

    QString path_;
    QProcess parec_;
    bool started_ = false;
    qsizetype start_ = 0;
    qsizetype end_ = std::numeric_limits<qsizetype>::max();
};

// Waits until the default sink's monitor carries sound, at most `timeout`: the tone's player
// takes a while to start, on a busy machine seconds. False when no sound came.
bool waitForSound(std::chrono::milliseconds timeout) {
    QProcess parec;
    parec.start(QStringLiteral("parec"),
                {QStringLiteral("--device=@DEFAULT_MONITOR@"), QStringLiteral("--format=float32le"),
                 QStringLiteral("--rate=48000"), QStringLiteral("--channels=1"),
                 QStringLiteral("--raw"), QStringLiteral("--latency-msec=10")});
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    QByteArray pending;
    bool heard = false;
    while (!heard && std::chrono::steady_clock::now() < deadline &&
           parec.state() != QProcess::NotRunning) {
        parec.waitForReadyRead(100);
        pending += parec.readAllStandardOutput();
        const qsizetype whole = pending.size() / static_cast<qsizetype>(sizeof(float));
        const auto* samples = reinterpret_cast<const float*>(pending.constData());
        heard = std::any_of(samples, samples + whole,
                            [](float v) { return std::abs(v) >= kQuietSample; });
        pending.remove(0, whole * static_cast<qsizetype>(sizeof(float)));
    }
    parec.kill();
    parec.waitForFinished();
    return heard;
}

// The engine's counts, as far as the engine in this build keeps them; -1 for one it does not.
struct EngineCounts {
    qint64 delivered = 0;
    qint64 repeated = 0;
    qint64 appended = 0;
    qint64 dropped = 0;
    qint64 lastAppendedNs = -1;
    qint64 audioAppended = 0;
    qint64 audioDropped = 0;
    qint64 audioFramesDropped = -1;  // sample frames of the sound left out
    qint64 audioFramesEncoded = -1;  // sample frames of sound that reached the encoder
    qint64 failedVideo = 0;
    qint64 failedAudio = 0;
};

// Reads the counts that this build's Statistics has (builds differ in what they keep).
template <class S>
EngineCounts countsOf(const S& s) {
    EngineCounts c;
    c.delivered = s.framesDelivered;
    c.repeated = s.framesRepeated;
    c.appended = s.framesAppended;
    c.dropped = s.framesDropped;
    c.audioAppended = s.audioBuffersAppended;
    c.audioDropped = s.audioBuffersDropped;
    c.failedVideo = s.failedVideoAppends;
    c.failedAudio = s.failedAudioAppends;
    if constexpr (requires { s.lastFrameAppendedNs; }) {
        c.lastAppendedNs = s.lastFrameAppendedNs;
    }
    if constexpr (requires { s.audioFramesDropped; }) {
        c.audioFramesDropped = s.audioFramesDropped;
    }
    if constexpr (requires { s.audioFramesEncoded; }) {
        c.audioFramesEncoded = s.audioFramesEncoded;
    }
    return c;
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
    Pictures pictures;
    double peakMiB = -1;  // the recording process's peak resident memory
    // The engine's alone: its counts and the parec recording made while it recorded.
    EngineCounts counts;
    ReferenceSilence reference;
    int problems = -1;  // the problems the engine's stop reported, -1 for a build that reports none
};

// Fills in what the recording at `path` holds: its frames, pictures and sound.
void readBack(const QString& path, int fps, double seconds, Result& r) {
    const Timeline timeline = readTimeline(path, fps);
    const std::vector<double> times = pictureTimes(path);
    r.frames = timeline.frames;
    r.gaps = timeline.gaps;
    r.repeated = timeline.frames - static_cast<int>(times.size());
    r.pictures = picturesOf(times, seconds);
    r.sound = silenceIn(path);
}

// The problems the recorder reported when it stopped, printed; their number, -1 for a build whose
// stop reports none (the bench is also built against older commits).
template <typename StopFuture>
int reportProblems(StopFuture stopped) {
    stopped.waitForFinished();
    if constexpr (requires { stopped.result().problems; }) {
        const QStringList problems = stopped.result().problems;
        for (const QString& problem : problems) {
            std::printf("    problem: %s\n", qPrintable(problem));
        }
        return static_cast<int>(problems.size());
    } else {
        return -1;
    }
}

Result runEngine(const QString& path, const QString& referencePath, int fps, int threads,
                 double seconds) {
    CaptureEngine engine(QUrl::fromLocalFile(path));
    CaptureEngine::Config config;
    config.display = DisplayCatalog::displays().first();
    config.maximumFrameRate = fps;
    config.capturesAudio = true;
    config.encoderThreads = threads;
    Result r;
    ReferenceRecording reference(referencePath);
    resetPeakMemory();
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    engine.start(config).waitForFinished();
    reference.markStart();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    reference.markEnd();
    r.problems = reportProblems(engine.stop());
    r.cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    r.peakMiB = peakMemoryMiB();
    r.reference = reference.silence();
    r.counts = countsOf(engine.statistics());
    const EngineCounts& c = r.counts;
    const QString droppedSound =
        c.audioFramesDropped < 0
            ? QStringLiteral("their length not counted")
            : QStringLiteral("%1 ms of sound").arg(c.audioFramesDropped / 48.0, 0, 'f', 1);
    const QString encodedSound = c.audioFramesEncoded < 0
                                     ? QString()
                                     : QStringLiteral(", %1 s of sound encoded")
                                           .arg(c.audioFramesEncoded / 48000.0, 0, 'f', 2);
    std::printf(
        "    engine: delivered %lld (%lld repeating an unchanged screen) appended %lld "
        "dropped-by-writer %lld, audio buffers appended %lld dropped %lld (%s), failed "
        "appends %lld video %lld audio%s\n",
        static_cast<long long>(c.delivered), static_cast<long long>(c.repeated),
        static_cast<long long>(c.appended), static_cast<long long>(c.dropped),
        static_cast<long long>(c.audioAppended), static_cast<long long>(c.audioDropped),
        qPrintable(droppedSound), static_cast<long long>(c.failedVideo),
        static_cast<long long>(c.failedAudio), qPrintable(encodedSound));
    readBack(path, fps, seconds, r);
    return r;
}

Result runFfmpeg(const QString& path, int fps, int threads, double seconds) {
    const qint64 rate = CaptureEngine::screenVideoBitrate(1920, 1080, fps);
    // GNU time reports the peak memory of ffmpeg's process alone: the kernel counts, in the peak
    // of a child this process starts, what this process held when the child began.
    const QString peakPath = path + QStringLiteral(".peak");
    QFile::remove(peakPath);
    const bool timed = QFile::exists(QStringLiteral("/usr/bin/time"));
    QStringList command;
    if (timed) {
        command << QStringLiteral("-f") << QStringLiteral("%M") << QStringLiteral("-o") << peakPath
                << QStringLiteral("ffmpeg");
    }
    const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
    QProcess p;
    p.start(timed ? QStringLiteral("/usr/bin/time") : QStringLiteral("ffmpeg"),
            command << QStringList{QStringLiteral("-nostdin"),
                                   QStringLiteral("-loglevel"),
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
    Result r;
    r.cpu = cpuSeconds(RUSAGE_CHILDREN) - cpu0;
    if (QFile peak(peakPath); timed && peak.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const double kib = peak.readAll().trimmed().split('\n').last().toDouble(&ok);
        r.peakMiB = ok ? kib / 1024.0 : -1;
    }
    // The last progress line ends with "dup=N drop=M".
    const QString log = QString::fromUtf8(p.readAllStandardError());
    const QRegularExpression dup(QStringLiteral("dup=(\\d+)"));
    for (auto it = dup.globalMatch(log); it.hasNext();) {
        r.duplicated = it.next().captured(1).toInt();
    }
    readBack(path, fps, seconds, r);
    return r;
}

// Processor seconds per picture captured: frames that do not repeat the picture before them.
double perPicture(const Result& r) {
    return r.cpu / std::max(1, r.frames - r.repeated);
}

// The human-readable account of one file's pictures.
QString picturesText(const Result& r) {
    const Pictures& p = r.pictures;
    return QStringLiteral("%1 pictures, longest held %2 s, last at %3, per %4 s: %5")
        .arg(p.count)
        .arg(p.longestGap, 0, 'f', 2)
        .arg(p.last < 0 ? QStringLiteral("none") : QString::number(p.last, 'f', 2) + " s")
        .arg(kPictureWindowSeconds, 0, 'f', 0)
        .arg(windowsText(p, QLatin1Char(' ')));
}

QString silenceText(const Silence& s) {
    if (!s.measured) {
        return QStringLiteral("not recorded");
    }
    return QStringLiteral("%1 ms silent in %2 s (%3 %)")
        .arg(s.silentMs, 0, 'f', 1)
        .arg(s.soundSeconds, 0, 'f', 2)
        .arg(silencePercent(s));
}

// One file's figures as "prefix.key=value" words of the RESULT line.
QStringList resultWords(const QString& prefix, const Result& r) {
    const Pictures& p = r.pictures;
    const auto word = [&prefix](const char* key, const QString& value) {
        return prefix + QLatin1Char('.') + QLatin1String(key) + QLatin1Char('=') + value;
    };
    return {
        word("frames", QString::number(r.frames)),
        word("gaps", QString::number(r.gaps)),
        word("pictures", QString::number(p.count)),
        word("longest_gap", QString::number(p.longestGap, 'f', 3)),
        word("last_picture", p.last < 0 ? QStringLiteral("na") : QString::number(p.last, 'f', 3)),
        word("windows", windowsText(p, QLatin1Char(','))),
        word("peak_mib", r.peakMiB < 0 ? QStringLiteral("na") : QString::number(r.peakMiB, 'f', 0)),
        word("cpu", QString::number(r.cpu, 'f', 2)),
        word("silence_ms", measuredFigure(r.sound, r.sound.silentMs, 1)),
        word("silence_pct", silencePercent(r.sound)),
        word("tone_s", measuredFigure(r.sound, r.sound.soundSeconds, 3))};
}

// The engine's own counts and the reference recording's silence as RESULT words.
QStringList engineWords(const Result& r) {
    const EngineCounts& c = r.counts;
    const auto number = [](qint64 n) { return QString::number(n); };
    // A count in other units, "na" for one this build does not keep.
    const auto scaled = [](qint64 n, double per, int decimals) {
        return n < 0 ? QStringLiteral("na") : QString::number(n / per, 'f', decimals);
    };
    return {QStringLiteral("ours.delivered=") + number(c.delivered),
            QStringLiteral("ours.appended=") + number(c.appended),
            QStringLiteral("ours.frames_dropped=") + number(c.dropped),
            QStringLiteral("ours.last_appended_s=") + scaled(c.lastAppendedNs, 1e9, 3),
            QStringLiteral("ours.audio_appended=") + number(c.audioAppended),
            QStringLiteral("ours.audio_dropped=") + number(c.audioDropped),
            QStringLiteral("ours.audio_dropped_ms=") + scaled(c.audioFramesDropped, 48.0, 1),
            QStringLiteral("ours.audio_encoded_s=") + scaled(c.audioFramesEncoded, 48000.0, 3),
            QStringLiteral("ours.failed_video=") + number(c.failedVideo),
            QStringLiteral("ours.failed_audio=") + number(c.failedAudio),
            QStringLiteral("ours.problems=") +
                (r.problems < 0 ? QStringLiteral("na") : number(r.problems)),
            QStringLiteral("parec.silence_ms=") +
                measuredFigure(r.reference.span, r.reference.span.silentMs, 1),
            QStringLiteral("parec.silence_pct=") + silencePercent(r.reference.span),
            QStringLiteral("parec.tone_s=") +
                measuredFigure(r.reference.span, r.reference.span.soundSeconds, 3),
            QStringLiteral("parec.whole_silence_pct=") + silencePercent(r.reference.whole),
            QStringLiteral("parec.whole_tone_s=") +
                measuredFigure(r.reference.whole, r.reference.whole.soundSeconds, 3),
            QStringLiteral("parec.raw_silence_pct=") + silencePercent(r.reference.rawSpan)};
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
    const auto toneStart = std::chrono::steady_clock::now();
    const bool toneSounds = waitForSound(20s);
    std::printf(
        "the tone %s after %.1f s\n", toneSounds ? "sounds" : "did not sound",
        std::chrono::duration<double>(std::chrono::steady_clock::now() - toneStart).count());
    const int cores = QThread::idealThreadCount();
    std::printf("1920x1080, %.0f s per run, %d cores, display %s\n", seconds, cores,
                qPrintable(display));
    // Under two cores (as on a busy machine's core pair) both cases are one.
    std::vector<int> threadCases{2};
    if (cores != 2) {
        threadCases.push_back(cores);
    }
    for (int fps : rates) {
        Animator animator(std::chrono::milliseconds(1000 / fps / 2));
        for (int run = 0; run < runs; ++run) {
            for (int threads : threadCases) {
                const Result ours =
                    runEngine(dir.filePath(QStringLiteral("engine.mov")),
                              dir.filePath(QStringLiteral("reference.f32")), fps, threads, seconds);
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
                std::printf("    pictures: QuillOrbit %s | ffmpeg %s\n",
                            qPrintable(picturesText(ours)), qPrintable(picturesText(ref)));
                std::printf("    peak memory: QuillOrbit's process %.0f MiB | ffmpeg %.0f MiB\n",
                            ours.peakMiB, ref.peakMiB);
                std::printf("    sound: QuillOrbit %s | ffmpeg %s\n",
                            qPrintable(silenceText(ours.sound)),
                            qPrintable(silenceText(ref.sound)));
                std::printf(
                    "    parec beside QuillOrbit, as AAC: while it recorded %s, from before "
                    "its start to after its stop %s; as recorded, while it recorded %s\n",
                    qPrintable(silenceText(ours.reference.span)),
                    qPrintable(silenceText(ours.reference.whole)),
                    qPrintable(silenceText(ours.reference.rawSpan)));
                QStringList words{QStringLiteral("RESULT"),
                                  QStringLiteral("fps=%1").arg(fps),
                                  QStringLiteral("threads=%1").arg(threads),
                                  QStringLiteral("run=%1").arg(run + 1),
                                  QStringLiteral("seconds=%1").arg(seconds),
                                  QStringLiteral("player_ms=%1").arg(playerLatencyMs),
                                  QStringLiteral("window_s=%1").arg(kPictureWindowSeconds)};
                words << resultWords(QStringLiteral("ours"), ours) << engineWords(ours)
                      << resultWords(QStringLiteral("ffmpeg"), ref)
                      << QStringLiteral("ffmpeg.duplicated=%1").arg(ref.duplicated);
                std::printf("%s\n", qPrintable(words.join(QLatin1Char(' '))));
                std::fflush(stdout);
            }
        }
    }
    tone.kill();
    tone.waitForFinished();
    QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("stop"), session});
    return 0;
}
