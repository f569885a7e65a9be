#pragma once

#include "model/RecordingProject.h"
#include "ui/home/HostedEditor.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace quillorbit {

// Shows "Opening editor" with the project's title for a moment, then builds the editor for
// the project and, on the event loop's next turn, shows it with a "Close Editor" button above
// it: making the editor, and laying it out and painting it, are two turns, each short enough
// for the window to stay responsive. Showing another project (another identifier) starts
// again with the placeholder; only the last one's editor is shown.
class DeferredEditorHost : public QWidget {
    Q_OBJECT

  public:
    DeferredEditorHost(EditorFactory factory, int delayMs, QWidget* parent = nullptr);
    ~DeferredEditorHost() override;

    // Shows `project`; the same identifier again keeps what is on screen.
    void showProject(const RecordingProject& project);
    // A newer version of the project on screen: handed to its editor (or used to build it).
    void updateProject(const RecordingProject& project);
    // Closes the editor (running its save) and forgets the project.
    void clear();

    const std::optional<RecordingProject>& project() const { return project_; }
    // The editor is built and on screen.
    bool isReady() const;
    HostedEditor* editor() const { return editor_.get(); }
    QPushButton* closeButton() const { return close_; }
    QString placeholderTitle() const;

  signals:
    void closeRequested();
    // The editor was built and is on screen.
    void editorShown();
    // The editor's save on close failed with this message.
    void saveFailed(const QString& message);

  private:
    void build();
    void reveal();

    EditorFactory factory_;
    std::optional<RecordingProject> project_;
    std::unique_ptr<HostedEditor> editor_;
    QTimer delay_;
    QTimer reveal_;
    QStackedLayout* stack_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QLabel* placeholderTitle_ = nullptr;
    QWidget* editorPage_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace quillorbit
