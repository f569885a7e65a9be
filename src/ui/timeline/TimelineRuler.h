#pragma once

#include "editor/EditorVM.h"
#include "ui/timeline/PlayheadStrip.h"
#include "ui/timeline/RangeSelection.h"

#include <QPointer>
#include <QWidget>

namespace quillorbit {

// The timeline's top row: whole-second ticks labelled "m:ss" at least 76 points apart and the
// red playhead with its knob. A drag on it scrubs the playhead and selects a time range
// (RangeSelection).
class TimelineRuler : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kHeight = 30;
    static constexpr double kMinimumLabelSpacing = 76;

    explicit TimelineRuler(EditorVM& editor, QWidget* parent = nullptr);

    const RangeSelection& selection() const { return selection_; }
    // The font of the tick labels.
    static QFont labelFont();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    // The playhead's x, from the editor's duration.
    double playheadX() const;

    QPointer<EditorVM> editor_;
    RangeSelection selection_;
    bool pressed_ = false;
    PlayheadStrip playhead_{*this, 7};  // the line and its knob of radius 6
};

}  // namespace quillorbit
