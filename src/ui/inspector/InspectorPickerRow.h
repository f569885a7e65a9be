#pragma once

#include "ui/inspector/OverlayOptionLabels.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;

namespace quillorbit {

// A labelled pop-up picker over the cases of one enumeration, the label in the value rows'
// 76-point column. The chosen case is written at once; refresh() shows the stored one.
class InspectorPickerRow : public QWidget {
  public:
    InspectorPickerRow(const QString& label, QList<LabeledOption> options,
                       std::function<int()> read, std::function<void(int)> write,
                       QWidget* parent = nullptr);

    void refresh();
    QComboBox* comboBox() const { return combo_; }
    // The label of the option shown.
    QString currentLabel() const;

  private:
    QList<LabeledOption> options_;
    std::function<int()> read_;
    std::function<void(int)> write_;
    QComboBox* combo_ = nullptr;
};

}  // namespace quillorbit
