#pragma once

#include "ui/inspector/InspectorSections.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace quillorbit {

class BackgroundImageChoices;
class EditorActionRegistry;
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
    // Asks for a colour, opacity included, starting from the given one; nothing when the
    // choice was cancelled.
    std::function<std::optional<QColor>(const QColor&, QWidget*)> chooseColor = {};
    // The background-image actions and recent pictures, one set for the cards of both modes.
    BackgroundImageChoices* backgroundImages = nullptr;
    // Presents the caption editor over the panel.
    std::function<void()> showCaptionEditor = [] {};
    // The editor's commands, which the cards' action buttons run; none outside a window.
    EditorActionRegistry* actions = nullptr;
};

}  // namespace quillorbit
