/*
 * Maps a real-valued range onto the integer positions of a slider and holds back writes while the
 * thumb is dragged. A press starts a draft from the bound value, moves change the draft and the
 * text, and the release hands the result to commit(). A change without a draft, such as one from
 * the keyboard, is committed at once. After a commit the bound value is read again, and
 * programmatic slider moves are made with signals blocked so that showing a value doesn't write
 * it.
 */
#include "ui/tools/DeferredDoubleSliderRow.h"

#include "ui/common/Style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillorbit {

namespace {

QString formatted(const SliderRowSpec& spec, double value) {
    return spec.formatter ? spec.formatter(value) : QString::number(value);
}

// The value column holds the texts of both ends of the range, so no value in it is cut; it is
// never narrower than the row asks.
void fitValueColumn(QLabel& value, const SliderRowSpec& spec) {
    const QFontMetrics metrics(value.font());
    int width = spec.valueWidth;
    for (const double end : {spec.lower, spec.upper}) {
        // The 2 extra pixels keep the text from filling the label exactly.
        width = std::max(width, metrics.horizontalAdvance(formatted(spec, end)) + 2);
    }
    value.setFixedWidth(width);
}

// A value outside the range (the bound value is shown unclamped) widens the column too.
void showText(QLabel& value, const QString& text) {
    value.setText(text);
    const int needed = value.fontMetrics().horizontalAdvance(text) + 2;
    // The column only grows here, so the slider doesn't jump as texts get shorter while dragging.
    // fitValueColumn() sets it afresh for a new range or formatter.
    if (needed > value.minimumWidth()) {
        value.setFixedWidth(needed);
    }
}

}  // namespace

namespace {
// Positions of a continuous slider.
constexpr int kContinuousTicks = 1000;
}  // namespace

DeferredDoubleSliderRow::DeferredDoubleSliderRow(SliderRowSpec spec, std::function<double()> read,
                                                 std::function<void(double)> write, QWidget* parent)
    : QWidget(parent), spec_(std::move(spec)), read_(std::move(read)), write_(std::move(write)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    if (!spec_.title.isEmpty() || spec_.labelWidth > 0) {
        label_ = new QLabel(spec_.title, this);
        Style::apply(label_, TextStyle::body);
        label_->setFixedWidth(spec_.labelWidth);
        label_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        layout->addWidget(label_);
    }
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(0, ticks());
    slider_->setPageStep(std::max(1, ticks() / 10));
    layout->addWidget(slider_, 1);
    value_ = new QLabel(this);
    Style::apply(value_, TextStyle::caption, NamedColor::secondary);
    value_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    layout->addWidget(value_);
    fitValueColumn(*value_, spec_);

    // Connected after the range is set, so building the row can't trigger a write.
    connect(slider_, &QSlider::sliderPressed, this, &DeferredDoubleSliderRow::onPressed);
    connect(slider_, &QSlider::valueChanged, this, &DeferredDoubleSliderRow::onChanged);
    connect(slider_, &QSlider::sliderReleased, this, &DeferredDoubleSliderRow::onReleased);
    refresh();
}

void DeferredDoubleSliderRow::setRange(double lower, double upper) {
    spec_.lower = lower;
    spec_.upper = upper;
    // A smaller range can make the slider move its position and signal it, which onChanged() would
    // take for a user's change.
    const QSignalBlocker block(slider_);
    slider_->setRange(0, ticks());
    slider_->setPageStep(std::max(1, ticks() / 10));
    fitValueColumn(*value_, spec_);
    refresh();
}

void DeferredDoubleSliderRow::setFormatter(std::function<QString(double)> formatter) {
    spec_.formatter = std::move(formatter);
    fitValueColumn(*value_, spec_);
    refresh();
}

void DeferredDoubleSliderRow::refresh() {
    showValue(draft_.shown(read_()));
}

QString DeferredDoubleSliderRow::valueText() const {
    return value_->text();
}

int DeferredDoubleSliderRow::ticks() const {
    const double span = spec_.upper - spec_.lower;
    // Written this way round, the test also catches NaN along with empty and reversed ranges. They
    // get the single position 0.
    if (!(span > 0)) {
        return 0;
    }
    if (spec_.step && *spec_.step > 0) {
        // From 0 to 2 in steps of 0.5 there are 4 ticks, so positions 0 to 4. Rounding absorbs
        // floating-point error in the quotient, and the cap keeps a tiny step from overflowing the
        // int.
        return static_cast<int>(std::lround(std::min(span / *spec_.step, 1e6)));
    }
    return kContinuousTicks;
}

double DeferredDoubleSliderRow::valueAt(int position) const {
    const int n = ticks();
    if (n == 0) {
        return spec_.lower;
    }
    if (spec_.step && *spec_.step > 0) {
        return spec_.lower + position * *spec_.step;
    }
    return spec_.lower + (spec_.upper - spec_.lower) * position / n;
}

// The inverse of valueAt() for values on the grid: with 0 to 2 in steps of 0.5, 1.5 gives 1.5 / 2
// * 4 = 3, and position 3 gives 1.5 again. With no ticks it returns before dividing by the span.
int DeferredDoubleSliderRow::positionOf(double value) const {
    const int n = ticks();
    const double clamped = SliderDraft::clamp(value, spec_.lower, spec_.upper);
    if (n == 0) {
        return 0;
    }
    return static_cast<int>(std::lround((clamped - spec_.lower) / (spec_.upper - spec_.lower) * n));
}

void DeferredDoubleSliderRow::showValue(double value) {
    showText(*value_, formatted(spec_, value));
    // While the user holds the thumb only the text follows, so a refresh from elsewhere can't pull
    // it from under the pointer.
    if (!slider_->isSliderDown()) {
        const QSignalBlocker block(slider_);
        slider_->setValue(positionOf(value));
    }
}

void DeferredDoubleSliderRow::onPressed() {
    draft_.press(read_());
    refresh();
}

void DeferredDoubleSliderRow::onChanged(int position) {
    // A returned value means that no drag is holding it back. With none, the draft is in progress
    // and is read for the text.
    const std::optional<double> now = draft_.change(valueAt(position), spec_.lower, spec_.upper);
    if (now) {
        commit(now);
    } else {
        showText(*value_, formatted(spec_, *draft_.draft()));
    }
}

void DeferredDoubleSliderRow::onReleased() {
    commit(draft_.release(spec_.lower, spec_.upper));
}

void DeferredDoubleSliderRow::commit(std::optional<double> value) {
    // The write runs the caller's code, which may delete this row; the guarded pointer then turns
    // null and no member is touched.
    const QPointer<DeferredDoubleSliderRow> self(this);
    if (value) {
        write_(*value);
    }
    // The stored value may differ from the written one (the editor repairs what it stores):
    // show what was stored.
    if (self) {
        refresh();
    }
}

}  // namespace quillorbit
