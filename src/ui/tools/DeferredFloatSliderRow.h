#pragma once

#include "ui/tools/DeferredDoubleSliderRow.h"

namespace quillorbit {

// A slider row over a 32-bit value: the value, range and formatter are widened to double for
// the row, and the released value reaches the caller as the nearest float. (A `CGFloat` row is
// the double row itself.)
class DeferredFloatSliderRow : public DeferredDoubleSliderRow {
  public:
    struct Spec {
        QString title;
        float lower = 0;
        float upper = 1;
        std::optional<double> step;
        int labelWidth = 0;
        int valueWidth = 48;
        std::function<QString(float)> formatter;
    };

    DeferredFloatSliderRow(Spec spec, std::function<float()> read, std::function<void(float)> write,
                           QWidget* parent = nullptr);

  private:
    static SliderRowSpec widened(Spec spec);
};

}  // namespace quillorbit
