#pragma once

#include "model/EditorLookPreset.h"
#include "ui/inspector/InspectorCardControls.h"

#include <QAbstractButton>
#include <QList>

class QLabel;

namespace quillorbit {

struct InspectorCardContext;

// One look of the "Quick Looks" grid: the look's symbol, title and description (at most two
// lines) on a rounded tile at least 96 points high. It shows no current state.
class QuickLookTile : public QAbstractButton {
  public:
    QuickLookTile(EditorLookPreset look, QWidget* parent = nullptr);
    EditorLookPreset look() const { return look_; }
    QString subtitleShown() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    EditorLookPreset look_;
    QLabel* subtitle_ = nullptr;
};

// The nine built-in looks, two per row in case order; pressing one applies it as one undo step
// and reports "Applied <title> look.".
class QuickLookControls : public InspectorCardControls {
  public:
    static std::unique_ptr<InspectorCardControls> make(InspectorSectionCard& card,
                                                       InspectorCardContext& context);
    // The tiles never change.
    void refresh() override {}

    QList<QuickLookTile*> tiles;
};

}  // namespace quillorbit
