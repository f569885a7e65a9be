#pragma once

#include "ui/inspector/story/OverlayOptionLabels.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QList>
#include <QWidget>

#include <functional>
#include <utility>

namespace quillorbit {

// A labelled pop-up picker over the cases of an enumeration: the label in the value rows'
// 76-point column (wider where its text needs more), the options in the given order. A choice by
// the user is handed to the writer at once. Bound to a reader, `refresh()` shows the stored case;
// unbound, `select` shows a case without reporting it.
class InspectorPickerRow : public QWidget {
  public:
    InspectorPickerRow(const QString& label, QList<LabeledOption> options,
                       std::function<int()> read, std::function<void(int)> write,
                       QWidget* parent = nullptr);
    InspectorPickerRow(const QString& label, const QList<std::pair<int, QString>>& options,
                       std::function<void(int)> chosen, QWidget* parent = nullptr);

    template <class E>
    static InspectorPickerRow* of(const QString& label, const QList<std::pair<E, QString>>& options,
                                  std::function<void(E)> chosen, QWidget* parent) {
        QList<std::pair<int, QString>> rows;
        for (const auto& [value, text] : options) {
            rows.append({static_cast<int>(value), text});
        }
        return new InspectorPickerRow(
            label, rows, [chosen = std::move(chosen)](int v) { chosen(static_cast<E>(v)); },
            parent);
    }

    // Shows the reader's case (a bound row); shown even while focused, since nothing is typed
    // into a picker.
    void refresh();
    void select(int value);
    // Lays `row` out as a labelled row: `label` in the 76-point column, or as wide as its text
    // where that is wider; the control follows.
    static QHBoxLayout* labelledRow(const QString& label, QWidget* row);
    QComboBox* combo() const { return combo_; }
    // The label of the option shown.
    QString currentLabel() const { return combo_->currentText(); }

  private:
    std::function<int()> read_;
    std::function<void(int)> write_;
    QComboBox* combo_ = nullptr;
};

}  // namespace quillorbit
