#pragma once

#include <QWidget>

namespace quillorbit {

class CutSelection;
class EditorVM;

// The cut tool's strip, 60 points high, standing for the whole clip: the existing cuts as red
// bands labelled "Cut", the selection band and the playhead. A press and every move of the
// pointer report the x position; the release ends the drag.
class CutStrip : public QWidget {
    Q_OBJECT

  public:
    CutStrip(const EditorVM& editor, const CutSelection& selection, QWidget* parent = nullptr);

    QSize sizeHint() const override;

  signals:
    void dragChanged(double x, double width);
    void dragEnded();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    const EditorVM& editor_;
    const CutSelection& selection_;
    bool dragging_ = false;
};

}  // namespace quillorbit
