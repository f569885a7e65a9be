#pragma once

#include "model/RecordingProject.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quillorbit {

// The editor of one open project as the home screen shows it in place of its dashboard.
class HostedEditor {
  public:
    virtual ~HostedEditor() = default;
    // The editor's view; the home screen puts it in its window and keeps it while open.
    virtual QWidget* widget() = 0;
    // The recording controller published a newer version of the open project (its captions
    // were made after the stop): the editor takes what is new into its own model, which
    // alone writes the document while it is open.
    virtual void projectUpdated(const RecordingProject& project) = 0;
    // Shows `message` on the editor's status line, as the editor's own messages are (the next
    // one replaces it); the whole text stays readable where the line is too short for it.
    virtual void showStatusMessage(const QString& message) = 0;
    // Runs the editor's save on close; called when the editor closes and before quitting.
    // Returns the failure to show, or nothing when the document was written.
    virtual std::optional<QString> saveOnClose() = 0;
};

// Builds the editor for `project`, its view a child of `parent`.
using EditorFactory =
    std::function<std::unique_ptr<HostedEditor>(const RecordingProject& project, QWidget* parent)>;

}  // namespace quillorbit
