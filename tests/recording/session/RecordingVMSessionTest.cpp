// One whole recording through the controller on the private X server and sound server: system
// audio, a microphone that hears speech, clicks and keys, a pause, the saved project and its
// captions.
#include "model/ProjectLibrary.h"
#include "platform/capture/DisplayCatalog.h"
#include "recording/RecordingVM.h"
#include "recording/SystemRecordingServices.h"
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

    const QList<DisplayInfo> displays = DisplayCatalog::displays();
    ASSERT_FALSE(displays.isEmpty());

    RecordingVM vm(makeSystemRecordingServices(), true);
    vm.setSelectedDisplay(displays.first());
    vm.setCapturesMic(true);
    vm.setCapturesSystemAudio(true);

    const QFuture<void> started = vm.startRecording();
    ASSERT_TRUE(spinUntil([&] { return started.isFinished(); }, 30000));
    ASSERT_EQ(failureText(started), QString());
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
    const QList<DisplayInfo> displays = DisplayCatalog::displays();
    ASSERT_FALSE(displays.isEmpty());

    RecordingVM vm(makeSystemRecordingServices(), true);
    vm.setSelectedDisplay(displays.first());
    vm.setCapturesMic(true);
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

    const QFuture<void> started = vm.startRecording();
    ASSERT_TRUE(spinUntil([&] { return started.isFinished(); }, 30000));
    ASSERT_EQ(failureText(started), QString());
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
