#pragma once

#include <QWidget>

namespace quillorbit {

// A panel of an editing tool. The window keeps each panel once made and shows it again on the
// next visit, so what a panel does each time it comes on screen lives in `beginVisit`, which the
// window calls on every showing; the panel's constructor already did it for the first.
class ToolPanel : public QWidget {
    Q_OBJECT

  public:
    explicit ToolPanel(QWidget* parent = nullptr);

    // The panel comes on screen again: its own values start over as on a fresh panel. The
    // project and the editor's selection are left as they are.
    virtual void beginVisit() = 0;
};

}  // namespace quillorbit
