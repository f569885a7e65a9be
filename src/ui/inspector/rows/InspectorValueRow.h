#pragma once

#include "ui/inspector/InspectorBindings.h"
#include "ui/tools/DeferredDoubleSliderRow.h"
#include "ui/tools/DeferredFloatSliderRow.h"

namespace quillorbit {

// The inspector's labelled value rows: a deferred slider row with a 76-point label column, a
// 48-point value column, no step, and the value text of its type (see InspectorValueText). The
// bound value is written once per drag, when it ends.
class InspectorValueRow {
  public:
    static DeferredDoubleSliderRow* ofDouble(const QString& label, std::function<double()> read,
                                             std::function<void(double)> write, double lower,
                                             double upper, const QString& suffix, QWidget* parent);
    static DeferredFloatSliderRow* ofFloat(const QString& label, std::function<float()> read,
                                           std::function<void(float)> write, float lower,
                                           float upper, const QString& suffix, QWidget* parent);
    // A geometry value (points, scales): "2.0x", "12px".
    static DeferredDoubleSliderRow* ofGeometry(const QString& label, std::function<double()> read,
                                               std::function<void(double)> write, double lower,
                                               double upper, const QString& suffix,
                                               QWidget* parent);

    // Rows over a style field through `bindings`.
    static DeferredFloatSliderRow* styleFloat(InspectorBindings& bindings, const QString& label,
                                              float StylePreset::*field, float lower, float upper,
                                              const QString& suffix, QWidget* parent);
    static DeferredDoubleSliderRow* styleGeometry(InspectorBindings& bindings, const QString& label,
                                                  double StylePreset::*field, double lower,
                                                  double upper, const QString& suffix,
                                                  QWidget* parent);

    static constexpr int kLabelWidth = 76;
    static constexpr int kValueWidth = 48;
};

}  // namespace quillorbit
