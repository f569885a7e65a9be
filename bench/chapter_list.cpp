// The "Chapters & Notes" card over the longest chapter list a project document admits
// (one-letter titles, as many as fit in its 5 MB), offscreen, as medians of several runs:
//  - opening: building the card's controls, showing the card and drawing it;
//  - scrolling: a jump of the chapter list to its end, its middle or its start, with the rows
//    made for the chapters that come on screen;
//  - closing: closing the card and deleting it.
#include "CancelledFilePanel.h"
#include "ListViewBench.h"
#include "editor/EditorVM.h"
#include "platform/imaging/InterFont.h"
#include "ui/inspector/InspectorBindings.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/rows/InspectorSectionCard.h"
#include "ui/inspector/story/ChapterListView.h"
#include "ui/inspector/story/ChapterNotesControls.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace quillorbit;

namespace {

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
    RecordingProject project = bench::benchProject(dir);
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
    std::unique_ptr<InspectorSectionCard> card;
    std::unique_ptr<InspectorCardControls> controls;
    const auto list = [&] { return static_cast<ChapterNotesControls&>(*controls).list(); };
    bench::timeListView(
        7, {.open = [&]() -> QWidget* {
                card = std::make_unique<InspectorSectionCard>(QStringLiteral("Chapters & Notes"));
                controls = ChapterNotesControls::make(*card, context);
                card->resize(288, 700);
                card->show();
                return card.get();
            },
            .list = [&]() -> QAbstractScrollArea* { return list(); },
            .rows = [&] { return list()->openRows().size(); },
            .close =
                [&] {
                    card->close();
                    controls.reset();
                    card.reset();
                }})
        .print();
    return 0;
}
