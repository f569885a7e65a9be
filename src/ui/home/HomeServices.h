#pragma once

#include "model/ProjectLibrary.h"
#include "model/RecordingProject.h"
#include "platform/capture/WindowExitWatch.h"
#include "ui/home/HostedEditor.h"
#include "ui/home/SourcePickerServices.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace quillorbit {

// What the home screen asks of the system, injected so its rules run on fakes. Calls marked
// "blocks" are made off the main thread.
struct HomeServices {
    // Brings back the recordings an interruption cut off before their document was written;
    // returns those that came back. Runs before each listing. Blocks.
    std::function<QList<RecordingRecovery::Recovered>()> recoverInterrupted;
    // The projects of the recordings folder, newest first, and its documents that cannot be
    // read; throws Error when the folder cannot be listed. Blocks.
    std::function<ProjectLibrary::Listing()> listProjects;
    // The movie's duration in seconds, or nothing when it cannot be read. Blocks.
    std::function<std::optional<double>(const QString& moviePath)> movieDuration;
    // The movie's first picture fitted into `maxSize`, or a null image. Blocks.
    std::function<QImage(const QString& moviePath, const QSize& maxSize)> thumbnail;
    // Removes a recording's media folder and document; throws Error. Blocks.
    std::function<void(const QUuid& id)> deleteProject;
    // Writes the project document whole (atomically); throws Error. Blocks.
    std::function<void(const RecordingProject& project)> saveProject;
    // Shows the file in the desktop's file manager; `done` is told later, on the main thread,
    // whether anything showed it.
    std::function<void(const QUrl& file, std::function<void(bool shown)> done)> reveal;
    // The editor; none gives a host that stays on its placeholder.
    EditorFactory makeEditor;
    // The recording setup sheet's services.
    std::function<SourcePickerServices()> setupServices;
    // Notes the windows on the screen that show these windows of this program (native window
    // identifiers) and returns what waits until they have left it; none when the window system
    // cannot tell, and then nothing is waited for. Blocks; throws Error.
    std::function<std::unique_ptr<WindowExitWatch>(const QList<quint32>& windows)>
        watchWindowsLeaving;
    // How long the editor host shows its placeholder before building the editor.
    int editorDelayMs = 60;

    // This machine: the recordings folder, the media layer, the file manager.
    static HomeServices system(EditorFactory makeEditor);
};

}  // namespace quillorbit
