// The caption sheet over the longest caption list the caption list file admits (one-letter
// captions, as many as fit in its 10 MiB), offscreen, as medians of several runs:
//  - opening: building the sheet, showing it and drawing its first rows;
//  - scrolling: a jump of the list to its end, its middle or its start, with the rows made for
//    the captions that come on screen;
//  - closing: closing the sheet and deleting it.
#include "CancelledFilePanel.h"
#include "editor/CaptionDocument.h"
#include "editor/EditorVM.h"
#include "platform/imaging/InterFont.h"
#include "ui/tools/CaptionEditorView.h"
#include "ui/tools/CaptionListView.h"
#include "ui/tools/CaptionSegmentRow.h"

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

QList<CaptionSegment> longestCaptionList() {
    const auto make = [](qsizetype i) {
        const double start = static_cast<double>(i % 9);
        return CaptionSegment{QUuid::createUuid(), start, start + 1,
                              QString(QChar(u'a' + static_cast<char16_t>(i % 26)))};
    };
    const qsizetype one = CaptionDocument::jsonBytes({make(0)}).size();
    const qsizetype each = CaptionDocument::jsonBytes({make(0), make(1)}).size() - one;
    const qsizetype count = (CaptionSegment::kMaxListFileBytes - (one - each)) / each;
    QList<CaptionSegment> captions;
    captions.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        captions.append(make(i));
    }
    return captions;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InterFont::registerFonts();
    QTemporaryDir dir;

    const QList<CaptionSegment> captions = longestCaptionList();
    const QByteArray json = CaptionDocument::jsonBytes(captions);
    QFile file(dir.filePath(QStringLiteral("captions.json")));
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size()) {
        std::fprintf(stderr, "cannot write the caption list\n");
        return 1;
    }
    file.close();

    RecordingProject project;
    project.id = QUuid::createUuid();
    project.title = QStringLiteral("Bench");
    project.duration = MediaTime::fromSeconds(600);
    project.sourceRect = Rect(0, 0, 1920, 1080);
    project.videoFileURL = QUrl::fromLocalFile(dir.filePath(QStringLiteral("raw_video.mov")));
    project.captionsFileURL = QUrl::fromLocalFile(file.fileName());
    project.subtitlesEnabled = true;
    EditorVM editor(project, {}, EditorMediaLoading::synchronous);
    if (editor.captionSegments().size() != captions.size()) {
        std::fprintf(stderr, "the editor read %lld of %lld captions\n",
                     static_cast<long long>(editor.captionSegments().size()),
                     static_cast<long long>(captions.size()));
        return 1;
    }
    std::printf("Caption sheet over %lld captions (%lld bytes of caption list file)\n",
                static_cast<long long>(captions.size()), static_cast<long long>(json.size()));

    CancelledFilePanel files;
    const int runs = 7;
    Times opens;
    Times scrolls;
    Times closes;
    qsizetype rowsMade = 0;
    for (int run = 0; run < runs; ++run) {
        std::unique_ptr<CaptionEditorView> sheet;
        opens.time([&] {
            sheet = std::make_unique<CaptionEditorView>(editor, files);
            sheet->show();
            settle();
            sheet->grab();  // the first picture, as the screen gets it
        });
        QScrollBar* bar = sheet->list()->verticalScrollBar();
        for (const double at : {1.0, 0.5, 0.0, 0.75, 0.25}) {
            scrolls.time([&] {
                bar->setValue(static_cast<int>(at * bar->maximum()));
                settle();
                sheet->grab();
            });
        }
        if (std::getenv("CAPTION_SHEET_TRACE")) {
            for (double w : scrolls.wall)
                std::printf("%.1f ", w);
            std::printf("\n");
        }
        rowsMade = std::max(rowsMade, sheet->rows().size());
        closes.time([&] {
            sheet->close();
            sheet.reset();
            settle();
        });
    }
    opens.print("open");
    scrolls.print("scroll");
    closes.print("close");
    std::printf("  rows on screen: %lld\n", static_cast<long long>(rowsMade));
    return 0;
}
