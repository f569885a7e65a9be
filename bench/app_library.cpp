// Home screen start-up over a library of 50 generated recordings (offscreen):
// - process start to the cards shown, and to the picture of every card in view;
// - the longest stall of the main thread's event loop meanwhile (a 1 ms timer's longest gap)
//   and the most processor time one turn of the loop took;
// against the ffmpeg tools doing the same reading: ffprobe of every movie's duration and
// ffmpeg decoding the first picture of the cards in view, one after another.
// Medians of 7 starts.
// Then, on the tests' private X and sound session: Stop after a 60 s recording to the editor's
// first preview frame (the movie finalised, the project saved and opened, its first frame
// composed), against ffprobe and ffmpeg reading the same movie's duration and first picture.
// Medians of 3 recordings.

#include "BenchEventLoop.h"
#include "app/EditorWindowEditor.h"
#include "model/ProjectLibrary.h"
#include "platform/desktop/SettingsUserDefaults.h"
#include "platform/imaging/InterFont.h"
#include "recording/RecordingVM.h"
#include "recording/SystemRecordingServices.h"
#include "ui/commands/KeyboardShortcutManager.h"
#include "ui/common/CommandBus.h"
#include "ui/common/SettingsStore.h"
#include "ui/editorwindow/EditorWindow.h"
#include "ui/editorwindow/PreviewArea.h"
#include "ui/editorwindow/VideoPreviewView.h"
#include "ui/home/DeferredEditorHost.h"
#include "ui/home/HomeDashboard.h"
#include "ui/home/HomeServices.h"
#include "ui/home/HomeView.h"
#include "ui/home/RecordingCard.h"
#include "ui/home/SourcePickerServices.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace quillorbit;
using quillorbit::bench::median;

namespace {

constexpr int kRecordings = 50;
// An odd count gives a true middle run: median() sorts and takes v[7 / 2], that is v[3], the
// fourth of seven.
constexpr int kStarts = 7;

// Processor time of the calling thread alone, so a difference of two readings means something only
// when both are taken on the same thread.
qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // -1 waits without a limit; the default of waitForFinished() gives up after 30 s, which a slow
    // encode could exceed.
    p.waitForFinished(-1);
    if (p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     p.readAllStandardError().constData());
        // Ends the whole benchmark, so a tool that failed early never enters a median as a fast
        // run.
        std::exit(1);
    }
}

// The application's objects around one home screen, as the program makes them; with the
// editor window or without an editor.
struct Shell {
    explicit Shell(bool withEditor)
        : defaults(settingsDir.filePath("settings.ini")),
          settings(defaults),
          shortcuts(settings, bus),
          vm(makeSystemRecordingServices(), false),
          home(std::make_unique<HomeView>(
              vm, bus, shortcuts,
              HomeServices::system(withEditor
                                       ? EditorWindowEditor::factory(settings, bus, shortcuts)
                                       : EditorFactory()))) {}
    // The order of the members matters: they are made from top to bottom, and each takes
    // references to ones above it (the settings file needs its folder, the shortcuts need settings
    // and bus). `home` comes last, so it is destroyed first, while the objects it refers to still
    // exist.
    QTemporaryDir settingsDir;
    SettingsUserDefaults defaults;
    SettingsStore settings;
    CommandBus bus;
    KeyboardShortcutManager shortcuts;
    RecordingVM vm;
    std::unique_ptr<HomeView> home;
};

// One start of the home screen; prints "cards <ms>", then "pictures <ms> <stall ms> <turn ms>"
// with times from the start of main().
int child(int argc, char** argv, const QElapsedTimer& sinceMain) {
    QApplication app(argc, argv);
    InterFont::registerFonts();
    // -1 marks "no reading yet". The first tick and the first wait only set a starting point, so
    // the time before them is not taken for a gap or a turn.
    qint64 longestGap = 0, lastTick = -1, longestTurn = 0, lastTurn = -1;
    QTimer ticker;
    ticker.setInterval(1);
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = sinceMain.nsecsElapsed();
        // Ticks at 100, 101 and 113 ms leave a longest gap of 12 ms. This is wall-clock time, so
        // it grows both when the loop is held by work and when other programs take the processor.
        if (lastTick >= 0 && now - lastTick > longestGap) {
            longestGap = now - lastTick;
            if (qEnvironmentVariableIsSet("QO_BENCH_TRACE")) {
                std::fprintf(stderr, "stall of %.1f ms ending %.1f ms after start\n",
                             longestGap / 1e6, now / 1e6);
            }
        }
        lastTick = now;
    });
    // Unlike the ticker, this counts processor time between two moments the loop is about to wait,
    // so a turn slowed only by other programs does not look longer. The ticker and the check below
    // wake the loop about every millisecond, and their own small cost is part of the turns.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     [&] {
                         const qint64 now = threadCpuNs();
                         if (lastTurn >= 0)
                             longestTurn = std::max(longestTurn, now - lastTurn);
                         lastTurn = now;
                     });
    ticker.start();

    Shell shell(false);
    HomeView& home = *shell.home;
    home.resize(1180, 760);

    bool cardsShown = false;
    // True once the cards exist and each one in view has its picture. Cards scrolled out of view
    // have an empty visible region and are passed over, so with 50 cards and 8 in view only those
    // 8 are waited for.
    auto picturesDone = [&] {
        if (!cardsShown)
            return false;
        const QList<RecordingCard*> cards = home.dashboard()->cards();
        for (RecordingCard* card : cards) {
            if (!card->visibleRegion().isEmpty() && card->thumbnail().isNull())
                return false;
        }
        return true;
    };
    // Connected before show() and before the loop runs, so a load that either of them sets off
    // cannot finish unnoticed.
    QObject::connect(&home, &HomeView::libraryLoaded, [&] {
        cardsShown = true;
        std::printf("cards %.1f %d\n", sinceMain.nsecsElapsed() / 1e6,
                    int(home.dashboard()->cards().size()));
        // stdout is a pipe here and would be buffered until exit. The parent takes its time when
        // the line arrives, so the line has to leave at once.
        std::fflush(stdout);
    });
    // Polls each millisecond, so the moment the last picture is in place is found to within about
    // that, plus whatever holds the loop.
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (picturesDone()) {
            int inView = 0;
            for (RecordingCard* card : home.dashboard()->cards()) {
                inView += card->visibleRegion().isEmpty() ? 0 : 1;
            }
            // The parent reads these fields by position: in "pictures 900.0 12.5 20.1 8" it takes
            // 12.5 as the stall, 20.1 as the turn and 8 as the cards in view. A change of order
            // must be made in both places.
            std::printf("pictures %.1f %.1f %.1f %d\n", sinceMain.nsecsElapsed() / 1e6,
                        longestGap / 1e6, longestTurn / 1e6, inView);
            std::fflush(stdout);
            QApplication::quit();
        }
    });
    check.start();
    // Keeps a start whose pictures never come from running forever; the exit code 2 makes the
    // parent give up with "start failed".
    QTimer::singleShot(30000, [] { QApplication::exit(2); });
    home.show();
    return QApplication::exec();
}

// One recording of `seconds` on the session, then Stop; prints "editor <ms> <movie path>" with
// the time from Stop to the editor's first preview frame.
int stopToEditor(int argc, char** argv, int seconds) {
    QApplication app(argc, argv);
    InterFont::registerFonts();
    Shell shell(true);
    RecordingVM& vm = shell.vm;
    vm.setGeneratesSubtitles(false);
    HomeView& home = *shell.home;
    home.resize(1600, 1000);
    home.show();
    const QList<DisplayInfo> displays = SourcePickerServices::system().listDisplays();
    if (displays.isEmpty()) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    vm.setSelectedDisplay(displays.first());
    const QFuture<void> started = vm.startRecording();
    // The future is polled from a running event loop instead of being waited on, so the main
    // thread goes on handling events while the recording starts.
    bench::spinUntil([&] { return started.isFinished(); }, 30000);
    // Asks the recorder itself, which covers both a start that ran out of its 30 s and one that
    // finished without recording.
    if (!vm.isRecording()) {
        std::fprintf(stderr, "the recording did not start\n");
        return 1;
    }
    // The condition never holds, so the time limit alone ends the wait: 60 seconds give 60000 ms,
    // with the event loop running throughout.
    bench::spinUntil([] { return false; }, seconds * 1000);
    QElapsedTimer sinceStop;
    // Started before stopRecording() is called, so work the call does before it returns is counted
    // too.
    sinceStop.start();
    const QFuture<void> stopped = vm.stopRecording();
    // Nothing here opens the editor; it is expected to appear as a result of the stop. Until then
    // the editor, its window or its preview may be null, so each is tested before the next is
    // asked for, and only a preview that has shown a frame ends the wait.
    auto firstFrame = [&] {
        HostedEditor* editor = home.editorHost()->editor();
        auto* window = editor ? qobject_cast<EditorWindow*>(editor->widget()) : nullptr;
        return window && window->previewArea()->preview() &&
               window->previewArea()->preview()->framesShown() > 0;
    };
    // The condition is tried about once a millisecond, which is the finest step the result can
    // show.
    if (!bench::spinUntil(firstFrame, 60000)) {
        std::fprintf(stderr, "no editor frame\n");
        return 1;
    }
    // The parent looks for a line starting with "editor " and takes the time and the movie's path
    // from the second and third fields.
    std::printf("editor %.1f %s\n", sinceStop.nsecsElapsed() / 1e6,
                qPrintable(vm.finishedProject()->videoFileURL.toLocalFile()));
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Runs before anything else in main(), so the child's times include making the application
    // object and loading the fonts.
    QElapsedTimer sinceMain;
    sinceMain.start();
    // The program starts itself again in these two roles. They branch off before the application
    // object below, since each role makes its own and a process can hold only one.
    if (argc > 1 && QByteArray(argv[1]) == "--child") {
        return child(argc, argv, sinceMain);
    }
    if (argc > 2 && QByteArray(argv[1]) == "--stop-to-editor") {
        return stopToEditor(argc, argv, QByteArray(argv[2]).toInt());
    }
    QGuiApplication app(argc, argv);
    InterFont::registerFonts();
    QTemporaryDir data;
    // Set before ProjectLibrary is asked for a path. The children are given the same value, so
    // paths derived from it agree between the process that writes the library and those that open
    // it.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    const QString folder = ProjectLibrary::recordingsFolder();
    std::printf("Generating %d recordings (1920x1080, 3 s, H.264 + AAC)...\n", kRecordings);
    // Encoded once and then copied for each recording, which saves 49 encodes while every project
    // still has a movie file of its own.
    const QString source = data.filePath("source.mov");
    run("ffmpeg", {"-loglevel",
                   "error",
                   "-y",
                   "-f",
                   "lavfi",
                   "-i",
                   "testsrc2=s=1920x1080:r=30:d=3",
                   "-f",
                   "lavfi",
                   "-i",
                   "sine=f=440:d=3",
                   "-c:v",
                   "libx264",
                   "-preset",
                   "ultrafast",
                   "-pix_fmt",
                   "yuv420p",
                   "-c:a",
                   "aac",
                   source});
    QStringList movies;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < kRecordings; ++i) {
        RecordingProject p;
        p.id = QUuid::createUuid();
        p.title = QStringLiteral("Recording %1").arg(i + 1);
        // Each recording is a minute older than the one before, so "Recording 1" is the newest,
        // "Recording 50" is 49 minutes older, and no two share a time that would leave their order
        // by date open.
        p.createdAt = now.addSecs(-60 * i);
        p.modifiedAt = p.createdAt;
        const QString media = ProjectLibrary::createMediaFolder(p.id);
        const QString movie = media + "/raw_video.mov";
        QFile::copy(source, movie);
        movies << movie;
        p.videoFileURL = QUrl::fromLocalFile(movie);
        p.cursorDataFileURL = QUrl::fromLocalFile(media + "/cursor_data.json");
        // Must agree with the d=3 of the generated movie.
        p.duration = MediaTime::fromSeconds(3);
        p.systemAudioEnabled = true;
        p.writeFile(ProjectLibrary::documentPath(p.id));
    }

    std::vector<double> cards, pictures, stalls, turns;
    int inView = 0;
    for (int i = 0; i < kStarts; ++i) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", data.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        // Passes the child's stderr through to the terminal, stall traces included, and leaves
        // stdout to the result lines.
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer wall;
        // Started before the process is, so the times include launching the program and loading
        // its libraries, which the child's own clock cannot see.
        wall.start();
        double cardsAt = -1;
        p.start(argv[0], {"--child"});
        QByteArray pending;
        while (p.state() != QProcess::NotRunning || p.bytesAvailable() > 0) {
            // Returns as soon as output arrives; the 50 ms only bound how long it takes to notice
            // that the child has ended.
            p.waitForReadyRead(50);
            pending += p.readAllStandardOutput();
            qsizetype nl;
            // One read may bring several lines or part of one. From "cards 412.3 50\npict" the
            // first line is handled and "pict" stays in `pending` until its rest arrives.
            while ((nl = pending.indexOf('\n')) >= 0) {
                const QList<QByteArray> f = pending.left(nl).split(' ');
                pending.remove(0, nl + 1);
                if (f[0] == "cards") {
                    cardsAt = wall.nsecsElapsed() / 1e6;
                    cards.push_back(cardsAt);
                } else if (f[0] == "pictures" && f.size() >= 5) {
                    pictures.push_back(wall.nsecsElapsed() / 1e6);
                    // The stall and the turn can only be measured inside the child, so these are
                    // taken from its line, while the two start-up times come from the parent's
                    // clock.
                    stalls.push_back(f[2].toDouble());
                    turns.push_back(f[3].toDouble());
                    inView = f[4].toInt();
                }
            }
            if (p.state() == QProcess::NotRunning && p.bytesAvailable() == 0)
                break;
        }
        p.waitForFinished(-1);
        if (p.exitCode() != 0) {
            std::fprintf(stderr, "start %d failed\n", i);
            return 1;
        }
    }

    // The reference: the ffmpeg tools reading the same durations and first pictures.
    std::vector<double> probeAll, firstPictures;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        for (const QString& movie : movies) {
            run("ffprobe",
                {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", movie});
        }
        probeAll.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        // Decodes as many movies as the last start had cards in view, beginning with the newest
        // recordings.
        for (int m = 0; m < inView; ++m) {
            run("ffmpeg", {"-loglevel", "error", "-y", "-i", movies[m], "-frames:v", "1", "-s",
                           "520x292", data.filePath("thumb.png")});
        }
        // Each time includes launching a tool per movie, as the probing above does, so the
        // reference is the cost of the whole commands and not of the decoding alone.
        firstPictures.push_back(t.nsecsElapsed() / 1e6);
    }

    std::printf("Library of %d recordings, %d cards in view, medians of %d starts:\n", kRecordings,
                inView, kStarts);
    std::printf("  process start to cards shown          %8.1f ms   (target <= 1000)\n",
                median(cards));
    std::printf("  process start to every picture in view %8.1f ms   (target <= 2000)\n",
                median(pictures));
    std::printf("  longest event-loop stall meanwhile     %8.1f ms   (target <= 16)\n",
                median(stalls));
    std::printf("  longest main-thread turn (processor)   %8.1f ms\n", median(turns));
    std::printf("Reference (ffmpeg tools, one after another, medians of 3):\n");
    // A ratio below 1 means the home screen was faster: cards after 500 ms against 2000 ms of
    // ffprobe print 0.25.
    std::printf("  ffprobe durations of %d movies          %8.1f ms   (ratio cards/ffprobe %.2f)\n",
                kRecordings, median(probeAll), median(cards) / median(probeAll));
    std::printf(
        "  ffmpeg first pictures of %d movies      %8.1f ms   (ratio pictures/ffmpeg %.2f)\n",
        inView, median(firstPictures), median(pictures) / median(firstPictures));
    std::fflush(stdout);

    // An unset or non-numeric variable reads as 0, so those, zero and negative values all fall
    // back to 60 s.
    const int seconds = qEnvironmentVariableIntValue("QO_BENCH_RECORD_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("QO_BENCH_RECORD_SECONDS")
                            : 60;
    const QString session = data.filePath("session");
    // Puts the session's variables into this process's environment, so it has to come before the
    // environment is copied for the recordings below.
    if (!bench::startPrivateSession(session)) {
        std::printf("the private session did not start\n");
        return 1;
    }
    std::vector<double> toEditor, probeAndPicture;
    for (int i = 0; i < 3; ++i) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", data.path());
        // The application's own windows stay offscreen; the session's display is there to be
        // recorded.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(argv[0], {"--stop-to-editor", QString::number(seconds)});
        // Output is read only after the child has ended, unlike in the starts above: the child
        // measures this time itself, so when its line arrives does not matter.
        p.waitForFinished(-1);
        // The result line, among the application's own diagnostic lines.
        QList<QByteArray> f;
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            if (line.startsWith("editor ")) {
                f = line.trimmed().split(' ');
            }
        }
        // Without a result line `f` is empty, and the size test stops the condition before f[0] is
        // read.
        if (p.exitCode() != 0 || f.size() < 3 || f[0] != "editor") {
            std::printf("recording %d failed\n", i);
            // The session's servers run outside this process, so they are stopped before leaving
            // early.
            bench::stopPrivateSession(session);
            return 1;
        }
        // Counted from Stop, so neither the launch of the child nor the recorded seconds are in
        // it.
        toEditor.push_back(f[1].toDouble());
        const QString movie = QString::fromUtf8(f[2]);
        // One clock runs over both tools, so the reference is their sum, taken on the very movie
        // the editor has just opened.
        QElapsedTimer t;
        t.start();
        run("ffprobe",
            {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", movie});
        run("ffmpeg", {"-loglevel", "error", "-y", "-i", movie, "-frames:v", "1", "-s", "1280x720",
                       data.filePath("first.png")});
        probeAndPicture.push_back(t.nsecsElapsed() / 1e6);
    }
    bench::stopPrivateSession(session);
    std::printf("Stop after a %d s recording, medians of 3:\n", seconds);
    std::printf("  Stop to the editor's first frame       %8.1f ms   (target <= 1500)\n",
                median(toEditor));
    // Here a ratio above 1 means the application took longer than the tools: 1200 ms against 400
    // ms print 3.00.
    std::printf("  ffprobe + ffmpeg first picture          %8.1f ms   (ratio %.2f)\n",
                median(probeAndPicture), median(toEditor) / median(probeAndPicture));
    return 0;
}
