// Typing into the inspector of a busy project: 100 keystrokes each into the speaker notes, a
// text overlay's text and the watermark text of a project with 200 overlays, 50 chapters and 30
// title cards, with a preview connected that redraws (one frame at the playhead through the
// editor's preview session) once per event-loop turn after the render revision changed, as a
// preview view does. Per key, on the main thread: the key's handling plus the turn that follows
// (the panel's refresh and the preview's redraw), as median and worst; and the preview renders
// per key. The same keys typed into the same panel over an empty project are the reference.
// Also: building both lists of cards with every card filled, and one full refresh.
#include "CancelledFilePanel.h"
#include "editor/EditorVM.h"
#include "model/EditorLookPreset.h"
#include "platform/base/MediaTime.h"
#include "platform/imaging/InterFont.h"
#include "platform/media/MovieWriter.h"
#include "recording/CaptureEngine.h"
#include "ui/inspector/EditorInspectorView.h"
#include "ui/inspector/rows/InspectorGrowingText.h"
#include "ui/inspector/rows/InspectorSectionCard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace quillorbit;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr double kSeconds = 120;

// The preview's redraw: at most one frame per turn of the event loop, whatever the number of
// revision changes in it.
class PreviewStandIn : public QObject {
  public:
    explicit PreviewStandIn(EditorVM& editor) : editor_(editor) {
        connect(&editor, &EditorVM::renderRevisionChanged, this, [this] {
            if (!pending_) {
                pending_ = true;
                QTimer::singleShot(0, this, [this] { render(); });
            }
        });
    }
    int renders = 0;
    double renderMs = 0;

    // The frame an editor window shows as it opens, before anyone types.
    void showFirstFrame() { (void)editor_.previewSession().request(editor_.playheadTime()); }

  private:
    void render() {
        pending_ = false;
        const auto start = Clock::now();
        (void)editor_.previewSession().request(editor_.playheadTime());
        renderMs += msSince(start);
        ++renders;
    }
    EditorVM& editor_;
    bool pending_ = false;
};

void writeMovie(const QString& path) {
    MovieWriterOptions options;
    options.video = CaptureEngine::screenVideoSettings(1920, 1080, 30);
    options.realTime = true;
    auto writer = MovieWriter::create(path, options);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 60; ++i) {
        image.fill(QColor(240, 240, 236));
        QPainter p(&image);
        p.fillRect(100 + i * 10, 200, 600, 300, QColor(40, 90, 160));
        p.end();
        while (!writer->isReadyForVideo()) {
            QThread::msleep(2);
        }
        (void)writer->appendVideoFrame(image, MediaTime::fromSeconds(i / 30.0));
    }
    writer->finish();
}

RecordingProject project(const QString& movie, bool busy) {
    RecordingProject p;
    p.id = QUuid::createUuid();
    p.title = QStringLiteral("Bench");
    // Two seconds of movie, a long timeline: the preview holds the last frame.
    p.duration = MediaTime::fromSeconds(kSeconds);
    p.sourceRect = Rect(0, 0, 1920, 1080);
    p.videoFileURL = QUrl::fromLocalFile(movie);
    applyLook(EditorLookPreset::studio, p);
    p.style.watermarkEnabled = true;
    p.style.watermarkText = QStringLiteral("Brand");
    p.speakerNotes = QString();
    QList<OverlayElement> overlays;
    // The text overlay typed into comes first, so its row is at the top.
    overlays.append({QUuid::createUuid(), OverlayType::text, 1, 4, Rect(0.28, 0.74, 0.44, 0.12),
                     QStringLiteral("Callout"), 0.75f});
    if (busy) {
        for (int i = 1; i < 200; ++i) {
            const double t = i * kSeconds / 200;
            overlays.append({QUuid::createUuid(), static_cast<OverlayType>(i % 4), t, t + 2,
                             Rect(0.1 + (i % 5) * 0.1, 0.2, 0.3, 0.2),
                             i % 4 == 3 ? QStringLiteral("Note %1").arg(i) : QString(), 0.6f});
        }
        QList<ChapterMarker> chapters;
        for (int i = 0; i < 50; ++i) {
            chapters.append(
                {QUuid::createUuid(), i * kSeconds / 50, QStringLiteral("Part %1").arg(i)});
        }
        p.chapterMarkers = chapters;
        QList<TitleCardSegment> cards;
        for (int i = 0; i < 30; ++i) {
            const double t = i * kSeconds / 30;
            cards.append({QUuid::createUuid(), t, t + 2, TitleCardKind::section,
                          TitleCardStyle::clean, QStringLiteral("Section %1").arg(i),
                          QStringLiteral("Subtitle"), CodableColor{0.2, 0.5, 0.9, 1}, 0.6f});
        }
        p.titleCardSegments = cards;
    }
    p.overlayElements = overlays;
    return p;
}

struct Figures {
    double median = 0;
    double worst = 0;
    // The same without the preview's own render.
    double panelMedian = 0;
    double panelWorst = 0;
    double rendersPerKey = 0;
    double renderMsPerKey = 0;
    int maxRendersPerTurn = 0;
};

// Types 100 printable keys into `target` with the focus in it, one turn of the event loop
// after each key (the turn in which the panel refreshes and the preview redraws).
Figures typeKeys(QWidget* target, PreviewStandIn& preview) {
    target->setFocus();
    QApplication::processEvents();
    std::vector<double> ms;
    std::vector<double> panelMs;
    const int rendersBefore = preview.renders;
    const double renderMsBefore = preview.renderMs;
    int maxPerTurn = 0;
    for (int i = 0; i < 100; ++i) {
        const QChar c = QLatin1Char(static_cast<char>('a' + i % 26));
        const int before = preview.renders;
        const double renderBefore = preview.renderMs;
        const auto start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + i % 26, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
        QApplication::processEvents();
        ms.push_back(msSince(start));
        panelMs.push_back(ms.back() - (preview.renderMs - renderBefore));
        maxPerTurn = std::max(maxPerTurn, preview.renders - before);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(panelMs.begin(), panelMs.end());
    Figures f;
    f.median = ms[ms.size() / 2];
    f.worst = ms.back();
    f.panelMedian = panelMs[panelMs.size() / 2];
    f.panelWorst = panelMs.back();
    f.rendersPerKey = (preview.renders - rendersBefore) / 100.0;
    f.renderMsPerKey = (preview.renderMs - renderMsBefore) / 100.0;
    f.maxRendersPerTurn = maxPerTurn;
    return f;
}

template <class W>
W* findField(EditorInspectorView& view, const QString& card, const std::function<bool(W*)>& match) {
    for (W* w : view.card(card)->findChildren<W*>()) {
        if (match(w)) {
            return w;
        }
    }
    return nullptr;
}

void run(const QString& movie, bool busy) {
    EditorVM editor(project(movie, busy), {}, EditorMediaLoading::synchronous);
    editor.setPlayheadTime(1);
    CancelledFilePanel panels;
    QWidget window;
    window.resize(EditorInspectorView::kWidth, 1000);
    auto start = Clock::now();
    auto* view = new EditorInspectorView(editor, panels, &window);
    view->resize(EditorInspectorView::kWidth, 1000);
    view->setMode(InspectorMode::advanced);
    window.show();
    QApplication::processEvents();
    const double buildMs = msSince(start);
    start = Clock::now();
    editor.markProjectModified();
    QApplication::processEvents();
    const double refreshMs = msSince(start);
    PreviewStandIn preview(editor);
    preview.showFirstFrame();
    QApplication::processEvents();

    auto* notes = findField<InspectorGrowingText>(
        *view, QStringLiteral("Chapters & Notes"),
        [](InspectorGrowingText* t) { return t->minimumHeight() >= 82; });
    auto* overlayText = findField<InspectorGrowingText>(
        *view, QStringLiteral("Visual Marks"),
        [](InspectorGrowingText* t) { return t->toPlainText() == QLatin1String("Callout"); });
    auto* watermark =
        findField<QLineEdit>(*view, QStringLiteral("Title Cards & Brand"),
                             [](QLineEdit* e) { return e->text() == QLatin1String("Brand"); });
    if (!notes || !overlayText || !watermark) {
        std::printf("a field was not found\n");
        return;
    }
    std::printf(
        "\n%s project: advanced panel built and shown in %.1f ms, one full refresh %.1f ms\n",
        busy ? "busy (200 overlays, 50 chapters, 30 title cards)" : "empty reference", buildMs,
        refreshMs);
    const std::pair<const char*, QWidget*> targets[] = {
        {"speaker notes", notes}, {"overlay text", overlayText}, {"watermark text", watermark}};
    for (const auto& [name, target] : targets) {
        const Figures f = typeKeys(target, preview);
        std::printf(
            "  %-15s ms per key: median %6.2f  worst %6.2f (without the preview's render: "
            "median %5.2f  worst %6.2f) | preview renders per key %.2f (at most %d per turn, "
            "%.2f ms per key)\n",
            name, f.median, f.worst, f.panelMedian, f.panelWorst, f.rendersPerKey,
            f.maxRendersPerTurn, f.renderMsPerKey);
    }
    std::printf("  stored: notes %lld chars, watermark \"%s...\"\n",
                static_cast<long long>(editor.project().speakerNotes.value_or(QString()).size()),
                qPrintable(editor.project().style.watermarkText.left(12)));
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    InterFont::registerFonts();
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("raw_video.mov"));
    writeMovie(movie);
    run(movie, false);
    run(movie, true);
    return 0;
}
