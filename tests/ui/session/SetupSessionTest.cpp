// The setup sheet's live previews and a whole start on the private X server and sound server:
// the level of the test microphone, a display still, and Start from the sheet recording a
// movie that ffprobe reads.
#include "platform/audio/MicrophoneLevelMonitor.h"
#include "platform/capture/DisplayCatalog.h"
#include "recording/RecordingVM.h"
#include "recording/SystemRecordingServices.h"
#include "ui/home/SourcePickerModel.h"
#include "ui/home/SourcePickerSheet.h"
#include "ui/home/SystemAccessProbe.h"

#include "../UiTestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

// ffmpeg's sine source has an amplitude of 1/8, so volume=4 brings the tone to about 0.5 of full
// scale, above the 0.3 that the meter test asks for. EXPECT is used because gtest's ASSERT macros
// can't be used in a function that returns a value.
QString makeTone(const QTemporaryDir& dir) {
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    EXPECT_EQ(
        QProcess::execute(QStringLiteral("ffmpeg"),
                          {QStringLiteral("-loglevel"), QStringLiteral("error"),
                           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("sine=frequency=440:duration=4,volume=4"),
                           QStringLiteral("-ac"), QStringLiteral("1"), tone}),
        0);
    return tone;
}

// The highest level published over `ms` milliseconds.
float peakLevelDuring(MicrophoneLevelMonitor& monitor, int ms) {
    // Stays 0 when no level is published during the wait.
    float peak = 0;
    const auto connection = QObject::connect(&monitor, &MicrophoneLevelMonitor::levelChanged,
                                             [&](float level) { peak = std::max(peak, level); });
    spinFor(ms);
    // The lambda refers to the local peak, so the connection must end before this function
    // returns; a later level would otherwise write to a dead variable.
    QObject::disconnect(connection);
    return peak;
}

TEST(SetupSession, ToneIntoTheMicrophoneMovesTheMeterAndSilenceKeepsItLow) {
    QTemporaryDir dir;
    const QString tone = makeTone(dir);
    MicrophoneLevelMonitor monitor;
    monitor.start(QStringLiteral("default"));  // the session's default source is qo_mic

    // Silence: the microphone's sink plays nothing.
    EXPECT_LT(peakLevelDuring(monitor, 600), 0.02f);

    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=qo_mic_sink"),
                                            QStringLiteral("--latency-msec=20"), tone});
    // This only says that the process has started, not that sound is flowing. The 1500 ms window
    // leaves time for that, and the four-second tone is still playing when it ends.
    ASSERT_TRUE(player.waitForStarted());
    const float peak = peakLevelDuring(monitor, 1500);
    // Up to 2.5 s of the tone are left, so the player is stopped rather than waited out.
    player.kill();
    player.waitForFinished();
    EXPECT_GT(peak, 0.3f);

    monitor.stop();
    // No event loop turn lies between stop and this check, so stop itself has to reset the level.
    EXPECT_EQ(monitor.level(), 0.0f);
}

TEST(SetupSession, ProbesAnswerFromTheServersThemselves) {
    // One probe object serves both halves of the test, so its answers must follow the environment
    // at each call and not be kept from the first.
    SystemAccessProbe probe;
    EXPECT_TRUE(probe.screenRecording());
    EXPECT_EQ(probe.microphone(), AccessStatus::authorized);
    EXPECT_TRUE(probe.inputMonitoring());  // Xvfb offers XInput 2.2
    EXPECT_EQ(probe.accessibility(), probe.inputMonitoring());

    // Servers that do not answer: no screen, the microphone's state unknown.
    const QByteArray display = qgetenv("DISPLAY");
    // Both addresses are saved because the environment belongs to the whole process, and later
    // tests in it need the real servers.
    const QByteArray pulse = qgetenv("PULSE_SERVER");
    qputenv("DISPLAY", ":987");
    qputenv("PULSE_SERVER", "unix:/nonexistent/pulse.sock");
    // These are EXPECT and not ASSERT checks, so a failure still goes on to the lines that restore
    // the environment.
    EXPECT_FALSE(probe.screenRecording());
    EXPECT_FALSE(probe.inputMonitoring());
    EXPECT_EQ(probe.microphone(), AccessStatus::unknown);
    qputenv("DISPLAY", display);
    qputenv("PULSE_SERVER", pulse);
}

TEST(SetupSession, TheStillHasTheScreensSize) {
    const QList<DisplayInfo> displays = DisplayCatalog::displays();
    ASSERT_FALSE(displays.isEmpty());
    const SourcePickerServices services = SourcePickerServices::system();
    const QImage still = services.grabStill(displays.first());
    // This ties the still to the catalog's frame; the fixed size below catches the case where both
    // are wrong in the same way.
    EXPECT_EQ(still.size(), displays.first().frame.size());
    EXPECT_EQ(still.size(), QSize(1920, 1080));  // the test session's screen
}

TEST(SetupSession, StartFromTheSheetClosesItAndRecordsAPlayableMovie) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    // Set before the services are created, so that data paths taken from XDG_DATA_HOME lie in the
    // temporary folder.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());

    RecordingVM vm(makeSystemRecordingServices(), true);
    vm.setGeneratesSubtitles(false);
    SourcePickerModel model(vm, SourcePickerServices::system());
    SourcePickerSheet sheet(model);
    // QDialog::Rejected is 0 and Accepted is 1, so -1 can stand for a sheet that has not finished
    // yet.
    int result = -1;
    QObject::connect(&sheet, &QDialog::finished, [&](int r) { result = r; });
    sheet.show();
    ASSERT_TRUE(spinUntil([&] { return model.hasPermission(); }, 10000))
        << model.startError().value_or(QString()).toStdString();
    // click() does nothing on a disabled button, so without this check the failure would only show
    // as a 20-second timeout below.
    ASSERT_TRUE(sheet.startButton()->isEnabled());

    sheet.startButton()->click();
    ASSERT_TRUE(spinUntil([&] { return result != -1; }, 20000));
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(sheet.isVisible());
    ASSERT_TRUE(vm.isRecording());

    // Two seconds of recording against a lower bound of 1.0 on the movie's duration leaves room
    // for slow starting and stopping.
    spinFor(2000);
    QFuture<void> stopped = vm.stopRecording();
    // Spinning keeps the event loop turning while the recording is finished; waiting on the future
    // directly would block this thread.
    ASSERT_TRUE(spinUntil([&] { return stopped.isFinished(); }, 30000));
    ASSERT_TRUE(vm.finishedProject());
    const QString movie = vm.finishedProject()->videoFileURL.toLocalFile();

    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("format=duration:stream=codec_type,width,height"),
                 QStringLiteral("-of"), QStringLiteral("json"), movie});
    // A blocking wait will do here, since ffprobe only reads a file and needs no answer from this
    // process.
    ASSERT_TRUE(probe.waitForFinished(30000));
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    const QJsonObject facts = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    // ffprobe writes the duration as a JSON string, such as "2.04", so it is converted from text,
    // while width and height are JSON numbers.
    EXPECT_GT(facts[QStringLiteral("format")][QStringLiteral("duration")].toString().toDouble(),
              1.0);
    // The size checks run only for a video stream; without this flag a movie holding just audio
    // would pass.
    bool video = false;
    for (const auto stream : facts[QStringLiteral("streams")].toArray()) {
        if (stream[QStringLiteral("codec_type")].toString() == QLatin1String("video")) {
            video = true;
            EXPECT_EQ(stream[QStringLiteral("width")].toInt(), 1920);
            EXPECT_EQ(stream[QStringLiteral("height")].toInt(), 1080);
        }
    }
    EXPECT_TRUE(video);
}

}  // namespace
