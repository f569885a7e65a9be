#pragma once

#include <functional>

namespace quillorbit {

class EditorActionRegistry;
class EditorOperations;

// What the editor's actions ask of the window around them; an absent one does nothing.
struct EditorActionHooks {
    std::function<void()> openCaptions;
    std::function<void()> exportVideo;
    std::function<void()> fullPreview;
    // The time the window shows (the playhead when absent).
    std::function<double()> currentTime;
};

// The editor's commands, put into a registry: every row of the actions menu and the command
// palette, the window's own keys and the inspector's utility buttons. Each runs through the
// editor operations; what it reports is worded for the place that started it.
class EditorActionSet {
  public:
    EditorActionSet() = delete;

    static void install(EditorActionRegistry& registry, EditorOperations& operations,
                        EditorActionHooks hooks);
};

}  // namespace quillorbit
