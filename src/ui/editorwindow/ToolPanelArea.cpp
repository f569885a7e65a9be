#include "ui/editorwindow/ToolPanelArea.h"

#include "editor/EditorVM.h"
#include "ui/common/Style.h"
#include "ui/tools/CutTool.h"
#include "ui/tools/ManualZoomTool.h"
#include "ui/tools/SegmentEffectsTool.h"
#include "ui/tools/SpeedTool.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace quillorbit {

ToolPanelArea::ToolPanelArea(EditorVM& editor, QWidget* parent)
    : QScrollArea(parent), editor_(editor) {
    setMaximumHeight(kMaximumHeight);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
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
    viewport()->setAutoFillBackground(false);
    setVisible(false);
}

QWidget* ToolPanelArea::makePanel(EditorTool tool) {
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
    current_ = tool;
    if (tool != EditorTool::timeline && !panels_.contains(tool)) {
        QWidget* made = makePanel(tool);
        made->setParent(content_);
        content_->layout()->addWidget(made);
        panels_.insert(tool, made);
    }
    for (auto it = panels_.cbegin(); it != panels_.cend(); ++it) {
        it.value()->setVisible(it.key() == tool);
    }
    setVisible(tool != EditorTool::timeline);
    verticalScrollBar()->setValue(0);
    updateGeometry();
}

QWidget* ToolPanelArea::currentPanel() const {
    return panel(current_);
}

QSize ToolPanelArea::sizeHint() const {
    const QWidget* shown = currentPanel();
    const int content = shown ? shown->sizeHint().height() : 0;
    return {QScrollArea::sizeHint().width(), std::min(content + 2 * frameWidth(), kMaximumHeight)};
}

}  // namespace quillorbit
