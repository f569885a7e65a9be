/*
 * Presents a range of doubles as a whole-number slider whose positions count steps from the
 * minimum. Dragging rewrites only the text; the slider's valueChanged then stores the value and
 * emits committed. Values set by code go the opposite way and emit nothing.
 */
#include "ui/editorwindow/ExportSliderRow.h"

#include "ui/common/Style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace quillorbit {

ExportSliderRow::ExportSliderRow(const QString& title, double minimum, double maximum, double step,
                                 std::function<QString(double)> formatter, QWidget* parent)
    : QWidget(parent),
      minimum_(minimum),
      step_(step),
      value_(minimum),
      formatter_(std::move(formatter)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(title, this);
    label->setFixedWidth(70);
    slider_ = new QSlider(Qt::Horizontal, this);
    // Rounding keeps the last step reachable: 0.3 / 0.1 is slightly under 3 in binary and
    // truncation would give 2. The step must not be zero.
    slider_->setRange(0, static_cast<int>(std::lround((maximum - minimum) / step)));
    slider_->setTracking(false);  // valueChanged only when the drag ends
    valueLabel_ = new QLabel(this);
    Style::apply(valueLabel_, TextStyle::caption, NamedColor::secondary);
    valueLabel_->setFixedWidth(64);
    valueLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(label);
    row->addWidget(slider_, 1);
    row->addWidget(valueLabel_);
    connect(slider_, &QSlider::sliderMoved, this,
            [this](int position) { valueLabel_->setText(formatter_(valueAt(position))); });
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        value_ = valueAt(position);
        valueLabel_->setText(formatter_(value_));
        emit committed(value_);
    });
    valueLabel_->setText(formatter_(value_));
}

void ExportSliderRow::setValue(double value) {
    value_ = value;
    // With the slider's signals blocked, committed is not emitted for a value set by code, but the
    // label has to be updated by hand. value_ keeps the exact number given, even when it lies
    // between two positions.
    const QSignalBlocker block(slider_);
    slider_->setValue(positionOf(value));
    valueLabel_->setText(formatter_(value));
}

QString ExportSliderRow::valueText() const {
    return valueLabel_->text();
}

double ExportSliderRow::valueAt(int position) const {
    return minimum_ + position * step_;
}

int ExportSliderRow::positionOf(double value) const {
    return static_cast<int>(std::lround((value - minimum_) / step_));
}

}  // namespace quillorbit
