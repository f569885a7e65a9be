#pragma once

#include "model/OverlayElement.h"
#include "ui/commands/EditorActionRegistry.h"
#include "ui/editorwindow/EditorWindowTexts.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace quillorbit {

class EditorVM;
class FilePanel;

// The editor window's operations that report in its one status line: the toolbar's and the
// actions menu's commands, deleting and moving the selected timeline item, the editor's own
// keys and the three file panels (music, frame, raw assets). The status line keeps the last
// message, except a passing note (a cleared selection), which gives way to the time readout
// after a moment. Main thread only.
class EditorOperations : public QObject {
    Q_OBJECT

  public:
    enum class Move { up, down, left, right };

    // `panelParent` is the widget the file panels are shown over.
    EditorOperations(EditorVM& editor, FilePanel& panels, QWidget* panelParent,
                     QObject* parent = nullptr);

    EditorVM& editor() const { return editor_; }
    const std::optional<QString>& statusMessage() const { return status_; }
    void setStatusMessage(const QString& message);
    // A message that the time readout replaces after kPassingNoteMs, unless another message
    // came first.
    void setPassingNote(const QString& message);
    static constexpr int kPassingNoteMs = 2500;

    // The timeline's range selection, ordered and cut to the recording; absent when shorter
    // than 0.05 s or when an end is missing.
    std::optional<EditorWindowTexts::Range> selectedRange() const;

    // Toolbar and actions menu.
    void smartFinish();
    void addZoom(double time);
    void cutSelectedRange();
    void hideCursorInSelectedRange();
    void addQuietSegmentInSelectedRange();
    void speedUpTyping();
    // Starts a generation. Whoever starts one, the status reads "Generating captions..." while
    // it runs, then the model's outcome.
    void generateCaptions();
    void removeMusic();
    void addOverlay(OverlayType type, double time);
    void copyCurrentFrame();
    void saveProject();

    // Panels; a cancelled panel changes nothing and reports nothing.
    void selectBackgroundMusic();
    // The frame save and the raw-asset copy run in the background: what they report comes
    // with the run, worded for the place that started it (`from`).
    ActionRun saveThumbnail(ActionSurface from = ActionSurface::window);
    ActionRun exportRawAssets(ActionSurface from = ActionSurface::window);

    // The selected timeline item.
    void deleteSelectedTimelineItem();
    void handleMove(Move direction);

    // Escape: clears the item and range selection, with a passing note.
    void clearSelection();
    // Shift+Left and Shift+Right: moves the selected item's end by 0.1 s, or, when it cannot
    // change, moves like Left and Right.
    void changeSelectedEnd(bool shorten);

  signals:
    void statusMessageChanged();

  private:
    QString labelOr(const QString& fallback) const;
    void followCaptionGeneration();

    EditorVM& editor_;
    FilePanel& panels_;
    QPointer<QWidget> panelParent_;
    std::optional<QString> status_;
    QTimer passingNote_;
};

}  // namespace quillorbit
