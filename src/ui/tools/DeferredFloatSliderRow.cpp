/*
 * Adapts float accessors to the double row by wrapping them in converting lambdas, so all slider
 * behaviour stays in the base class.
 */
#include "ui/tools/DeferredFloatSliderRow.h"

#include <utility>

namespace quillorbit {

DeferredFloatSliderRow::DeferredFloatSliderRow(Spec spec, std::function<float()> read,
                                               std::function<void(float)> write, QWidget* parent)
    : DeferredDoubleSliderRow(
          widened(std::move(spec)), [read = std::move(read)] { return double(read()); },
          [write = std::move(write)](double v) { write(static_cast<float>(v)); }, parent) {}

SliderRowSpec DeferredFloatSliderRow::widened(Spec spec) {
    SliderRowSpec out;
    out.title = std::move(spec.title);
    out.lower = spec.lower;
    out.upper = spec.upper;
    out.step = spec.step;
    out.labelWidth = spec.labelWidth;
    out.valueWidth = spec.valueWidth;
    // An empty formatter is left empty so that the row falls back to its plain number text; a
    // wrapper around it would look set and throw when called.
    if (spec.formatter) {
        out.formatter = [f = std::move(spec.formatter)](double v) {
            return f(static_cast<float>(v));
        };
    }
    return out;
}

}  // namespace quillorbit
