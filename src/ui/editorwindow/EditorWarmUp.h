#pragma once

#include "ui/common/UiWarmUp.h"

#include <vector>

namespace quillorbit {

class KeyboardShortcutManager;
class SettingsStore;

// The warm-up steps of the editor window. The first editor of a process would otherwise pay, in
// the one turn that makes it, for everything done there for the first time: the code of every
// view paged in, the style's polish of each kind of control, static tables, the compositor.
// These steps make an editor window on an empty project, hidden and on a command bus of its
// own, paint each of its views offscreen a few at a time, and delete it: every step stays a
// short turn, and the editor the user opens later is made as quickly as any after it.
//
// The window reads `settings` as a real one would and writes nothing to it; it has no frame
// readers or sound players, saves no document and never shows. `settings` and `shortcuts` must
// outlive the steps. Main thread only.
class EditorWarmUp {
  public:
    static std::vector<UiWarmUp::Step> steps(SettingsStore& settings,
                                             KeyboardShortcutManager& shortcuts);
};

}  // namespace quillorbit
