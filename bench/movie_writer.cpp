// Encodes 600 generated 1920x1080 BGRA frames at 30 fps through MovieWriter (export
// configuration: H.264 High, preset "fast", no B-frames, a key frame every 30 frames, 12 Mbit/s,
// BT.709, one encoder thread per core) and, in the same run, the same frames with the ffmpeg
// tool and the same encoder settings. Prints both wall times and their ratio.
//
// The frames are 60 distinct screen-like pictures (a moving window over a gradient with
// blocks), each used 10 times; the tool reads them from a raw file in the page cache, looped.
#include "BenchTools.h"
#include "platform/media/MovieWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace quillorbit;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFps = 30;
constexpr int kFrames = 600;
constexpr int kDistinct = 60;
constexpr int kBitRate = 12'000'000;

std::vector<QImage> makeFrames() {
    std::vector<QImage> frames;
    for (int k = 0; k < kDistinct; ++k) {
        QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        QLinearGradient g(0, 0, kWidth, kHeight);
        g.setColorAt(0, QColor(30, 40, 70));
        g.setColorAt(1, QColor(200, 120, 60));
        p.fillRect(image.rect(), g);
        for (int row = 0; row < 40; ++row) {
            for (int col = 0; col < 12; ++col) {
                const int w = 40 + (row * 37 + col * 53) % 90;
                p.fillRect(60 + col * 150, 20 + row * 26, w, 14,
                           QColor::fromHsv((row * 20 + col * 7) % 360, 60, 230));
            }
        }
        // A window that moves every frame, with a shifted copy of a stripe pattern.
        const QRect window(200 + k * 12, 150 + k * 5, 900, 600);
        p.fillRect(window, QColor(245, 245, 245));
        for (int i = 0; i < 40; ++i) {
            p.fillRect(window.x() + 20, window.y() + 20 + i * 14, 600 + ((i * 31 + k * 9) % 250), 8,
                       QColor(20, 20, 20));
        }
        p.end();
        frames.push_back(image);
    }
    return frames;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const std::vector<QImage> frames = makeFrames();
    const int threads = static_cast<int>(std::thread::hardware_concurrency());

    // The tool's input: the distinct frames as one raw BGRA file.
    const QString raw = dir.filePath("frames.bgra");
    {
        QFile f(raw);
        if (!f.open(QIODevice::WriteOnly)) {
            std::printf("cannot write %s\n", qPrintable(raw));
            return 1;
        }
        for (const QImage& image : frames) {
            f.write(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
        }
    }

    MovieWriterOptions options;
    options.container = MovieContainer::QuickTime;
    VideoTrackOptions v;
    v.width = kWidth;
    v.height = kHeight;
    v.frameRate = kFps;
    v.keyFrameInterval = kFps;
    v.averageBitRate = kBitRate;
    v.threads = threads;
    options.video = v;

    const auto ours = std::chrono::steady_clock::now();
    {
        auto writer = MovieWriter::create(dir.filePath("ours.mov"), options);
        for (int k = 0; k < kFrames; ++k) {
            writer->appendVideoFrame(frames[static_cast<size_t>(k % kDistinct)],
                                     MediaTime{k, kFps});
        }
        writer->finish();
    }
    const double oursSeconds = seconds(ours);

    const QStringList args =
        QStringList{"-hide_banner", "-loglevel",
                    "error",        "-y",
                    "-stream_loop", "9",
                    "-f",           "rawvideo",
                    "-pix_fmt",     "bgra",
                    "-s",           QStringLiteral("%1x%2").arg(kWidth).arg(kHeight),
                    "-framerate",   QString::number(kFps),
                    "-i",           raw,
                    "-vf",          "scale=out_color_matrix=bt709:out_range=tv:flags=bicubic"} +
        bench::x264ExportOptions(kFps, kBitRate) +
        QStringList{"-threads", QString::number(threads), dir.filePath("tool.mov")};
    const auto tool = std::chrono::steady_clock::now();
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", args);
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) {
        std::printf("ffmpeg failed: %s\n", ffmpeg.readAllStandardError().constData());
        return 1;
    }
    const double toolSeconds = seconds(tool);

    // Both outputs, as ffprobe sees them, to show the settings match.
    for (const char* name : {"ours.mov", "tool.mov"}) {
        QProcess probe;
        probe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                "stream=codec_name,profile,has_b_frames,width,height,bit_rate,"
                                "nb_frames,color_space",
                                "-of", "compact=p=0", dir.filePath(name)});
        probe.waitForFinished(-1);
        std::printf("%s: %s", name, probe.readAllStandardOutput().constData());
    }
    std::printf("frames: %d of %dx%d at %d fps, %d threads\n", kFrames, kWidth, kHeight, kFps,
                threads);
    std::printf("MovieWriter: %.2f s (%.1f fps)\n", oursSeconds, kFrames / oursSeconds);
    std::printf("ffmpeg tool: %.2f s (%.1f fps)\n", toolSeconds, kFrames / toolSeconds);
    std::printf("ratio MovieWriter / ffmpeg: %.3f\n", oursSeconds / toolSeconds);
    return 0;
}
