// A recording that never stops, for the tests of interrupted recordings: a real-time movie of
// generated frames and a tone (the system audio) in the media folder of the identifier given as
// the only argument, with the settings the recording started with (speaker notes, Desktop icons
// hidden), the cursor tracker and the keyboard monitor fed by stand-in sources and saving
// checkpoints every 0.2 s, and the Desktop items hidden. Prints "recording" once two seconds of
// movie and the first checkpoints are on disk, then records until it is killed. The recordings
// folder and the Desktop come from XDG_DATA_HOME and HOME.
#include "model/ProjectLibrary.h"
#include "model/RecordingStartSettings.h"
#include "platform/media/MovieWriter.h"
#include "recording/CursorTracker.h"
#include "recording/DesktopIconHider.h"
#include "recording/InputFakes.h"
#include "recording/KeyboardMonitor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QUuid>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

using namespace quillorbit;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: interrupted_recorder <ID>\n");
        return 2;
    }
    const QUuid id = QUuid::fromString(QString::fromLatin1(argv[1]));
    const QDir folder(ProjectLibrary::createMediaFolder(id));
    RecordingStartSettings settings;
    settings.sourceRect = Rect(0, 0, 320, 240);
    settings.displayID = 7;
    settings.speakerNotes = QStringLiteral("Intro, then the demo");
    settings.hideDesktopIcons = true;
    settings.writeFile(folder.path());

    MovieWriterOptions options;
    options.realTime = true;
    options.video = VideoTrackOptions{};
    options.video->width = 320;
    options.video->height = 240;
    options.video->frameRate = 10;
    options.video->keyFrameInterval = 5;
    options.video->threads = 1;
    options.audio = AudioTrackOptions{};
    const auto movie =
        MovieWriter::create(folder.filePath(QStringLiteral("raw_video.mov")), options);

    DesktopIconHider icons;
    icons.hideIcons();

    testing::FakeInputEventSource* pointerSource = nullptr;
    CursorTracker::Services cursorServices;
    cursorServices.eventSource = [&pointerSource] {
        auto source = std::make_unique<testing::FakeInputEventSource>();
        pointerSource = source.get();
        return source;
    };
    cursorServices.clock = CursorTracker::x11Services().clock;
    cursorServices.samplingInterval = 0;
    cursorServices.checkpointInterval = 0.2;
    CursorTracker cursor(cursorServices);

    testing::FakeInputEventSource* keySource = nullptr;
    KeyboardMonitor::Services keyServices;
    keyServices.eventSource = [&keySource] {
        auto source = std::make_unique<testing::FakeInputEventSource>();
        keySource = source.get();
        return source;
    };
    keyServices.clock = cursorServices.clock;
    keyServices.inputMonitoringDeclared = [] { return true; };
    keyServices.checkpointInterval = 0.2;
    KeyboardMonitor keys(keyServices);

    const QString cursorPath = folder.filePath(QStringLiteral("cursor_data.json"));
    const QString keysPath = folder.filePath(QStringLiteral("key_events.json"));
    cursor.start(cursorPath, Rect(0, 0, 320, 240), Rect(0, 0, 320, 240));
    keys.start(keysPath);

    QImage frame(320, 240, QImage::Format_ARGB32_Premultiplied);
    // 0.1 s of a stereo 440 Hz tone for each frame.
    std::vector<float> sound(2 * 4800);
    bool announced = false;
    for (qint64 i = 0;; ++i) {
        frame.fill(QColor::fromHsv(int(i * 7 % 360), 200, 200));
        (void)movie->appendVideoFrame(frame, MediaTime{i, 10});
        for (std::size_t n = 0; n < sound.size(); ++n) {
            sound[n] =
                0.3f * float(std::sin(2 * M_PI * 440 * double(i * 4800 + qint64(n / 2)) / 48000));
        }
        (void)movie->appendAudioSamples(sound, MediaTime{i * 4800, 48000});
        pointerSource->pointer(InputPointerEvent::Kind::moved, QPointF(i % 300, 20 + i % 200));
        keySource->key(static_cast<quint16>(i % 2 == 0 ? 0 : 11), i % 2 == 0 ? "a" : "b");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!announced && i >= 20 && QFileInfo::exists(cursorPath) && QFileInfo::exists(keysPath)) {
            std::printf("recording\n");
            std::fflush(stdout);
            announced = true;
        }
    }
}
