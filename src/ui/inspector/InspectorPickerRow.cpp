#include "ui/inspector/InspectorPickerRow.h"

#include "ui/common/Style.h"
#include "ui/inspector/InspectorValueRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace quillorbit {

InspectorPickerRow::InspectorPickerRow(const QString& label,
                                       const QList<std::pair<int, QString>>& options,
                                       std::function<void(int)> chosen, QWidget* parent)
    : QWidget(parent) {
    QHBoxLayout* row = labelledRow(label, this);
    combo_ = new QComboBox(this);
    combo_->setAccessibleName(label);
    for (const auto& [value, text] : options) {
        combo_->addItem(text, value);
    }
    connect(combo_, &QComboBox::activated, this, [this, chosen = std::move(chosen)](int index) {
        chosen(combo_->itemData(index).toInt());
    });
    row->addWidget(combo_, 1);
}

QHBoxLayout* InspectorPickerRow::labelledRow(const QString& label, QWidget* host) {
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* title = new QLabel(label, host);
    title->setTextFormat(Qt::PlainText);
    title->setFixedWidth(InspectorValueRow::kLabelWidth);
    Style::apply(title, TextStyle::body);
    row->addWidget(title);
    return row;
}

void InspectorPickerRow::select(int value) {
    // Shown even while focused (after an undo, say): nothing is typed into a picker.
    const QSignalBlocker blocker(combo_);
    const int index = combo_->findData(value);
    if (index != combo_->currentIndex()) {
        combo_->setCurrentIndex(index);
    }
}

}  // namespace quillorbit
