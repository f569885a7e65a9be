#pragma once

#include "ui/commands/ActionSurface.h"

#include <QFuture>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quillorbit {

// What running an action gave: a status line at once (or none), or a status line while it
// runs and a future of the line to show when it ends. Such a future never fails: the work
// turns its failure into its message.
struct ActionRun {
    std::optional<QString> status;
    QString runningStatus;
    std::optional<QFuture<QString>> pending;

    static ActionRun done(std::optional<QString> status = std::nullopt) {
        return {std::move(status), {}, std::nullopt};
    }
    static ActionRun later(QString running, QFuture<QString> finished) {
        return {std::nullopt, std::move(running), std::move(finished)};
    }
};

// One command of the editor: its identifier, title, symbol, default keys, when it may run,
// and what it does for the place that started it.
struct EditorAction {
    QString id;
    QString title;
    QString symbol;
    QList<QKeySequence> shortcuts;
    // Whether it may run now; none: always.
    std::function<bool()> enabled;
    std::function<ActionRun(ActionSurface from)> run;
};

// The editor's commands, one implementation each, for every place that offers them: the
// actions menu, the command palette, the window's keys and the inspector's buttons. An action
// whose work runs in the background is disabled until it ends, whoever started it; its status
// lines (the running one, then the outcome) are reported through statusReported with the place
// that started it. Main thread only.
class EditorActionRegistry : public QObject {
    Q_OBJECT

  public:
    explicit EditorActionRegistry(QObject* parent = nullptr);

    // Adds `action`, replacing one of the same identifier.
    void add(EditorAction action);
    const EditorAction* find(const QString& id) const;
    // The identifiers in the order they were added.
    const QStringList& ids() const { return order_; }

    bool isRunning(const QString& id) const { return running_.contains(id); }
    // Known, not running, and its own rule allows it.
    bool isEnabled(const QString& id) const;

    // Runs the action for `from` when it is enabled; whether it ran.
    bool trigger(const QString& id, ActionSurface from = ActionSurface::window);
    // Runs the enabled action whose default keys are `key` with `modifiers` (Shift is
    // dropped when no action names it, and the keypad flag always); whether one ran.
    bool triggerKey(int key, Qt::KeyboardModifiers modifiers);
    // The action of those keys, enabled or not; empty when none.
    QString actionForKey(int key, Qt::KeyboardModifiers modifiers) const;

  signals:
    // An action may have changed whether it is enabled (a run started or ended).
    void stateChanged();
    // A status line of a run of `id` that `from` started, worded for `from`.
    void statusReported(const QString& id, const QString& status, ActionSurface from);

  private:
    QString actionForKeys(const QKeySequence& keys) const;

    QHash<QString, EditorAction> actions_;
    QStringList order_;
    QSet<QString> running_;
};

}  // namespace quillorbit
