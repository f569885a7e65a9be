// One change of a project at the size limit in the editor against one encoding of that project:
// a document of a little under 5 MB (the largest a document may be) made of the longest chapter
// list that fits in it (one-letter titles, about 78,000 chapters), changed as the chapters card
// and the notes change it: one character typed into the speaker notes, one key typed into a
// chapter's title, a chapter added and removed again; and the document saved. Every change is
// measured against the size limit from the last document found to fit, encoding only what it
// changed: a change should cost little beside one encoding of the document, which only a save
// needs (and the opening, in the background of the application).
// Prints the medians of several runs (of the first change after opening, its one run) and their
// ratio to one encoding.
#include "editor/EditorVM.h"
#include "model/RecordingProject.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

using namespace quillorbit;

namespace {

using Clock = std::chrono::steady_clock;

double medianMs(const std::function<void()>& work, int runs = 7) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QByteArray savedBytes(RecordingProject project) {
    project.sanitizeForUse();
    return QJsonDocument(project.toJson()).toJson(QJsonDocument::Compact);
}

// As many chapters as fit in the saved document of `project` with 1 KB to spare (for the chapters
// and characters the bench adds): one-letter titles at whole seconds inside its ten seconds.
QList<ChapterMarker> longestChapterList(RecordingProject project) {
    const auto make = [](qsizetype i, qsizetype count) {
        return ChapterMarker{QUuid::createUuid(), static_cast<double>(i * 10 / count),
                             QString(QChar(u'a' + static_cast<char16_t>(i % 26)))};
    };
    project.chapterMarkers = QList<ChapterMarker>{make(0, 1)};
    const qsizetype one = savedBytes(project).size();
    project.chapterMarkers->append(make(1, 2));
    const qsizetype each = savedBytes(project).size() - one;
    const qsizetype count = (RecordingProject::kMaxFileBytes - 1024 - (one - each)) / each;
    QList<ChapterMarker> markers;
    markers.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        markers.append(make(i, count));
    }
    return markers;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    RecordingProject project;
    project.id = QUuid::createUuid();
    project.duration = MediaTime::fromSeconds(10);
    project.speakerNotes = QStringLiteral("Notes");
    {
        EditorVM empty(project, {}, EditorMediaLoading::synchronous);
        project.chapterMarkers = longestChapterList(empty.project());
    }
    EditorServices services;
    services.documentPath = [&dir](const QUuid&) {
        return dir.filePath(QStringLiteral("project.json"));
    };
    EditorVM editor(project, std::move(services), EditorMediaLoading::synchronous);
    const qsizetype chapters = editor.project().chapterMarkers->size();
    const qint64 bytes = savedBytes(editor.project()).size();
    QStringList problems;
    QObject::connect(&editor, &EditorVM::problemReported,
                     [&](const QString& message) { problems << message; });

    // The first change after opening (a key typed into a chapter's title), then the medians of
    // several changes of each kind.
    const double first = medianMs(
        [&] {
            ChapterMarker typed = editor.project().chapterMarkers->at(chapters / 3);
            typed.title += QLatin1Char('x');
            editor.updateChapter(typed, false);
        },
        1);
    const double encoding = medianMs([&] { (void)savedBytes(editor.project()); });
    const double notes = medianMs(
        [&] { editor.changeProject([](RecordingProject& d) { d.speakerNotes->append('.'); }); });
    // A key typed into the title of the chapter in the middle of the list, and one taken out.
    const ChapterMarker middle = editor.project().chapterMarkers->at(chapters / 2);
    bool longer = false;
    const double title = medianMs([&] {
        longer = !longer;
        ChapterMarker typed = middle;
        typed.title = longer ? middle.title + QLatin1Char('x') : middle.title;
        editor.updateChapter(typed, false);
    });
    const double add = medianMs([&] { editor.addChapter(5); });
    // The chapters added are the ones with a default title; they go again one at a time.
    std::vector<QUuid> added;
    for (const ChapterMarker& m : *editor.project().chapterMarkers) {
        if (m.title.startsWith(QStringLiteral("Chapter "))) {
            added.push_back(m.id);
        }
    }
    const qsizetype addedFound = static_cast<qsizetype>(added.size());
    const double remove = medianMs(
        [&] {
            if (!added.empty()) {
                editor.removeChapter(added.back());
                added.pop_back();
            }
        },
        static_cast<int>(std::max<qsizetype>(addedFound, 1)));
    const double save = medianMs([&] { editor.saveProject(); });

    std::printf("a document of %lld bytes (%lld chapters, limit %lld bytes)\n",
                static_cast<long long>(bytes), static_cast<long long>(chapters),
                static_cast<long long>(RecordingProject::kMaxFileBytes));
    const auto line = [&](const char* what, double ms) {
        std::printf("%-34s %9.1f ms  %6.2f x one encoding\n", what, ms, ms / encoding);
    };
    std::printf("medians of 7 runs (the first change after opening: its one run)\n");
    line("one encoding as saved:", encoding);
    line("the first change after opening:", first);
    line("one character typed into notes:", notes);
    line("one key typed into a title:", title);
    line("one chapter added:", add);
    line("one chapter removed:", remove);
    line("one save:", save);
    std::printf("chapters added and found: %lld of 7, left after removing: %lld of %lld\n",
                static_cast<long long>(addedFound),
                static_cast<long long>(editor.project().chapterMarkers->size()),
                static_cast<long long>(chapters));
    std::printf("undo steps taken: %lld (7 notes, 7 added, %lld removed); refused: %lld\n",
                static_cast<long long>(editor.undoStack().size()),
                static_cast<long long>(addedFound), static_cast<long long>(problems.size()));
    return 0;
}
