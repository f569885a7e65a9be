// Preview frames at 1280×720 with the `studio` look, a webcam bubble, the cursor and a caption,
// composed by the editor from a 1080p60 recording (or the rate given as the first argument)
// written with the recorder's own movie settings (real-time H.264, a key frame every second)
// over scrolling text. Measures, per frame: sequential playback at 24 Hz (from the start and
// from a seek) and random seeks; and in the same run the ffmpeg CLI
// (`ffmpeg -ss T -i movie -frames:v 1`) for the same times. Prints median and worst in ms.
// Then the preview session as a window uses it: playing at 24 Hz for 5 s, asking for the
// playhead's exact time at each tick as the editor does, beside a run asking for grid times only:
// pictures shown per second, pictures whose time went back (must be none), the lag of the shown
// picture behind the playhead at each tick, the frames composed and dropped, the session's
// compose time and the longest main-thread gap; and the time from a seek's request to its exact
// frame. A second argument `session` measures the session's part alone.
#include "editor/EditorVM.h"
#include "editor/PreviewFrameLookups.h"
#include "editor/PreviewFrameReader.h"
#include "model/EditorLookPreset.h"
#include "model/JsonFile.h"
#include "platform/base/MediaTime.h"
#include "platform/imaging/InterFont.h"
#include "platform/media/MovieWriter.h"
#include "recording/CaptureEngine.h"
#include "recording/WebcamCapture.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

using namespace quillorbit;

namespace {

constexpr double kSeconds = 30;
// The recording's frame rate: 60 unless the first argument names another.
int kFps = 60;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A code editor's worth of text scrolling up one line every few frames.
QImage scrollingText(int frame) {
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(250, 250, 248));
    QPainter p(&image);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(18);
    p.setFont(font);
    p.setPen(QColor(30, 30, 40));
    const int scroll = frame * 3;
    for (int line = 0; line < 60; ++line) {
        const int n = line + scroll / 22;
        const int y = 30 + line * 22 - scroll % 22;
        p.drawText(
            20, y,
            QStringLiteral("%1  for (int i = 0; i < count_%2; ++i) { total += values[i] * %3; }")
                .arg(n, 5)
                .arg(n % 17)
                .arg(n * 7 % 101));
    }
    return image;
}

QImage cameraPicture(int frame) {
    QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(60, 70, 90));
    QPainter p(&image);
    p.setBrush(QColor(225, 185, 160));
    p.drawEllipse(QPointF(640 + 20 * std::sin(frame / 10.0), 330), 170, 210);
    return image;
}

void writeMovie(const QString& path, MovieWriterOptions options, int frames,
                QImage (*picture)(int)) {
    auto writer = MovieWriter::create(path, options);
    for (int i = 0; i < frames; ++i) {
        while (!writer->isReadyForVideo()) {
            QThread::msleep(2);
        }
        (void)writer->appendVideoFrame(picture(i), MediaTime::fromSeconds(double(i) / kFps));
    }
    writer->finish();
}

struct Stats {
    double median = 0;
    double worst = 0;
};

Stats statsOf(std::vector<double> ms) {
    Stats s;
    if (ms.empty()) {
        return s;
    }
    std::sort(ms.begin(), ms.end());
    s.median = ms[ms.size() / 2];
    s.worst = ms.back();
    return s;
}

std::vector<double> ffmpegTimes(const QString& movie, const std::vector<double>& times) {
    std::vector<double> ms;
    for (double t : times) {
        const auto start = Clock::now();
        QProcess::execute(QStringLiteral("ffmpeg"),
                          {"-loglevel", "error", "-ss", QString::number(t, 'f', 4), "-i", movie,
                           "-frames:v", "1", "-f", "null", "-"});
        ms.push_back(msSince(start));
    }
    return ms;
}

const char* threadsName(FrameSource::Threads threads) {
    switch (threads) {
        case FrameSource::Threads::automatic:
            return "frame threads";
        case FrameSource::Threads::slices:
            return "slice threads";
        case FrameSource::Threads::seekSlices:
            return "seek slices";
    }
    return "";
}

struct SessionFigures {
    std::vector<double> seekToExact;  // ms from a seek's request to its exact frame
    double picturesPerSecond = 0;     // distinct pictures shown while playing
    int backSteps = 0;                // pictures whose time is before the one shown before
    std::vector<double> lagMs;        // at each tick: playhead minus the shown picture's time
    qint64 composed = 0;              // frames composed while playing
    qint64 dropped = 0;               // frames prepared while playing, dropped before drawing
    double latencyMs = 0;             // the session's estimate of a frame's compose time
    double longestGapMs = 0;          // between two firings of a 1 ms timer on the main thread
};

constexpr double kPlaySeconds = 5;

// How the window asks while playing: for the playhead's exact time (as the editor's preview
// does), or for the playhead's time rounded to the preview frame grid (the grid-only baseline).
enum class Asking { playhead, gridOnly };

// The editor's preview as a window uses it: the frame at the playhead asked for at every tick of
// the playback clock and shown when the session answers (an answer to an older request than the
// one shown is left out, nothing else); then seeks while paused.
SessionFigures measureSession(const RecordingProject& project, const std::vector<double>& seeks,
                              Asking asking) {
    SessionFigures figures;
    EditorServices services;
    services.openFrameReader = PreviewFrameReader::factory();
    EditorVM editor(project, std::move(services), EditorMediaLoading::synchronous);
    PreviewSession& session = editor.previewSession();
    quint64 shownTicket = 0;
    QImage shown;
    double shownTime = 0;
    int distinct = 0;
    std::optional<quint64> awaited;
    bool awaitedArrived = false;
    bool measuring = false;
    QObject::connect(
        &session, &PreviewSession::frameReady,
        [&](const PreviewTicket& ticket, const QImage& frame, bool exact, double frameSeconds) {
            if (awaited && ticket.id == *awaited && exact) {
                awaitedArrived = true;
            }
            if (ticket.id < shownTicket) {
                return;
            }
            shownTicket = ticket.id;
            if (frame.cacheKey() != shown.cacheKey() || frameSeconds != shownTime) {
                if (measuring) {
                    ++distinct;
                    figures.backSteps += frameSeconds < shownTime;
                }
            }
            shown = frame;
            shownTime = frameSeconds;
        });
    QObject::connect(&editor, &EditorVM::playheadTimeChanged, [&] {
        const double playhead = editor.playheadTime();
        if (measuring && editor.isPlaying()) {
            figures.lagMs.push_back((playhead - shownTime) * 1000);
        }
        (void)session.request(asking == Asking::gridOnly ? PreviewFrameLookups::gridTime(
                                                               playhead, editor.previewRenderMode())
                                                         : playhead);
    });
    QTimer beat;
    beat.setInterval(1);
    auto last = Clock::now();
    QObject::connect(&beat, &QTimer::timeout, [&] {
        figures.longestGapMs = std::max(figures.longestGapMs, msSince(last));
        last = Clock::now();
    });
    const auto spinFor = [](double ms) {
        const auto start = Clock::now();
        while (msSince(start) < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    };
    // The exact frame at the start (the readers open with it), then the frames ahead of it.
    editor.seek(2);
    awaitedArrived = false;
    awaited = session.request(2).id;
    while (!awaitedArrived) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    spinFor(300);
    const qint64 composedBefore = session.composedFrameCount();
    const qint64 droppedBefore = session.droppedFrameCount();
    measuring = true;
    beat.start();
    last = Clock::now();
    editor.startPlayback();
    spinFor(kPlaySeconds * 1000);
    // Read before the clock stops: pausing composes the exact frame at the playhead.
    figures.composed = session.composedFrameCount() - composedBefore;
    figures.dropped = session.droppedFrameCount() - droppedBefore;
    figures.latencyMs = session.composeLatency() * 1000;
    editor.pausePlayback();
    measuring = false;
    beat.stop();
    figures.picturesPerSecond = distinct / kPlaySeconds;
    if (getenv("QO_BENCH_TRACE")) {
        for (size_t i = 0; i < figures.lagMs.size(); ++i) {
            std::printf("%.0f ", figures.lagMs[i]);
        }
        std::printf("\n");
    }
    for (double t : seeks) {
        const auto start = Clock::now();
        awaitedArrived = false;
        awaited = session.request(t).id;
        while (!awaitedArrived) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        figures.seekToExact.push_back(msSince(start));
    }
    return figures;
}

// The two playing runs side by side.
void printSessionTable(const SessionFigures& session, const SessionFigures& gridOnly) {
    std::printf("session playing 24 Hz for %.0f s         %22s %22s\n", kPlaySeconds,
                "asking the playhead", "asking grid times");
    const auto row = [](const char* what, const char* format, double a, double b) {
        std::printf("  %-38s ", what);
        std::printf(format, a);
        std::printf(" ");
        std::printf(format, b);
        std::printf("\n");
    };
    const Stats lag = statsOf(session.lagMs);
    const Stats lagGrid = statsOf(gridOnly.lagMs);
    row("pictures shown per second", "%22.1f", session.picturesPerSecond,
        gridOnly.picturesPerSecond);
    row("pictures whose time went back", "%22.0f", session.backSteps, gridOnly.backSteps);
    row("lag behind the playhead, median ms", "%22.1f", lag.median, lagGrid.median);
    row("lag behind the playhead, worst ms", "%22.1f", lag.worst, lagGrid.worst);
    row("frames composed", "%22.0f", static_cast<double>(session.composed),
        static_cast<double>(gridOnly.composed));
    row("frames dropped before drawing", "%22.0f", static_cast<double>(session.dropped),
        static_cast<double>(gridOnly.dropped));
    row("compose time (session's estimate), ms", "%22.1f", session.latencyMs, gridOnly.latencyMs);
    row("longest main-thread gap, ms", "%22.1f", session.longestGapMs, gridOnly.longestGapMs);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    InterFont::registerFonts();
    if (argc > 1 && std::atoi(argv[1]) > 0) {
        kFps = std::atoi(argv[1]);
    }
    // A second argument `session` measures the preview session alone.
    const bool sessionOnly = argc > 2 && std::strcmp(argv[2], "session") == 0;
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("raw_video.mov"));
    const QString webcam = dir.filePath(QStringLiteral("webcam.mov"));
    std::printf("writing %.0f s of 1080p%d scrolling text with the recorder's settings...\n",
                kSeconds, kFps);
    MovieWriterOptions screen;
    screen.video = CaptureEngine::screenVideoSettings(1920, 1080, kFps);
    screen.realTime = true;
    writeMovie(movie, screen, static_cast<int>(kSeconds * kFps), scrollingText);
    writeMovie(webcam, WebcamCapture::movieSettings(), static_cast<int>(kSeconds * kFps),
               cameraPicture);

    RecordingProject project;
    project.id = QUuid::createUuid();
    project.duration = MediaTime::fromSeconds(kSeconds);
    project.sourceRect = Rect(0, 0, 1920, 1080);
    project.videoFileURL = QUrl::fromLocalFile(movie);
    project.webcamFileURL = QUrl::fromLocalFile(webcam);
    project.cursorDataFileURL = QUrl::fromLocalFile(dir.filePath(QStringLiteral("cursor.json")));
    CursorRecording cursor;
    cursor.screenSize = {1920, 1080};
    for (int i = 0; i < static_cast<int>(kSeconds * 60); ++i) {
        CursorFrame f;
        f.timestamp = i / 60.0;
        f.position = {960 + 400 * std::sin(i / 90.0), 540 + 200 * std::cos(i / 70.0)};
        if (i % 120 == 0) {
            f.isClicking = true;
            f.clickType = CursorFrame::ClickType::leftDown;
        }
        cursor.frames.append(f);
    }
    cursor.writeFile(project.cursorDataFileURL.toLocalFile());
    project.captionsFileURL = QUrl::fromLocalFile(dir.filePath(QStringLiteral("captions.json")));
    QJsonArray captions;
    captions.append(CaptionSegment{QUuid::createUuid(), 0, kSeconds,
                                   QStringLiteral("A caption line over the whole recording")}
                        .toJson());
    JsonFile::write(project.captionsFileURL->toLocalFile(),
                    QJsonDocument(captions).toJson(QJsonDocument::Compact));
    applyLook(EditorLookPreset::studio, project);
    project.subtitlesEnabled = true;
    project.webcamEnabled = true;

    // Sequential playback at 24 Hz from 2 s, as the playback clock asks, and random seeks.
    std::vector<double> sequentialTimes;
    for (int i = 0; i < 240; ++i) {
        sequentialTimes.push_back(2 + i / 24.0);
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<double> anywhere(0.5, kSeconds - 0.5);
    std::vector<double> seekTimes;
    for (int i = 0; i < 60; ++i) {
        seekTimes.push_back(anywhere(random));
    }

    std::vector<double> afterSeekTimes;
    for (int i = 0; i < 48; ++i) {
        afterSeekTimes.push_back(12.5 + i / 24.0);
    }

    const auto measure = [&](FrameSource::Threads threads, std::vector<double>& sequential,
                             std::vector<double>& seeks, std::vector<double>& afterSeek) {
        EditorServices services;
        services.openFrameReader = [threads](const QString& path, double) {
            return std::unique_ptr<VideoFrameReader>(new PreviewFrameReader(path, threads));
        };
        EditorVM editor(project, std::move(services), EditorMediaLoading::synchronous);
        (void)editor.getFrame(sequentialTimes.front() - 1.0 / 24);  // opens the readers
        for (double t : sequentialTimes) {
            const auto start = Clock::now();
            (void)editor.getFrame(t);
            sequential.push_back(msSince(start));
        }
        for (double t : seekTimes) {
            const auto start = Clock::now();
            (void)editor.getFrame(t);
            seeks.push_back(msSince(start));
        }
        // Playback started where a seek landed, mid-way between key frames.
        (void)editor.getFrame(afterSeekTimes.front() - 1.0 / 24);
        for (double t : afterSeekTimes) {
            const auto start = Clock::now();
            (void)editor.getFrame(t);
            afterSeek.push_back(msSince(start));
        }
        if (const char* png = getenv("QO_PREVIEW_PNG")) {
            editor.setPlayheadTime(12.3);
            editor.saveCurrentFrame(QUrl::fromLocalFile(QString::fromLocal8Bit(png)));
        }
    };
    if (sessionOnly) {
        printSessionTable(measureSession(project, seekTimes, Asking::playhead),
                          measureSession(project, seekTimes, Asking::gridOnly));
        return 0;
    }

    // The screen movie's reader alone, on the same seeks: the decoding part of a seek.
    const auto readerOnly = [&](FrameSource::Threads threads) {
        PreviewFrameReader reader(movie, threads);
        (void)reader.frameAt(0);
        std::vector<double> ms;
        for (double t : seekTimes) {
            const auto start = Clock::now();
            (void)reader.frameAt(t);
            ms.push_back(msSince(start));
        }
        std::printf("screen reader alone, %s: %lld frames decoded for %zu seeks\n",
                    threadsName(threads), static_cast<long long>(reader.decodedFrameCount()),
                    seekTimes.size());
        return ms;
    };
    const std::vector<double> readerAuto = readerOnly(FrameSource::Threads::automatic);
    const std::vector<double> readerSlices = readerOnly(FrameSource::Threads::slices);
    const std::vector<double> readerBoth = readerOnly(FrameSource::Threads::seekSlices);
    std::vector<double> sequentialAuto, seeksAuto, afterAuto, sequentialSlices, seeksSlices,
        afterSlices, sequentialBoth, seeksBoth, afterBoth;
    measure(FrameSource::Threads::automatic, sequentialAuto, seeksAuto, afterAuto);
    measure(FrameSource::Threads::slices, sequentialSlices, seeksSlices, afterSlices);
    measure(FrameSource::Threads::seekSlices, sequentialBoth, seeksBoth, afterBoth);

    const SessionFigures session = measureSession(project, seekTimes, Asking::playhead);
    const SessionFigures gridOnly = measureSession(project, seekTimes, Asking::gridOnly);

    const std::vector<double> refSequential = ffmpegTimes(
        movie, std::vector<double>(sequentialTimes.begin(), sequentialTimes.begin() + 24));
    const std::vector<double> refSeeks =
        ffmpegTimes(movie, std::vector<double>(seekTimes.begin(), seekTimes.begin() + 24));

    const auto print = [](const char* what, const std::vector<double>& ours,
                          const std::vector<double>& theirs) {
        const Stats a = statsOf(ours);
        const Stats b = statsOf(theirs);
        std::printf(
            "%-34s preview %3zu frames: median %7.2f ms  worst %7.2f ms | ffmpeg -ss "
            "%2zu runs: median %7.2f ms  worst %7.2f ms | ratio of medians %.3f\n",
            what, ours.size(), a.median, a.worst, theirs.size(), b.median, b.worst,
            b.median > 0 ? a.median / b.median : 0.0);
    };
    print("sequential 24 Hz, frame threads", sequentialAuto, refSequential);
    print("sequential 24 Hz, slice threads", sequentialSlices, refSequential);
    print("sequential 24 Hz, seek slices", sequentialBoth, refSequential);
    print("24 Hz after a seek, frame threads", afterAuto, refSequential);
    print("24 Hz after a seek, slice threads", afterSlices, refSequential);
    print("24 Hz after a seek, seek slices", afterBoth, refSequential);
    print("random seek, frame threads", seeksAuto, refSeeks);
    print("random seek, slice threads", seeksSlices, refSeeks);
    print("random seek, seek slices", seeksBoth, refSeeks);
    print("seek, screen reader alone, frame", readerAuto, refSeeks);
    print("seek, screen reader alone, slices", readerSlices, refSeeks);
    print("seek, screen reader alone, s.s.", readerBoth, refSeeks);
    print("session: exact frame after a seek", session.seekToExact, refSeeks);
    printSessionTable(session, gridOnly);
    return 0;
}
