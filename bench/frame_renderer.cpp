// Composes frames with the `studio` look (gradient, rounded frame with shadow, cursor, caption,
// key badge, webcam bubble) over a zoom that moves in and out, at 1280×720, 1920×1080 and
// 3840×2160. Prints milliseconds per frame (mean, median, worst) over all frames and over the
// frames of a zoom transition (motion blur on), as wall time and as the process's CPU time. Run it
// pinned to one core (taskset -c 0 bench_frame_renderer) to read the single-core cost; name sizes
// as arguments
// ("1920x1080") to run only those.
#include "model/EditorLookPreset.h"
#include "model/KeyPressEvent.h"
#include "model/StylePreset.h"
#include "platform/imaging/InterFont.h"
#include "processing/render/VideoRenderer.h"
#include "processing/zoom/ZoomTransformer.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

using namespace quillorbit;

namespace {

QImage screenPicture(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(236, 239, 243));
    QPainter p(&image);
    p.fillRect(0, 0, w, h / 36, QColor(40, 44, 52));
    for (int i = 0; i < 6; ++i) {
        const QRect window(w / 20 + i * w / 9, h / 10 + i * h / 14, w / 2, h / 2);
        p.fillRect(window, QColor::fromHsv(i * 50, 40, 250));
        p.fillRect(window.x(), window.y(), window.width(), h / 40,
                   QColor::fromHsv(i * 50, 120, 200));
        p.setPen(Qt::black);
        for (int line = 0; line < 12; ++line) {
            p.drawText(window.x() + 20, window.y() + 60 + line * h / 50,
                       QStringLiteral("Window %1, line %2 of some text").arg(i).arg(line));
        }
    }
    return image;
}

QImage cameraPicture() {
    QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient g(0, 0, 1280, 720);
    g.setColorAt(0, QColor(80, 60, 50));
    g.setColorAt(1, QColor(40, 60, 90));
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(225, 185, 160));
    p.drawEllipse(QPointF(640, 330), 170, 210);
    return image;
}

// CPU time of the whole process (every thread), milliseconds: on a busy machine it shows the
// work a frame costs apart from the time spent waiting for a core.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Stats {
    double mean = 0;
    double median = 0;
    double worst = 0;
};

Stats statsOf(std::vector<double> ms) {
    Stats s;
    if (ms.empty()) {
        return s;
    }
    std::sort(ms.begin(), ms.end());
    for (double v : ms) {
        s.mean += v;
    }
    s.mean /= static_cast<double>(ms.size());
    s.median = ms[ms.size() / 2];
    s.worst = ms.back();
    return s;
}

void run(int w, int h) {
    StylePreset style = StylePreset::defaults();
    applyLook(EditorLookPreset::studio, style);
    const QImage screen = screenPicture(w, h);
    const QImage camera = cameraPicture();

    // Zoom in over 0.6 s, hold, zoom out over 0.6 s; twice in four seconds.
    QList<ZoomSegment> zooms;
    for (int i = 0; i < 2; ++i) {
        ZoomSegment z;
        z.startTime = 0.2 + 2.0 * i;
        z.endTime = z.startTime + 1.6;
        z.zoomRect = {w * (0.2 + 0.3 * i), h * 0.3, w * 0.4, h * 0.4};
        z.focusPadding = 0.08;
        z.zoomInDuration = 0.6;
        z.zoomOutDuration = 0.6;
        z.easingFunction = EasingType::easeInOut;
        z.source = ZoomSource::manual;
        zooms.append(z);
    }
    const Size size{static_cast<double>(w), static_cast<double>(h)};
    const QList<FrameTransform> transforms =
        ZoomTransformer().generateTransforms(zooms, size, size, 4, 60, Orientation::landscape);

    VideoRenderer renderer;
    QImage target(w, h, QImage::Format_ARGB32_Premultiplied);
    KeyPressEvent key;
    key.displayString = QStringLiteral("\u2318S");
    std::vector<double> all;
    std::vector<double> moving;
    std::vector<double> allCpu;
    std::vector<double> movingCpu;
    constexpr int kWarmUp = 8;
    for (int frame = 0; frame < kWarmUp + 120; ++frame) {
        const double t = (frame % 120) / 30.0;
        const FrameTransform now = FrameTransform::at(transforms, t);
        const FrameTransform before = FrameTransform::at(transforms, t - 1.0 / 60);
        VideoRenderer::FrameInputs in;
        in.sourceFrame = screen;
        in.timestamp = t;
        in.zoomTransform = now.transform;
        in.zoomScale = now.scale;
        in.cursorPosition = Point{w * (0.3 + 0.2 * std::sin(t)), h * (0.5 + 0.2 * std::cos(t))};
        in.cursorVisible = true;
        in.cursorScale = style.cursorScale;
        const double sinceClick = std::fmod(t, 1.0);
        if (sinceClick < 0.66) {
            in.clickAnimationProgress = sinceClick / 0.66;
        }
        in.webcamFrame = camera;
        in.activeShortcuts = {key};
        in.subtitleText = QStringLiteral("A caption line that the speaker says over the demo");
        if (now.isTransitioning) {
            in.motionBlurVelocity = {now.transform.tx - before.transform.tx,
                                     now.transform.ty - before.transform.ty};
        }
        in.cameraLayoutMode = CameraLayoutMode::defaultOverlay;
        in.sourceIsOpaque = true;  // like a decoded video frame
        const double cpuStart = processCpuMs();
        const auto start = std::chrono::steady_clock::now();
        renderer.renderFrame(in, style, target);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        const double cpuMs = processCpuMs() - cpuStart;
        if (frame >= kWarmUp) {
            all.push_back(ms);
            allCpu.push_back(cpuMs);
            if (now.isTransitioning) {
                moving.push_back(ms);
                movingCpu.push_back(cpuMs);
            }
        }
    }
    const Stats a = statsOf(all);
    const Stats m = statsOf(moving);
    const Stats ac = statsOf(allCpu);
    const Stats mc = statsOf(movingCpu);
    std::printf(
        "%4d x %4d  all %3zu frames: mean %6.2f ms  median %6.2f ms  worst %6.2f ms"
        "  (backgrounds built %d, with shadow %d)\n",
        w, h, all.size(), a.mean, a.median, a.worst, renderer.background().buildCount(),
        renderer.backdropBuildCount());
    std::printf(
        "             transition %3zu frames: mean %6.2f ms  median %6.2f ms  worst %6.2f ms\n",
        moving.size(), m.mean, m.median, m.worst);
    std::printf(
        "             CPU time, all: mean %6.2f ms  median %6.2f ms  worst %6.2f ms;"
        "  transition: mean %6.2f ms  median %6.2f ms  worst %6.2f ms\n",
        ac.mean, ac.median, ac.worst, mc.mean, mc.median, mc.worst);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    InterFont::registerFonts();
    // Sizes as WIDTHxHEIGHT arguments, e.g. "1920x1080"; all three when none is given.
    bool ran = false;
    for (int i = 1; i < argc; ++i) {
        int w = 0;
        int h = 0;
        if (std::sscanf(argv[i], "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
            run(w, h);
            ran = true;
        }
    }
    if (!ran) {
        run(1280, 720);
        run(1920, 1080);
        run(3840, 2160);
    }
    return 0;
}
