// One change of a large project in the editor against one encoding of that project: a project of
// about 5 MB (tens of thousands of chapters, the largest a document may be), changed by one
// character of its speaker notes. A change is checked against the size the saved document
// would have, which takes one encoding; the rest of a change should cost little beside it.
// Prints the medians of several runs and their ratio.
#include "editor/EditorVM.h"
#include "model/RecordingProject.h"

#include <QGuiApplication>
#include <QJsonDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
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

// A project whose saved document is a little under the limit.
RecordingProject largeProject() {
    RecordingProject p;
    p.id = QUuid::createUuid();
    p.duration = MediaTime::fromSeconds(3600);
    p.speakerNotes = QStringLiteral("Notes");
    QList<ChapterMarker> chapters;
    for (int i = 0; i < 60'000; ++i) {
        chapters.append({QUuid::createUuid(), i * 0.04, QStringLiteral("Chapter %1").arg(i)});
    }
    p.chapterMarkers = chapters;
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const RecordingProject project = largeProject();
    EditorVM editor(project, {}, EditorMediaLoading::synchronous);
    RecordingProject saved = editor.project();
    saved.sanitizeForUse();
    const qint64 bytes = QJsonDocument(saved.toJson()).toJson(QJsonDocument::Compact).size();

    const double encoding = medianMs([&] {
        RecordingProject copy = editor.project();
        copy.sanitizeForUse();
        (void)QJsonDocument(copy.toJson()).toJson(QJsonDocument::Compact);
    });
    const double change = medianMs(
        [&] { editor.changeProject([](RecordingProject& d) { d.speakerNotes->append('.'); }); });
    std::printf("a document of %lld bytes (%lld chapters)\n", static_cast<long long>(bytes),
                static_cast<long long>(project.chapterMarkers->size()));
    std::printf("one encoding as saved:          %8.1f ms (median)\n", encoding);
    std::printf("one change of one character:    %8.1f ms (median)\n", change);
    std::printf("change / encoding:              %8.2f (about 1 when a change encodes once)\n",
                change / encoding);
    std::printf("undo steps taken: %lld of 7 changes\n",
                static_cast<long long>(editor.undoStack().size()));
    return 0;
}
