#pragma once

#include "editor/EditorProjectMetrics.h"
#include "editor/TimelineSelection.h"

#include <QString>

#include <functional>
#include <optional>

namespace quillorbit {

class EditorVM;

// The commands on the editor's selected timeline item (the keys' delete, move and trim): each
// goes through the item's own operation of the editor, with its rules, and returns whether it
// acted. Deleting takes the undo step of the item's remove operation (key presses' included);
// moving and trimming take none, as the update operations they go through take none (see
// EditorVM, History). Main thread, like the editor.
class SelectedItemCommands {
  public:
    explicit SelectedItemCommands(EditorVM& editor) : editor_(editor) {}

    // Removes the item; a selection of an item that no longer exists is cleared instead.
    bool remove();
    // Moves the item by `delta` seconds keeping its length, inside the recording.
    bool nudge(double delta);
    // Moves the item's end by `delta` seconds (its own rules keep a least length).
    bool extendEnd(double delta);
    // Moves a selected overlay's rectangle by (dx, dy) of the frame.
    bool nudgeOverlay(double dx, double dy);
    // "zoom", "cut", "text overlay", "intro card", ...; absent without a (present) item.
    std::optional<QString> label() const;

  private:
    bool exists(const TimelineSelection& item) const;
    // Applies `range(start, end)` to the item through its own timing operation.
    bool retime(const std::function<TimeRange(double start, double end)>& range);

    EditorVM& editor_;
};

}  // namespace quillorbit
