// The "Chapters & Notes" card over the longest chapter list a project document admits
// (one-letter titles, as many as fit in its 5 MB), offscreen, as medians of several runs:
//  - opening: building the card's controls, showing the card and drawing it;
//  - scrolling: a jump of the chapter list to its end, its middle or its start, with the rows
//    made for the chapters that come on screen;
//  - closing: closing the card and deleting it.
#include "CancelledFilePanel.h"
#include "editor/EditorVM.h"
#include "platform/imaging/InterFont.h"
#include "ui/inspector/InspectorBindings.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/rows/InspectorSectionCard.h"
#include "ui/inspector/story/ChapterListView.h"
#include "ui/inspector/story/ChapterNotesControls.h"

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace quillorbit;

namespace {

using Clock = std::chrono::steady_clock;

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Wall-clock and main-thread processor milliseconds of several runs of one step.
struct Times {
    std::vector<double> wall;
    std::vector<double> cpu;
    void time(const std::function<void()>& step) {
        const auto start = Clock::now();
        const double cpuStart = threadCpuMs();
        step();
        cpu.push_back(threadCpuMs() - cpuStart);
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    static double median(std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }
    static double worst(const std::vector<double>& times) {
        return *std::max_element(times.begin(), times.end());
    }
    void print(const char* what) const {
        std::printf("  %s: median %.2f ms wall (worst %.2f), %.2f ms main-thread CPU\n", what,
                    median(wall), worst(wall), median(cpu));
    }
};

void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

// As many chapters as fit in the document of `project`.
QList<ChapterMarker> longestChapterList(RecordingProject project) {
    const auto make = [](qsizetype i, qsizetype count) {
        return ChapterMarker{QUuid::createUuid(), static_cast<double>(i * 600 / count),
                             QString(QChar(u'a' + static_cast<char16_t>(i % 26)))};
    };
    project.chapterMarkers = QList<ChapterMarker>{make(0, 1)};
    const qsizetype one = project.fileBytes()->size();
    project.chapterMarkers->append(make(1, 2));
    const qsizetype each = project.fileBytes()->size() - one;
    const qsizetype count = (RecordingProject::kMaxFileBytes - (one - each)) / each;
    QList<ChapterMarker> markers;
    markers.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        markers.append(make(i, count));
    }
    return markers;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InterFont::registerFonts();
    QTemporaryDir dir;
    RecordingProject project;
    project.id = QUuid::createUuid();
    project.title = QStringLiteral("Bench");
    project.duration = MediaTime::fromSeconds(600);
    project.sourceRect = Rect(0, 0, 1920, 1080);
    project.videoFileURL = QUrl::fromLocalFile(dir.filePath(QStringLiteral("raw_video.mov")));
    QList<ChapterMarker> markers;
    {
        EditorVM empty(project, {}, EditorMediaLoading::synchronous);
        markers = longestChapterList(empty.project());
    }
    project.chapterMarkers = markers;
    EditorVM editor(project, {}, EditorMediaLoading::synchronous);
    const qsizetype stored =
        editor.project().chapterMarkers.value_or(QList<ChapterMarker>()).size();
    if (stored != markers.size() || !editor.project().fileBytes()) {
        std::fprintf(stderr, "the editor holds %lld of %lld chapters\n",
                     static_cast<long long>(stored), static_cast<long long>(markers.size()));
        return 1;
    }
    std::printf("Chapters card over %lld chapters\n", static_cast<long long>(markers.size()));
    CancelledFilePanel files;
    InspectorBindings bindings(editor);
    InspectorCardContext context{
        editor, bindings, files, InspectorMode::advanced, [](const QString&) {}, [] {}};
    const int runs = 7;
    Times opens;
    Times scrolls;
    Times closes;
    qsizetype rowsMade = 0;
    for (int run = 0; run < runs; ++run) {
        std::unique_ptr<InspectorSectionCard> card;
        std::unique_ptr<InspectorCardControls> controls;
        opens.time([&] {
            card = std::make_unique<InspectorSectionCard>(QStringLiteral("Chapters & Notes"));
            controls = ChapterNotesControls::make(*card, context);
            card->resize(288, 700);
            card->show();
            settle();
            card->grab();  // the first picture, as the screen gets it
        });
        ChapterListView* list = static_cast<ChapterNotesControls&>(*controls).list();
        QScrollBar* bar = list->verticalScrollBar();
        for (const double at : {1.0, 0.5, 0.0, 0.75, 0.25}) {
            scrolls.time([&] {
                bar->setValue(static_cast<int>(at * bar->maximum()));
                settle();
                card->grab();
            });
        }
        rowsMade = std::max(rowsMade, list->openRows().size());
        closes.time([&] {
            card->close();
            controls.reset();
            card.reset();
            settle();
        });
    }
    opens.print("open");
    scrolls.print("scroll");
    closes.print("close");
    std::printf("  rows on screen: %lld\n", static_cast<long long>(rowsMade));
    return 0;
}
