#pragma once

#include "ui/tools/SliderDraft.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QSlider;

namespace quillorbit {

// What a slider row shows and the range it slides over.
struct SliderRowSpec {
    QString title;  // may be empty
    double lower = 0;
    double upper = 1;
    std::optional<double> step;  // none: continuous
    int labelWidth = 0;          // an empty title with width 0 gives no label column
    int valueWidth = 48;
    std::function<QString(double)> formatter;
};

// A label, a slider and a value text bound to a value the caller owns: `read` gives it
// whenever the row refreshes, `write` receives it once per gesture, when the drag ends, clamped
// into the range (see SliderDraft). Changes made elsewhere show on refresh() while no drag is
// in progress. Main thread only.
class DeferredDoubleSliderRow : public QWidget {
    Q_OBJECT

  public:
    DeferredDoubleSliderRow(SliderRowSpec spec, std::function<double()> read,
                            std::function<void(double)> write, QWidget* parent = nullptr);

    // A new range or formatter; a draft in progress is kept and clamped into the new range
    // at its release.
    void setRange(double lower, double upper);
    void setFormatter(std::function<QString(double)> formatter);
    // Shows the bound value again (unclamped) unless a drag holds a draft.
    void refresh();

    QString valueText() const;
    const QString& title() const { return spec_.title; }
    QSlider* slider() const { return slider_; }
    const SliderDraft& draft() const { return draft_; }

  private:
    int ticks() const;
    double valueAt(int position) const;
    int positionOf(double value) const;
    void showValue(double value);
    void onPressed();
    void onChanged(int position);
    void onReleased();
    void commit(std::optional<double> value);

    SliderRowSpec spec_;
    std::function<double()> read_;
    std::function<void(double)> write_;
    SliderDraft draft_;
    QLabel* label_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* value_ = nullptr;
};

}  // namespace quillorbit
