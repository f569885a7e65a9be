/*
 * Supplies the view with row widgets, their places and heights, and a plain drawing for captions
 * without a widget. Widgets come from the injected `makeRow_`, while heights come from one hidden
 * row that measures the text the model shows, drafts included. The editor data hooks do nothing,
 * so the view never overwrites or reads a row's fields through the delegate.
 */
#include "ui/tools/CaptionRowDelegate.h"

#include "ui/tools/CaptionEditorTexts.h"
#include "ui/tools/CaptionListModel.h"
#include "ui/tools/CaptionSegmentRow.h"

#include <QAbstractItemView>
#include <QPainter>

namespace quillorbit {

CaptionRowDelegate::CaptionRowDelegate(
    const CaptionListModel& model,
    std::function<CaptionSegmentRow*(const QModelIndex&, QWidget*)> makeRow, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), makeRow_(std::move(makeRow)) {
    measure_ = new CaptionSegmentRow(
        {}, [](const CaptionSegment&) {}, [] {});
    // A widget normally gets its style's font when first shown; this one never is, so it is
    // polished here, before it measures.
    measure_->ensurePolished();
}

CaptionRowDelegate::~CaptionRowDelegate() {
    // The measuring row has no parent that would delete it.
    delete measure_;
}

QWidget* CaptionRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex& index) const {
    return makeRow_(index, parent);
}

// The base class would write the model's value into the editor when the view refreshes it.
void CaptionRowDelegate::setEditorData(QWidget*, const QModelIndex&) const {}

void CaptionRowDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {}

void CaptionRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex&) const {
    editor->setGeometry(option.rect.adjusted(kSideMargin, 0, -kSideMargin, 0));
}

QSize CaptionRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // Must leave the same margins as `updateEditorGeometry`, or text would wrap at another width
    // than measured: a viewport of 760 gives 760 - 2 * 16 = 728.
    const int width = (view ? view->viewport()->width() : option.rect.width()) - 2 * kSideMargin;
    return {width, measure_->heightFor(width, model_.shown(index.row()).text)};
}

void CaptionRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    // Seen only until the row of a caption scrolled into view is made.
    const CaptionSegment& shown = model_.shown(index.row());
    const QRect row = option.rect.adjusted(kSideMargin, 4, -kSideMargin, -4);
    painter->save();
    painter->setPen(option.palette.color(QPalette::Text));
    // Lines up with the row widget: two time fields of 86 and the gap of 10 make 182, and one more
    // gap puts the text at 192.
    const QRect times(row.left(), row.top(), 182, row.height());
    painter->drawText(times, Qt::AlignLeft | Qt::AlignTop,
                      CaptionEditorTexts::timeText(shown.start) + QStringLiteral(" \u2013 ") +
                          CaptionEditorTexts::timeText(shown.end));
    painter->drawText(row.adjusted(192, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                      shown.text);
    painter->restore();
}

// The base filter would take Tab, Return, Escape and loss of focus as signs to commit or close the
// editor.
bool CaptionRowDelegate::eventFilter(QObject*, QEvent*) {
    return false;
}

}  // namespace quillorbit
