/*
 * Makes slider rows in two layers: the of... functions join a range, a label and a value formatter
 * to a pair of read and write functions, and the style... functions supply that pair for one style
 * field. Double rows share one helper, and geometry rows start as plain double rows whose
 * formatter is then replaced. Float rows have a row type of their own and are built separately.
 */
#include "ui/inspector/rows/InspectorValueRow.h"

#include "ui/inspector/rows/InspectorValueText.h"

namespace quillorbit {

namespace {

// The one place where double rows get their column widths. The spec is filled by position, so the
// order of the values must follow the fields of SliderRowSpec; the empty optional in fourth place
// means no step.
DeferredDoubleSliderRow* doubleRow(const QString& label, std::function<double()> read,
                                   std::function<void(double)> write, double lower, double upper,
                                   std::function<QString(double)> formatter, QWidget* parent) {
    SliderRowSpec spec{label,
                       lower,
                       upper,
                       std::nullopt,
                       InspectorValueRow::kLabelWidth,
                       InspectorValueRow::kValueWidth,
                       std::move(formatter)};
    return new DeferredDoubleSliderRow(std::move(spec), std::move(read), std::move(write), parent);
}

}  // namespace

DeferredDoubleSliderRow* InspectorValueRow::ofDouble(const QString& label,
                                                     std::function<double()> read,
                                                     std::function<void(double)> write,
                                                     double lower, double upper,
                                                     const QString& suffix, QWidget* parent) {
    return doubleRow(
        label, std::move(read), std::move(write), lower, upper,
        [suffix](double v) { return InspectorValueText::ofDouble(v, suffix); }, parent);
}

DeferredFloatSliderRow* InspectorValueRow::ofFloat(const QString& label,
                                                   std::function<float()> read,
                                                   std::function<void(float)> write, float lower,
                                                   float upper, const QString& suffix,
                                                   QWidget* parent) {
    // Repeats the layout of doubleRow() for the float spec, with the same widths, so that float
    // and double rows line up under each other. A change to one belongs in the other too.
    DeferredFloatSliderRow::Spec spec{
        label, lower, upper, std::nullopt, kLabelWidth, kValueWidth, [suffix](float v) {
            return InspectorValueText::ofFloat(v, suffix);
        }};
    return new DeferredFloatSliderRow(std::move(spec), std::move(read), std::move(write), parent);
}

DeferredDoubleSliderRow* InspectorValueRow::ofGeometry(const QString& label,
                                                       std::function<double()> read,
                                                       std::function<void(double)> write,
                                                       double lower, double upper,
                                                       const QString& suffix, QWidget* parent) {
    DeferredDoubleSliderRow* row =
        ofDouble(label, std::move(read), std::move(write), lower, upper, suffix, parent);
    // Replaces the two-decimal text that ofDouble() installed: 12 with "px" would read "12.00px"
    // and now reads "12px", and 2 with "x" goes from "2.00x" to "2.0x".
    row->setFormatter([suffix](double v) { return InspectorValueText::ofGeometry(v, suffix); });
    return row;
}

// `field` is a pointer to a member and names which float of the style to use, not where a style
// lies in memory. The row therefore keeps working when the bindings hand it values from a changed
// style. The bindings are held by reference and must outlive the row.
DeferredFloatSliderRow* InspectorValueRow::styleFloat(InspectorBindings& bindings,
                                                      const QString& label,
                                                      float StylePreset::*field, float lower,
                                                      float upper, const QString& suffix,
                                                      QWidget* parent) {
    return ofFloat(
        label, [&bindings, field] { return bindings.style(field); },
        [&bindings, field](float v) { bindings.setStyle(field, v); }, lower, upper, suffix, parent);
}

// Same binding as styleFloat(), for double fields and with the geometry text. The two differ in
// the field's type, so passing the wrong kind of field fails to compile.
DeferredDoubleSliderRow* InspectorValueRow::styleGeometry(InspectorBindings& bindings,
                                                          const QString& label,
                                                          double StylePreset::*field, double lower,
                                                          double upper, const QString& suffix,
                                                          QWidget* parent) {
    return ofGeometry(
        label, [&bindings, field] { return bindings.style(field); },
        [&bindings, field](double v) { bindings.setStyle(field, v); }, lower, upper, suffix,
        parent);
}

}  // namespace quillorbit
