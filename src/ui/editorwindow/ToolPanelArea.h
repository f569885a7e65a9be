#pragma once

#include "editor/EditorTool.h"

#include <QMap>
#include <QScrollArea>

namespace quillorbit {

class EditorVM;
class ToolPanel;

// The panel of the selected editing tool under the timeline: a scroll area at most 180 points
// high, hidden while the timeline tool is selected. Each tool's panel is made the first time
// the tool is chosen and kept for the window's life; every later showing starts a new visit of
// the panel (ToolPanel::beginVisit), so it begins as a fresh panel would.
class ToolPanelArea : public QScrollArea {
    Q_OBJECT

  public:
    static constexpr int kMaximumHeight = 180;

    explicit ToolPanelArea(EditorVM& editor, QWidget* parent = nullptr);

    // Shows the panel of `tool` (made now when it does not exist yet, else begun anew when
    // another tool was showing), or hides the area for the timeline tool.
    void showTool(EditorTool tool);
    // The tool's panel, or null when it has not been made.
    ToolPanel* panel(EditorTool tool) const { return panels_.value(tool, nullptr); }
    ToolPanel* currentPanel() const;

    QSize sizeHint() const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    ToolPanel* makePanel(EditorTool tool);

    EditorVM& editor_;
    QWidget* content_ = nullptr;
    QMap<EditorTool, ToolPanel*> panels_;
    EditorTool current_ = EditorTool::timeline;
};

}  // namespace quillorbit
