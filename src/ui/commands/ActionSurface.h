#pragma once

namespace quillorbit {

// The place an editor action was started from: the window (its actions menu, command palette,
// keys and toolbar) or the inspector panel. That place words the action's status lines and is
// the one that shows them.
enum class ActionSurface { window, inspector };

}  // namespace quillorbit
