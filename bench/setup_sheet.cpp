// Recording setup sheet benchmark on a private Xvfb and PulseAudio (the test session script):
// - microphone level updates per second while a tone plays;
// - delay from a tone starting to the meter passing 0.3, against a bare record stream of the
//   same source watching for the same loudness (the floor: player start-up and server buffers);
// - sheet opening to the display list and the display still shown, against listing and
//   grabbing directly;
// - the longest event-loop stall while the sheet opens and while the meter runs;
// - the start-up warm-up an application runs before its first sheet (UiWarmUp), turn by turn;
//   `--cold` leaves it out, so the first sheet loads fonts and icons itself.
// Medians of several runs.

#include "BenchEventLoop.h"
#include "platform/audio/AudioCaptureStream.h"
#include "platform/audio/AudioLevel.h"
#include "platform/audio/MicrophoneLevelMonitor.h"
#include "platform/capture/DisplayCatalog.h"
#include "platform/capture/DisplayStill.h"
#include "platform/imaging/InterFont.h"
#include "recording/RecordingVM.h"
#include "recording/SystemRecordingServices.h"
#include "ui/common/UiWarmUp.h"
#include "ui/home/DisplaySnapshotView.h"
#include "ui/home/SetupPreviewColumn.h"
#include "ui/home/SourcePickerModel.h"
#include "ui/home/SourcePickerSheet.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using namespace quillorbit;
using namespace quillorbit::bench;

namespace {

QProcess* play(const QString& file) {
    auto* player = new QProcess;
    player->start(QStringLiteral("paplay"), {QStringLiteral("--device=qo_mic_sink"),
                                             QStringLiteral("--latency-msec=20"), file});
    return player;
}

void finish(QProcess* player) {
    player->kill();
    player->waitForFinished();
    delete player;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InterFont::registerFonts();
    QTemporaryDir dir;
    const QString session = dir.filePath(QStringLiteral("session"));
    if (!bench::startPrivateSession(session)) {
        std::printf("the private session did not start\n");
        return 1;
    }
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    QProcess::execute(QStringLiteral("ffmpeg"),
                      {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                       QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("sine=frequency=440:duration=3"), QStringLiteral("-ac"),
                       QStringLiteral("1"), tone});
    constexpr int kRuns = 7;
    StallWatch stalls;
    TurnMeter turns;
    const bool cold = argc > 1 && QByteArray(argv[1]) == "--cold";

    // What the application loads at start, before any sheet: one turn per step.
    if (!cold) {
        QElapsedTimer clock;
        clock.start();
        turns.start();
        UiWarmUp warmUp(SourcePickerSheet::symbolNames());
        warmUp.start();
        spinUntil([&] { return warmUp.isFinished(); }, 10000);
        std::printf(
            "start-up warm-up: %.1f ms until done, longest main-thread turn %.2f ms of "
            "processor time\n",
            static_cast<double>(clock.nsecsElapsed()) / 1e6, turns.longestMs());
    }

    // The event loop alone, for comparison: how long the machine keeps it from running.
    {
        stalls.start();
        turns.start();
        spinFor(2000);
        std::printf(
            "idle event loop: longest gap between 1 ms ticks %.1f ms (the machine's own "
            "share), longest main-thread turn %.2f ms of processor time\n",
            stalls.stopMs(), turns.longestMs());
    }

    // Level updates per second and meter stalls.
    {
        MicrophoneLevelMonitor monitor;
        std::atomic<int> updates = 0;
        QObject::connect(&monitor, &MicrophoneLevelMonitor::levelChanged, [&] { ++updates; });
        monitor.start(QStringLiteral("default"));
        spinFor(300);
        QProcess* player = play(tone);
        spinFor(500);
        updates = 0;
        stalls.start();
        turns.start();
        spinFor(2000);
        const double stall = stalls.stopMs();
        const double turn = turns.longestMs();
        const int counted = updates;
        finish(player);
        monitor.stop();
        std::printf(
            "level updates: %.1f per s (one per 20 ms window would be 50); while "
            "metering: longest tick gap %.1f ms, longest main-thread turn %.2f ms of "
            "processor time\n",
            counted / 2.0, stall, turn);
    }

    // Tone start to meter over 0.3, against a bare stream seeing the same loudness.
    {
        std::vector<double> ours;
        std::vector<double> bare;
        for (int run = 0; run < kRuns; ++run) {
            MicrophoneLevelMonitor monitor;
            monitor.start(QStringLiteral("default"));
            std::atomic<qint64> bareNs = -1;
            QElapsedTimer clock;
            AudioCaptureConfig config;
            config.channelCount = 1;
            auto stream = AudioCaptureStream::start(config, [&](const AudioChunk& chunk) {
                if (bareNs < 0 && clock.isValid() && AudioLevel::level(chunk.interleaved) > 0.3f) {
                    bareNs = clock.nsecsElapsed();
                }
            });
            spinFor(400);
            qint64 oursNs = -1;
            const auto connection =
                QObject::connect(&monitor, &MicrophoneLevelMonitor::levelChanged, [&](float l) {
                    if (oursNs < 0 && l > 0.3f) {
                        oursNs = clock.nsecsElapsed();
                    }
                });
            clock.start();
            QProcess* player = play(tone);
            spinUntil([&] { return oursNs >= 0 && bareNs >= 0; }, 3000);
            QObject::disconnect(connection);
            finish(player);
            stream->stop();
            if (oursNs >= 0 && bareNs >= 0) {
                ours.push_back(static_cast<double>(oursNs) / 1e6);
                bare.push_back(static_cast<double>(bareNs) / 1e6);
            }
            monitor.stop();
            spinFor(200);
        }
        const double o = median(ours);
        const double b = median(bare);
        std::printf(
            "tone start to meter over 0.3: %.1f ms (median of %zu) | bare record stream "
            "%.1f ms | meter's own share %.1f ms, ratio %.2f\n",
            o, ours.size(), b, o - b, b > 0 ? o / b : 0.0);
    }

    // Sheet opening to the display list and the still.
    {
        std::vector<double> ours;
        std::vector<double> direct;
        std::vector<double> stallMs;
        std::vector<double> turnMs;
        RecordingVM vm(makeSystemRecordingServices(), true);
        std::vector<double> devices;
        std::vector<double> building;
        std::vector<double> showing;
        for (int run = 0; run < kRuns; ++run) {
            {
                QElapsedTimer t;
                t.start();
                const QFuture<void> listed = vm.refreshMediaDevices();
                devices.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
                // The lists come back from the background; the sheet opens after that.
                spinUntil([&] { return listed.isFinished(); }, 10000);
            }
            QElapsedTimer clock;
            clock.start();
            const QList<DisplayInfo> displays = DisplayCatalog::displays();
            const QImage still = DisplayStill::grab(displays.first().frame);
            direct.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);

            vm.setDisplays({});
            vm.setSelectedDisplay(std::nullopt);
            spinFor(50);
            stalls.start();
            turns.start();
            clock.start();
            // Built and shown in one turn of the event loop, as a click on "New Recording" would.
            std::unique_ptr<SourcePickerModel> model;
            std::unique_ptr<SourcePickerSheet> sheet;
            bool shown = false;
            QTimer::singleShot(0, [&] {
                QElapsedTimer part;
                part.start();
                model = std::make_unique<SourcePickerModel>(vm, SourcePickerServices::system());
                sheet = std::make_unique<SourcePickerSheet>(*model);
                building.push_back(static_cast<double>(part.nsecsElapsed()) / 1e6);
                QObject::connect(sheet->previewColumn()->snapshot(),
                                 &DisplaySnapshotView::snapshotLoaded,
                                 [&](bool hasImage) { shown = hasImage; });
                part.start();
                sheet->show();
                showing.push_back(static_cast<double>(part.nsecsElapsed()) / 1e6);
            });
            spinUntil([&] { return shown && !vm.displays().isEmpty(); }, 5000);
            ours.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            spinFor(300);  // the remaining probes come back
            stallMs.push_back(stalls.stopMs());
            turnMs.push_back(turns.longestMs());
            std::printf("  run %d: longest turn %.2f ms, building %.2f ms\n", run, turnMs.back(),
                        building.back());
            sheet->hide();
            sheet.reset();
            model.reset();
        }
        const double o = median(ours);
        const double d = median(direct);
        std::printf(
            "sheet open to display list and still shown: %.1f ms (median of %d) | "
            "listing and grabbing directly %.1f ms | ratio %.2f; longest tick gap while "
            "opening %.1f ms (median), %.1f ms (worst)\n",
            o, kRuns, d, d > 0 ? o / d : 0.0, median(stallMs),
            *std::max_element(stallMs.begin(), stallMs.end()));
        std::printf(
            "on the main thread: building the sheet %.1f ms, showing it %.1f ms, the "
            "controller's device list refresh (listing in the background) %.1f ms (medians); "
            "longest main-thread "
            "turn while opening %.2f ms of processor time (median), %.2f ms (worst)\n",
            median(building), median(showing), median(devices), median(turnMs),
            *std::max_element(turnMs.begin(), turnMs.end()));
    }

    bench::stopPrivateSession(session);
    return 0;
}
