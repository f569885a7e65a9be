#pragma once

#include "ui/inspector/InspectorSections.h"

#include <QString>

#include <functional>

namespace quillorbit {

class EditorVM;
class FilePanel;
class InspectorBindings;

// What the controls of every card share: the open editor, the bindings that write it, the file
// panels, the mode of the list the card sits in, and the panel's one status line.
struct InspectorCardContext {
    EditorVM& editor;
    InspectorBindings& bindings;
    FilePanel& files;
    InspectorMode mode;
    // Shows a sentence in the header's status line (kept until the next one).
    std::function<void(const QString&)> status;
    // Asks the editor window for the export sheet (the project is saved first by the caller).
    std::function<void()> requestExport;
    // Presents the caption editor over the panel.
    std::function<void()> showCaptionEditor = [] {};
};

}  // namespace quillorbit
