/*
 * Connects a check box to a pair of functions: a change of state calls `write_`, and refresh()
 * sets the state from `read_` without writing it back.
 */
#include "ui/inspector/rows/InspectorToggleRow.h"

#include "ui/inspector/InspectorBindings.h"
#include "ui/inspector/InspectorCardControls.h"

namespace quillorbit {

InspectorToggleRow::InspectorToggleRow(const QString& label, std::function<bool()> read,
                                       std::function<void(bool)> write, QWidget* parent)
    : QCheckBox(label, parent), read_(std::move(read)), write_(std::move(write)) {
    connect(this, &QCheckBox::toggled, this, [this](bool on) { write_(on); });
    refresh();
}

// The row is made without a parent, so the caller has to place it in a layout or own it. It refers
// to `b` on each read and write, so the bindings must outlive it.
InspectorToggleRow* InspectorToggleRow::ofStyle(InspectorBindings& b, const QString& label,
                                                bool StylePreset::*field) {
    return new InspectorToggleRow(
        label, [&b, field] { return b.style(field); },
        [&b, field](bool on) { b.setStyle(field, on); });
}

// setChecked() emits toggled whenever the state changes, by program as well as by click. Without
// the blocker, a refresh would write the value it just read as if the user had switched it.
void InspectorToggleRow::refresh() {
    const bool stored = read_();
    // A toggle keeps no focus of its own that a refresh must respect: always show the value.
    const QSignalBlocker blocker(this);
    setChecked(stored);
}

}  // namespace quillorbit
