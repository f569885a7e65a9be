/*
 * Binds the home screen's injected calls to the recordings library, the media layer and the
 * desktop; media Errors become empty results, while library errors pass through to the caller.
 */
#include "ui/home/HomeServices.h"

#include "model/ProjectLibrary.h"
#include "platform/base/Error.h"
#include "platform/media/FrameSource.h"
#include "platform/media/MediaInfo.h"
#include "recording/RecordingsLoader.h"
#include "ui/common/FileReveal.h"

#include <QGuiApplication>

namespace quillorbit {

HomeServices HomeServices::system(EditorFactory makeEditor) {
    HomeServices s;
    s.recoverInterrupted = [] { return RecordingsLoader::recover(); };
    s.listProjects = [] { return ProjectLibrary::listRecordings(false); };
    s.movieDuration = [](const QString& path) -> std::optional<double> {
        try {
            return MediaInfo::probe(path).duration;
        } catch (const Error&) {
            // An unreadable movie yields no duration instead of an exception; exceptions of other
            // types still pass.
            return std::nullopt;
        }
    };
    s.thumbnail = [](const QString& path, const QSize& maxSize) -> QImage {
        try {
            const QImage frame = FrameSource::open(path, FrameSource::Threads::slices)->frameAt(0);
            // The shape is kept and small frames are enlarged too: 1920x1080 into 480x480 gives
            // 480x270.
            return frame.isNull()
                       ? frame
                       : frame.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        } catch (const Error&) {
            return {};
        }
    };
    s.deleteProject = [](const QUuid& id) { ProjectLibrary::deleteRecordingProject(id); };
    s.saveProject = [](const RecordingProject& project) {
        // Sanitizing needs a mutable project, so the caller's own stays as it was and only the
        // written document differs.
        RecordingProject copy = project;
        copy.sanitizeForUse();
        copy.writeFile(ProjectLibrary::documentPath(project.id));
    };
    s.reveal = [](const QUrl& file, std::function<void(bool)> done) {
        FileReveal::reveal(file, std::move(done));
    };
    s.makeEditor = std::move(makeEditor);
    s.setupServices = [] { return SourcePickerServices::system(); };
    // Read once here, so the QGuiApplication must already exist; the background call uses the
    // captured answer.
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    s.watchWindowsLeaving = [x11](const QList<quint32>& windows) {
        // HomeView takes a null watch as nothing to wait for.
        return x11 ? WindowExitWatch::createX11(windows) : nullptr;
    };
    return s;
}

}  // namespace quillorbit
