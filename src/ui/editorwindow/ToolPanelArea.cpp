/*
 * Shows one tool panel at a time in a scroll area that is as high as that panel, up to a limit.
 * showTool() makes or restarts the panel, hides the others and asks the parent layout for a new
 * height; sizeHint() then answers from the current panel. A layout request on the content widget
 * leads to the same question, so a panel that changes while shown is measured again.
 */
#include "ui/editorwindow/ToolPanelArea.h"

#include "editor/EditorVM.h"
#include "ui/common/Style.h"
#include "ui/common/WheelFocusGuard.h"
#include "ui/tools/CutTool.h"
#include "ui/tools/ManualZoomTool.h"
#include "ui/tools/SegmentEffectsTool.h"
#include "ui/tools/SpeedTool.h"

#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quillorbit {

ToolPanelArea::ToolPanelArea(EditorVM& editor, QWidget* parent)
    : QScrollArea(parent), editor_(editor) {
    // The area scrolls under the wheel; the panels' controls take the wheel only when focused.
    WheelFocusGuard::install();
    setMaximumHeight(kMaximumHeight);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Maximum makes sizeHint() the upper limit, so a layout can shrink the area below the panel's
    // height but doesn't stretch it beyond.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Style::color(NamedColor::controlBackground));
    setPalette(palette);
    setAutoFillBackground(true);
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setAlignment(Qt::AlignTop);
    setWidget(content_);
    // A panel that grows or shrinks (a row shown or hidden) changes the area's height at once,
    // so a new row is never cut off at the area's lower edge.
    content_->installEventFilter(this);
    viewport()->setAutoFillBackground(false);
    setVisible(false);
}

// Null for the timeline tool, which has no panel; showTool() rules that tool out first because it
// uses the result unchecked.
ToolPanel* ToolPanelArea::makePanel(EditorTool tool) {
    switch (tool) {
        case EditorTool::cut:
            return new CutTool(editor_);
        case EditorTool::effects:
            return new SegmentEffectsTool(editor_, EffectSegmentPreset::quiet);
        case EditorTool::speed:
            return new SpeedTool(editor_);
        case EditorTool::zoom:
            return new ManualZoomTool(editor_);
        case EditorTool::timeline:
            break;
    }
    return nullptr;
}

void ToolPanelArea::showTool(EditorTool tool) {
    const bool anotherTool = tool != current_;
    current_ = tool;
    if (tool != EditorTool::timeline && !panels_.contains(tool)) {
        ToolPanel* made = makePanel(tool);
        made->setParent(content_);
        content_->layout()->addWidget(made);
        panels_.insert(tool, made);
    } else if (anotherTool && tool != EditorTool::timeline) {
        // Only a panel made on an earlier call gets here; choosing the tool already showing keeps
        // the panel's state.
        panels_.value(tool)->beginVisit();
    }
    for (auto it = panels_.cbegin(); it != panels_.cend(); ++it) {
        it.value()->setVisible(it.key() == tool);
    }
    setVisible(tool != EditorTool::timeline);
    verticalScrollBar()->setValue(0);
    updateGeometry();
}

bool ToolPanelArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
    }
    return QScrollArea::eventFilter(watched, event);
}

ToolPanel* ToolPanelArea::currentPanel() const {
    return panel(current_);
}

// With no frame, a panel 120 points high gives 120 and one of 400 gives 180, the rest being
// reached by scrolling; no panel gives 0.
QSize ToolPanelArea::sizeHint() const {
    const ToolPanel* shown = currentPanel();
    const int content = shown ? shown->sizeHint().height() : 0;
    return {QScrollArea::sizeHint().width(), std::min(content + 2 * frameWidth(), kMaximumHeight)};
}

}  // namespace quillorbit
