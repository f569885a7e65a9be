// The caption sheet over the longest caption list the caption list file admits (one-letter
// captions, as many as fit in its 10 MiB), offscreen, as medians of several runs:
//  - opening: building the sheet, showing it and drawing its first rows;
//  - scrolling: a jump of the list to its end, its middle or its start, with the rows made for
//    the captions that come on screen;
//  - closing: closing the sheet and deleting it.
#include "CancelledFilePanel.h"
#include "ListViewBench.h"
#include "editor/CaptionDocument.h"
#include "editor/EditorVM.h"
#include "platform/imaging/InterFont.h"
#include "ui/tools/CaptionEditorView.h"
#include "ui/tools/CaptionListView.h"
#include "ui/tools/CaptionSegmentRow.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace quillorbit;

namespace {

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

    RecordingProject project = bench::benchProject(dir);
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
    std::unique_ptr<CaptionEditorView> sheet;
    const bench::ListViewTimes times =
        bench::timeListView(7, {.open = [&]() -> QWidget* {
                                    sheet = std::make_unique<CaptionEditorView>(editor, files);
                                    sheet->show();
                                    return sheet.get();
                                },
                                .list = [&]() -> QAbstractScrollArea* { return sheet->list(); },
                                .rows = [&] { return sheet->rows().size(); },
                                .close =
                                    [&] {
                                        sheet->close();
                                        sheet.reset();
                                    }});
    if (std::getenv("CAPTION_SHEET_TRACE")) {
        for (const double wall : times.scrolls.wall) {
            std::printf("%.1f ", wall);
        }
        std::printf("\n");
    }
    times.print();
    return 0;
}
