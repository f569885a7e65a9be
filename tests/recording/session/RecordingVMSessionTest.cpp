// One whole recording through the controller on the private X server and sound server: system
// audio, a microphone that hears speech, clicks and keys, a pause, the saved project and its
// captions.
#include "model/ProjectLibrary.h"
#include "platform/MediaTestSupport.h"
#include "platform/capture/DisplayCatalog.h"
#include "recording/RecordingVM.h"
#include "recording/SystemRecordingServices.h"
#include "support/AudioAnalysis.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace quillorbit;

namespace {

using quillorbit::testing::spinUntil;

void spinFor(int ms) {
    spinUntil([] { return false; }, ms);
}

// Runs a program to its end; its standard output, or a failure naming it.
QByteArray run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0)
        << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// The duration in seconds ffprobe reads from a file's container.
double probedDuration(const QString& path) {
    return run(QStringLiteral("ffprobe"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                path})
        .trimmed()
        .toDouble();
}

template <class T>
QString failureText(QFuture<T> future) {
    try {
        future.waitForFinished();
    } catch (const Error& e) {
        return e.userMessage();
    }
    return {};
}

// A controller of the system's recorders that records the session's display and microphone.
std::unique_ptr<RecordingVM> recorderOfTheSession() {
    auto vm = std::make_unique<RecordingVM>(makeSystemRecordingServices(), true);
    const QList<DisplayInfo> displays = DisplayCatalog::displays();
    EXPECT_FALSE(displays.isEmpty());
    if (!displays.isEmpty()) {
        vm->setSelectedDisplay(displays.first());
    }
    vm->setCapturesMic(true);
    return vm;
}

// Starts the recording and waits for the start; what it failed with, empty when it started.
QString startAndWait(RecordingVM& vm) {
    const QFuture<void> started = vm.startRecording();
    if (!spinUntil([&] { return started.isFinished(); }, 30000)) {
        return QStringLiteral("the start did not finish");
    }
    return failureText(started);
}

TEST(RecordingVMSession, RecordsPausesStopsAndCaptions) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    qputenv("XDG_DATA_HOME", data.path().toUtf8());

    const QString speech = data.filePath(QStringLiteral("speech.wav"));
    run(QStringLiteral("espeak-ng"),
        {QStringLiteral("-w"), speech,
         QStringLiteral("hello world, this is a short recording test of the microphone")});
    const QString tone = data.filePath(QStringLiteral("tone.wav"));
    run(QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:duration=8"), tone});

    const std::unique_ptr<RecordingVM> recorder = recorderOfTheSession();
    RecordingVM& vm = *recorder;
    vm.setCapturesSystemAudio(true);

    ASSERT_EQ(startAndWait(vm), QString());
    ASSERT_TRUE(vm.isRecording());
    EXPECT_TRUE(vm.capturesMic()) << vm.lastErrorMessage().value_or(QString()).toStdString();

    QProcess toneProcess;
    toneProcess.start(QStringLiteral("paplay"), {QStringLiteral("--device=qo_sink"), tone});
    QProcess speechProcess;
    speechProcess.start(QStringLiteral("paplay"), {QStringLiteral("--device=qo_mic_sink"), speech});
    spinFor(800);
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("400"),
         QStringLiteral("click"), QStringLiteral("1")});
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+c"),
                                    QStringLiteral("Return"), QStringLiteral("a")});
    spinFor(700);

    vm.togglePause();
    EXPECT_TRUE(vm.isPaused());
    spinFor(1000);
    vm.togglePause();
    EXPECT_FALSE(vm.isPaused());
    speechProcess.waitForFinished(20000);
    spinFor(1500);

    const QFuture<void> stopped = vm.stopRecording();
    ASSERT_TRUE(spinUntil([&] { return stopped.isFinished(); }, 60000));
    ASSERT_EQ(failureText(stopped), QString());
    toneProcess.kill();
    toneProcess.waitForFinished();
    ASSERT_TRUE(vm.finishedProject().has_value());
    const RecordingProject project = *vm.finishedProject();

    // The saved project is listed, and its media folder holds every track.
    const QList<RecordingProject> listed = ProjectLibrary::loadRecordingProjects(false);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().id, project.id);
    const QDir media(ProjectLibrary::mediaFolderPath(project.id));
    for (const char* name :
         {"raw_video.mov", "mic_audio.m4a", "cursor_data.json", "key_events.json"}) {
        EXPECT_TRUE(media.exists(QString::fromLatin1(name))) << name;
    }
    EXPECT_EQ(project.videoFileURL.toLocalFile(), media.filePath(QStringLiteral("raw_video.mov")));
    EXPECT_TRUE(project.keyEventsFileURL.has_value());
    EXPECT_TRUE(project.micAudioFileURL.has_value());
    EXPECT_EQ(project.systemAudioEnabled, true);
    EXPECT_GT(project.duration.seconds(), 2.0);

    const QByteArray streams =
        run(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
             QStringLiteral("stream=codec_type,codec_name"), QStringLiteral("-of"),
             QStringLiteral("csv=p=0"), project.videoFileURL.toLocalFile()});
    EXPECT_TRUE(streams.contains("h264,video")) << streams.toStdString();
    EXPECT_TRUE(streams.contains("aac,audio")) << streams.toStdString();

    // Captions arrive afterwards and the saved document points at them.
    ASSERT_TRUE(
        spinUntil([&] { return vm.finishedProject()->captionsFileURL.has_value(); }, 120000))
        << "no captions were made";
    const RecordingProject saved =
        RecordingProject::readFile(ProjectLibrary::documentPath(project.id));
    ASSERT_TRUE(saved.captionsFileURL.has_value());
    EXPECT_EQ(saved.captionsFileURL->toLocalFile(),
              media.filePath(QStringLiteral("captions.json")));
    EXPECT_EQ(saved.subtitlesEnabled, true);
    for (const char* name : {"captions.json", "captions.srt", "captions.vtt"}) {
        EXPECT_TRUE(media.exists(QString::fromLatin1(name))) << name;
    }
}

// Paused on the first turn of the event loop after the recording is announced, before the
// side tracks have started: every track holds the pause, so neither the movie nor the
// microphone file holds the paused time and a key typed during the pause is not recorded.
TEST(RecordingVMSession, APauseRightAfterTheStartHoldsForEveryTrack) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    const std::unique_ptr<RecordingVM> recorder = recorderOfTheSession();
    RecordingVM& vm = *recorder;
    vm.setGeneratesSubtitles(false);
    QElapsedTimer pausedFor;
    QObject::connect(&vm, &RecordingVM::isRecordingChanged, &vm, [&] {
        if (vm.isRecording()) {
            QTimer::singleShot(0, &vm, [&] {
                vm.togglePause();
                pausedFor.start();
            });
        }
    });

    ASSERT_EQ(startAndWait(vm), QString());
    ASSERT_TRUE(vm.isPaused());
    ASSERT_TRUE(vm.capturesMic()) << vm.lastErrorMessage().value_or(QString()).toStdString();
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("x")});
    spinUntil([&] { return pausedFor.elapsed() >= 3000; }, 10000);
    vm.togglePause();
    ASSERT_FALSE(vm.isPaused());
    QElapsedTimer resumedFor;
    resumedFor.start();
    spinFor(1500);

    const double resumed = static_cast<double>(resumedFor.elapsed()) / 1000;
    const QFuture<void> stopped = vm.stopRecording();
    ASSERT_TRUE(spinUntil([&] { return stopped.isFinished(); }, 60000));
    ASSERT_EQ(failureText(stopped), QString());
    ASSERT_TRUE(vm.finishedProject().has_value());
    const RecordingProject project = *vm.finishedProject();
    ASSERT_TRUE(project.micAudioFileURL.has_value());
    const double movie = probedDuration(project.videoFileURL.toLocalFile());
    const double microphone = probedDuration(project.micAudioFileURL->toLocalFile());
    EXPECT_GT(movie, 1.0);
    // The microphone, started paused, holds what it recorded from the resume to the stop; the
    // movie holds that too, and besides the frames it took before the pause reached it (more on
    // a busy machine, where the event loop comes to the pause later). Neither holds the three
    // seconds of the pause. The bounds leave room for sound and frames handled late.
    EXPECT_NEAR(microphone, resumed, 0.25);
    EXPECT_GT(movie, resumed - 0.25);
    EXPECT_LT(movie, resumed + 1.0);
    EXPECT_FALSE(project.keyEventsFileURL.has_value()) << "a key of the pause was recorded";
}

}  // namespace

namespace {

// Writes `seconds` of clicks at 48 kHz, mono, 16-bit: 10 ms bursts of 1 kHz at uneven gaps, so
// that the envelope of any second of it matches one place only.
void writeClickTrack(const QString& path, double seconds) {
    constexpr int kRate = 48000;
    std::vector<qint16> samples(static_cast<size_t>(seconds * kRate));
    std::mt19937 random(4242);
    size_t at = kRate / 10;
    while (at + kRate / 100 < samples.size()) {
        for (size_t i = 0; i < kRate / 100; ++i) {
            samples[at + i] = static_cast<qint16>(
                12000 * std::sin(2 * M_PI * 1000 * static_cast<double>(i) / kRate));
        }
        at += static_cast<size_t>(std::uniform_int_distribution<int>(40, 180)(random)) * 48;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const auto u32 = [&](quint32 v) { file.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](quint16 v) { file.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<quint32>(samples.size() * 2);
    file.write("RIFF");
    u32(36 + bytes);
    file.write("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    file.write("data");
    u32(bytes);
    file.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

// The envelope of a mono signal at 48 kHz, one value a millisecond.
std::vector<double> envelopeByMillisecond(const std::vector<float>& mono) {
    std::vector<double> envelope(mono.size() / 48);
    for (size_t i = 0; i < envelope.size(); ++i) {
        double sum = 0;
        for (size_t j = 0; j < 48; ++j) {
            sum += std::abs(mono[i * 48 + j]);
        }
        envelope[i] = sum / 48;
    }
    return envelope;
}

// How many milliseconds later `b` holds what `a` holds in its milliseconds [from, from + length):
// the lag within ±maxLag that best matches their envelopes.
int lagOfEnvelopes(const std::vector<double>& a, const std::vector<double>& b, int from, int length,
                   int maxLag) {
    double best = -1;
    int bestLag = 0;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double sum = 0;
        for (int i = from; i < from + length; ++i) {
            const int j = i + lag;
            if (i >= 0 && j >= 0 && static_cast<size_t>(i) < a.size() &&
                static_cast<size_t>(j) < b.size()) {
                sum += a[static_cast<size_t>(i)] * b[static_cast<size_t>(j)];
            }
        }
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    return bestLag;
}

}  // namespace

// Every track is cut at the same instants: the same clicks play into the speakers and the
// microphone, and after twenty pauses at random moments the microphone's file holds them as far
// from the movie's sound as it did before the first, within a frame's time.
TEST(RecordingVMSession, TwentyPausesKeepTheMicrophoneInStepWithTheMovie) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    const QString clicks = data.filePath(QStringLiteral("clicks.wav"));
    writeClickTrack(clicks, 30);

    const std::unique_ptr<RecordingVM> recorder = recorderOfTheSession();
    RecordingVM& vm = *recorder;
    vm.setCapturesSystemAudio(true);
    vm.setGeneratesSubtitles(false);

    QProcess speakers;
    speakers.start(QStringLiteral("paplay"), {QStringLiteral("--device=qo_sink"), clicks});
    QProcess microphone;
    microphone.start(QStringLiteral("paplay"), {QStringLiteral("--device=qo_mic_sink"), clicks});
    ASSERT_EQ(startAndWait(vm), QString());
    ASSERT_TRUE(vm.capturesMic()) << vm.lastErrorMessage().value_or(QString()).toStdString();

    std::mt19937 random(2718);
    const auto between = [&](int fromMs, int toMs) {
        return std::uniform_int_distribution<int>(fromMs, toMs)(random);
    };
    spinFor(2000);
    for (int pause = 0; pause < 20; ++pause) {
        vm.togglePause();
        ASSERT_TRUE(vm.isPaused());
        spinFor(between(80, 300));
        vm.togglePause();
        spinFor(between(150, 400));
    }
    spinFor(2000);
    const QFuture<void> stopped = vm.stopRecording();
    ASSERT_TRUE(spinUntil([&] { return stopped.isFinished(); }, 60000));
    ASSERT_EQ(failureText(stopped), QString());
    speakers.kill();
    microphone.kill();
    speakers.waitForFinished();
    microphone.waitForFinished();
    ASSERT_TRUE(vm.finishedProject().has_value());
    const RecordingProject project = *vm.finishedProject();
    ASSERT_TRUE(project.micAudioFileURL.has_value());

    const std::vector<double> movie = envelopeByMillisecond(
        quillorbit::testing::decodeMonoAudio(project.videoFileURL.toLocalFile(), 48000));
    const std::vector<double> mic = envelopeByMillisecond(
        quillorbit::testing::decodeMonoAudio(project.micAudioFileURL->toLocalFile(), 48000));
    ASSERT_GT(movie.size(), 6000U);
    ASSERT_GT(mic.size(), 6000U);
    const int before = lagOfEnvelopes(movie, mic, 500, 1200, 600);
    const int after = lagOfEnvelopes(movie, mic, static_cast<int>(movie.size()) - 1800, 1200, 600);
    EXPECT_LE(std::abs(after - before), 17) << "before the pauses the microphone was " << before
                                            << " ms off the movie, after them " << after << " ms";
}
