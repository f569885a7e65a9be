#pragma once

#include <QStyledItemDelegate>

#include <functional>

namespace quillorbit {

class CaptionListModel;
class CaptionSegmentRow;

// Draws the caption sheet's list and makes its rows: the sheet keeps a row widget open only
// for the captions on screen (persistent editors), and a caption without one is drawn as its
// times and text until it gets one. Rows are as high as their caption field needs.
class CaptionRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    // `makeRow` makes the row of a caption inside the view's viewport.
    CaptionRowDelegate(const CaptionListModel& model,
                       std::function<CaptionSegmentRow*(const QModelIndex&, QWidget*)> makeRow,
                       QObject* parent = nullptr);
    ~CaptionRowDelegate() override;

    // Space between the list's edges and its rows.
    static constexpr int kSideMargin = 16;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    // A row holds its own values; the sheet fills and reads it.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  protected:
    // Keys and focus stay with the row's fields: Escape reaches the sheet, Tab moves between
    // fields, and leaving a row closes nothing.
    bool eventFilter(QObject* object, QEvent* event) override;

  private:
    const CaptionListModel& model_;
    std::function<CaptionSegmentRow*(const QModelIndex&, QWidget*)> makeRow_;
    // A row that is never shown, measuring the height of the captions without a row.
    CaptionSegmentRow* measure_ = nullptr;
};

}  // namespace quillorbit
