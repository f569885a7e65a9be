/*
 * Stores the editor's actions by id and runs them on request, by id or by key. A trigger passes
 * isEnabled() first; work that ends at once reports its status directly, while background work
 * stays in running_ until its future finishes, which blocks a second start meanwhile. order_ keeps
 * the ids as first added and also decides which action wins when two share the same keys.
 */
#include "ui/commands/EditorActionRegistry.h"

#include "ui/common/FutureCallbacks.h"

namespace quillorbit {

EditorActionRegistry::EditorActionRegistry(QObject* parent) : QObject(parent) {}

void EditorActionRegistry::add(EditorAction action) {
    if (!actions_.contains(action.id)) {
        order_.append(action.id);
    }
    // Copied first, because moving the action into the table may empty its id.
    const QString id = action.id;
    actions_.insert(id, std::move(action));
}

const EditorAction* EditorActionRegistry::find(const QString& id) const {
    const auto it = actions_.constFind(id);
    return it == actions_.cend() ? nullptr : &*it;
}

bool EditorActionRegistry::isEnabled(const QString& id) const {
    const EditorAction* action = find(id);
    return action && !running_.contains(id) && (!action->enabled || action->enabled());
}

bool EditorActionRegistry::trigger(const QString& id, ActionSurface from) {
    if (!isEnabled(id)) {
        return false;
    }
    const EditorAction& action = *find(id);
    // An action without a run function counts as run, with no status.
    if (!action.run) {
        return true;
    }
    ActionRun run = action.run(from);
    if (!run.pending) {
        if (run.status) {
            emit statusReported(id, *run.status, from);
        }
        return true;
    }
    // Marked before the signal, so listeners that ask isEnabled() already get false; the callback
    // below likewise clears the mark before it signals.
    running_.insert(id);
    emit stateChanged();
    emit statusReported(id, run.runningStatus, from);
    whenFinished(this, *run.pending, [this, id, from](QFuture<QString> finished) {
        running_.remove(id);
        const QString failure = failureMessage(finished);
        const QString status = !failure.isEmpty()
                                   ? failure
                                   : (finished.resultCount() > 0 ? finished.result() : QString());
        emit stateChanged();
        if (!status.isEmpty()) {
            emit statusReported(id, status, from);
        }
    });
    return true;
}

QString EditorActionRegistry::actionForKeys(const QKeySequence& keys) const {
    for (const QString& id : order_) {
        if (actions_.value(id).shortcuts.contains(keys)) {
            return id;
        }
    }
    return {};
}

QString EditorActionRegistry::actionForKey(int key, Qt::KeyboardModifiers modifiers) const {
    modifiers &= ~Qt::KeypadModifier;
    const QString exact = actionForKeys(QKeySequence(QKeyCombination(modifiers, Qt::Key(key))));
    // A symbol typed with Shift arrives with that flag set: Shift and "+" is looked up as such
    // first, then as plain "+". The exact match wins.
    if (!exact.isEmpty() || !(modifiers & Qt::ShiftModifier)) {
        return exact;
    }
    return actionForKeys(
        QKeySequence(QKeyCombination(modifiers & ~Qt::ShiftModifier, Qt::Key(key))));
}

bool EditorActionRegistry::triggerKey(int key, Qt::KeyboardModifiers modifiers) {
    const QString id = actionForKey(key, modifiers);
    return !id.isEmpty() && trigger(id);
}

}  // namespace quillorbit
