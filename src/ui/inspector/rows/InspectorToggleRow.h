#pragma once

#include "model/StylePreset.h"

#include <QCheckBox>

#include <functional>

namespace quillorbit {

class InspectorBindings;

// A labelled switch over a value the caller reads and writes; a click writes at once and
// refresh() shows the stored value.
class InspectorToggleRow : public QCheckBox {
  public:
    InspectorToggleRow(const QString& label, std::function<bool()> read,
                       std::function<void(bool)> write, QWidget* parent = nullptr);

    // A switch over a style field through `bindings`.
    static InspectorToggleRow* ofStyle(InspectorBindings& bindings, const QString& label,
                                       bool StylePreset::*field);

    void refresh();

  private:
    std::function<bool()> read_;
    std::function<void(bool)> write_;
};

}  // namespace quillorbit
