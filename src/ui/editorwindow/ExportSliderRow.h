#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QSlider;

namespace quillorbit {

// A labelled slider of the export sheet over a value in [minimum, maximum] by `step`. The
// value text follows the drag; the value itself is committed once, when the drag ends (or at
// once for a click or key).
class ExportSliderRow : public QWidget {
    Q_OBJECT

  public:
    ExportSliderRow(const QString& title, double minimum, double maximum, double step,
                    std::function<QString(double)> formatter, QWidget* parent = nullptr);

    double value() const { return value_; }
    void setValue(double value);
    QSlider* slider() const { return slider_; }
    QString valueText() const;

  signals:
    void committed(double value);

  private:
    double valueAt(int position) const;
    int positionOf(double value) const;

    double minimum_;
    double step_;
    double value_;
    std::function<QString(double)> formatter_;
    QSlider* slider_ = nullptr;
    QLabel* valueLabel_ = nullptr;
};

}  // namespace quillorbit
