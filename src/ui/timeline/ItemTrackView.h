#pragma once

#include "ui/timeline/TimelineTrackRow.h"

class QMenu;
class QToolButton;

namespace quillorbit {

// The four item rows of the timeline.
enum class ItemTrackKind { titleCards, cameraLayouts, effectSegments, overlays };

// A row of title cards ("Cards"), camera layouts ("Layouts"), effect segments ("Segments") or
// overlays ("Effects"): a header with the row's name and an add menu that creates an item at
// the playhead, one block per item wired to the editor's select, update and remove
// operations, and the playhead. A drag on a block is one undo step; so is a style, mode, type
// or preset chosen in a block's menu.
class ItemTrackView : public TimelineTrackRow {
    Q_OBJECT

  public:
    static constexpr int kHeight = 36;

    ItemTrackView(ItemTrackKind kind, EditorVM& editor, QWidget* parent = nullptr);

    ItemTrackKind trackKind() const { return kind_; }
    QString label() const;
    QString symbol() const;
    // The add menu (one entry per case, in declaration order).
    QMenu* addMenu() const { return addMenu_; }

  protected:
    QList<BlockEntry> blockEntries() const override;
    void paintBelowBlocks(QPainter& painter) const override;
    void paintAboveBlocks(QPainter& painter) const override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void buildAddMenu();
    template <class Item>
    BlockEntry entryFor(const Item& item) const;

    ItemTrackKind kind_;
    QToolButton* addButton_ = nullptr;
    QMenu* addMenu_ = nullptr;
};

}  // namespace quillorbit
