/*
 * Passes a tool panel's parent on to QWidget.
 */
#include "ui/tools/ToolPanel.h"

namespace quillorbit {

ToolPanel::ToolPanel(QWidget* parent) : QWidget(parent) {}

}  // namespace quillorbit
