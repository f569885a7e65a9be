/*
 * Binds a combo box to an integer value through callbacks. The user's choice goes to the writer,
 * while refresh() and select() change the box with its signals blocked. labelledRow() also serves
 * other rows, so that their controls line up in one column.
 */
#include "ui/inspector/rows/InspectorPickerRow.h"

#include "ui/common/Style.h"
#include "ui/inspector/rows/InspectorValueRow.h"

#include <QLabel>
#include <QSignalBlocker>

namespace quillorbit {

InspectorPickerRow::InspectorPickerRow(const QString& label, QList<LabeledOption> options,
                                       std::function<int()> read, std::function<void(int)> write,
                                       QWidget* parent)
    : QWidget(parent), read_(std::move(read)), write_(std::move(write)) {
    QHBoxLayout* row = labelledRow(label, this);
    combo_ = new QComboBox(this);
    combo_->setAccessibleName(label);
    for (const LabeledOption& option : options) {
        combo_->addItem(option.label, option.value);
    }
    // activated comes only from the user, also when the current option is chosen again, so the
    // writer must be set and bear repeated values.
    connect(combo_, &QComboBox::activated, this,
            [this](int index) { write_(combo_->itemData(index).toInt()); });
    row->addWidget(combo_, 1);
    refresh();
}

InspectorPickerRow::InspectorPickerRow(const QString& label,
                                       const QList<std::pair<int, QString>>& options,
                                       std::function<void(int)> chosen, QWidget* parent)
    : InspectorPickerRow(
          label,
          [&] {
              QList<LabeledOption> labelled;
              for (const auto& [value, text] : options) {
                  labelled.append({value, text});
              }
              // The empty reader passed after this list is what makes the row unbound: refresh()
              // then does nothing and the first option shows until select() is called.
              return labelled;
          }(),
          {}, std::move(chosen), parent) {}

// Installs the layout on the host, which must not have one yet.
QHBoxLayout* InspectorPickerRow::labelledRow(const QString& label, QWidget* host) {
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* title = new QLabel(label, host);
    title->setTextFormat(Qt::PlainText);
    // The column of the value rows, widened to the label where its text needs more ("Click
    // Source"): a label is never cut off.
    title->setMinimumWidth(InspectorValueRow::kLabelWidth);
    // Fixed takes the text's own width, but not less than the minimum: with a column of 76, a text
    // of 40 gets 76 and one of 90 gets 90.
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    Style::apply(title, TextStyle::body);
    row->addWidget(title);
    return row;
}

void InspectorPickerRow::refresh() {
    if (read_) {
        select(read_());
    }
}

void InspectorPickerRow::select(int value) {
    const QSignalBlocker blocker(combo_);
    // A value without an option gives -1, which leaves the box with nothing selected.
    const int index = combo_->findData(value);
    if (index != combo_->currentIndex()) {
        combo_->setCurrentIndex(index);
    }
}

}  // namespace quillorbit
