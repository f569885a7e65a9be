/*
 * A label and a combo box tied to an integer value by two callbacks. The user's choice goes out
 * through the write callback, and refresh() brings the stored value back in by looking up its item
 * data.
 */
#include "ui/inspector/InspectorPickerRow.h"

#include "ui/inspector/InspectorCardControls.h"
#include "ui/inspector/InspectorValueRow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace quillorbit {

InspectorPickerRow::InspectorPickerRow(const QString& label, QList<LabeledOption> options,
                                       std::function<int()> read, std::function<void(int)> write,
                                       QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      read_(std::move(read)),
      write_(std::move(write)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* title = new QLabel(label, this);
    title->setTextFormat(Qt::PlainText);
    title->setFixedWidth(InspectorValueRow::kLabelWidth);
    combo_ = new QComboBox(this);
    combo_->setAccessibleName(label);
    for (const LabeledOption& option : options_) {
        combo_->addItem(option.label, option.value);
    }
    row->addWidget(title);
    row->addWidget(combo_, 1);
    // The activated signal comes from user interaction only, so refresh() selecting an item cannot
    // cause a write. Items were added in the order of options_, which lets the index serve for
    // both.
    connect(combo_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < options_.size()) {
            write_(options_[index].value);
        }
    });
    refresh();
}

void InspectorPickerRow::refresh() {
    const int stored = read_();
    // A stored value that matches no option gives index -1, leaving the combo box with nothing
    // selected. While the box has the focus its selection stays as it is.
    InspectorCardControls::quietly(combo_,
                                   [&](QComboBox* c) { c->setCurrentIndex(c->findData(stored)); });
}

QString InspectorPickerRow::currentLabel() const {
    return combo_->currentText();
}

}  // namespace quillorbit
