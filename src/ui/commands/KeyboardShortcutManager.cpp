/*
 * Keeps the key binding of each action, saves changes to the settings and turns matching key
 * presses into messages on the command bus. Construction lays down the defaults and then puts the
 * saved bindings over them. Each later change goes through the table, the settings and
 * shortcutsChanged, in that order, so listeners find the new state already saved. Setting a
 * binding takes its combination away from any other action that had it. While a shortcut is being
 * captured or a text field is being edited, presses match nothing.
 */
#include "ui/commands/KeyboardShortcutManager.h"

#include "ui/commands/ShortcutMonitor.h"
#include "ui/common/CommandBus.h"
#include "ui/common/SettingsStore.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace quillorbit {

KeyboardShortcutManager::KeyboardShortcutManager(SettingsStore& settings, CommandBus& bus,
                                                 QObject* parent)
    : QObject(parent), settings_(settings), bus_(bus) {
    // The defaults must come first: the saved rows only overwrite, and setupDefaultShortcuts()
    // clears the table.
    setupDefaultShortcuts();
    loadPersistedShortcuts();
}

KeyboardShortcutManager::~KeyboardShortcutManager() {
    stopMonitoring();
}

std::optional<KeyboardShortcut> KeyboardShortcutManager::shortcut(ShortcutAction action) const {
    const auto it = shortcuts_.find(action);
    if (it == shortcuts_.end()) {
        return std::nullopt;
    }
    return *it;
}

void KeyboardShortcutManager::setShortcut(const KeyboardShortcut& shortcut, ShortcutAction action) {
    // An action that held this combination is left without a binding, and shortcut() then returns
    // nothing for it.
    removeShortcutConflicts(shortcut, action);
    shortcuts_.insert(action, shortcut);
    persistShortcuts();
    emit shortcutsChanged();
}

void KeyboardShortcutManager::resetShortcut(ShortcutAction action) {
    // Goes through setShortcut(), so the default is also taken back from another action that uses
    // it by now.
    setShortcut(ShortcutActions::defaultShortcut(action), action);
}

void KeyboardShortcutManager::resetAllShortcuts() {
    setupDefaultShortcuts();
    persistShortcuts();
    emit shortcutsChanged();
}

void KeyboardShortcutManager::setCapturingShortcut(bool capturing) {
    if (capturing != isCapturingShortcut_) {
        isCapturingShortcut_ = capturing;
        emit capturingShortcutChanged(capturing);
    }
}

bool KeyboardShortcutManager::isTextInputFocused() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) {
        return false;
    }
    // A read-only field takes no typing, so shortcuts keep working while it has the focus.
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        return !line->isReadOnly();
    }
    if (auto* text = qobject_cast<QTextEdit*>(focus)) {
        return !text->isReadOnly();
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        return !plain->isReadOnly();
    }
    // A spin box holds the focus itself on behalf of its inner line edit, so the QLineEdit test
    // above does not catch it; the same goes for an editable combo box.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus)) {
        return !spin->isReadOnly();
    }
    if (auto* combo = qobject_cast<QComboBox*>(focus)) {
        return combo->isEditable();
    }
    return false;
}

std::optional<ShortcutAction> KeyboardShortcutManager::matchingAction(
    const QKeyEvent& event, std::optional<bool> isTextInputActive) const {
    if (isCapturingShortcut_) {
        return std::nullopt;
    }
    // A value given by the caller overrides the focus test.
    if (isTextInputActive.value_or(isTextInputFocused())) {
        return std::nullopt;
    }
    const auto pressed = KeyboardShortcut::from(event);
    if (!pressed) {
        return std::nullopt;
    }
    // Goes through the actions in their listed order, so the first match wins if two defaults are
    // the same.
    for (ShortcutAction action : ShortcutActions::all()) {
        const auto bound = shortcut(action);
        if (bound && *bound == *pressed) {
            return action;
        }
    }
    return std::nullopt;
}

bool KeyboardShortcutManager::handleKeyEvent(const QKeyEvent& event) {
    const auto action = matchingAction(event);
    if (!action) {
        return false;
    }
    // Sent before the post, so directly connected listeners know the press is used up before the
    // command goes out.
    emit keyPressConsumed(event.nativeScanCode(), event.timestamp());
    bus_.post(ShortcutActions::notificationName(*action));
    return true;
}

void KeyboardShortcutManager::startMonitoring() {
    // A second call must not install another filter, or one press would be handled twice.
    if (monitor_) {
        return;
    }
    monitor_ = new ShortcutMonitor(this);
    qApp->installEventFilter(monitor_);
}

void KeyboardShortcutManager::stopMonitoring() {
    if (monitor_) {
        qApp->removeEventFilter(monitor_);
        delete monitor_;
        monitor_ = nullptr;
    }
}

void KeyboardShortcutManager::setupDefaultShortcuts() {
    shortcuts_.clear();
    for (ShortcutAction action : ShortcutActions::all()) {
        shortcuts_.insert(action, ShortcutActions::defaultShortcut(action));
    }
}

void KeyboardShortcutManager::loadPersistedShortcuts() {
    const QVariant stored = settings_.value(storageKey());
    // A value of another type is left in the settings, and the defaults stay in force.
    if (!stored.isValid() || stored.typeId() != QMetaType::QByteArray) {
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(stored.toByteArray(), &parseError);
    QList<std::pair<ShortcutAction, KeyboardShortcut>> elements;
    // The rows are collected first and applied only when the whole array has been read, so one bad
    // row cannot leave the table half changed.
    bool valid = parseError.error == QJsonParseError::NoError && document.isArray();
    for (const QJsonValue& element : document.array()) {
        if (!valid) {
            break;
        }
        const QJsonObject object = element.toObject();
        const QJsonValue title = object.value(QStringLiteral("action"));
        const auto action =
            title.isString() ? ShortcutActions::fromTitle(title.toString()) : std::nullopt;
        const auto shortcut = KeyboardShortcut::fromJson(object.value(QStringLiteral("shortcut")));
        if (!element.isObject() || !action || !shortcut) {
            valid = false;
            break;
        }
        elements.append({*action, *shortcut});
    }
    if (!valid) {
        // Bad data is removed from the settings as a whole, and the defaults remain.
        settings_.remove(storageKey());
        return;
    }
    for (const auto& [action, shortcut] : elements) {
        // Frees the combination from a default or an earlier row, so the later row wins. An action
        // without a saved row keeps its default unless a saved row claims it.
        removeShortcutConflicts(shortcut, action);
        shortcuts_.insert(action, shortcut);
    }
}

void KeyboardShortcutManager::persistShortcuts() {
    QList<std::pair<QString, KeyboardShortcut>> rows;
    for (auto it = shortcuts_.cbegin(); it != shortcuts_.cend(); ++it) {
        rows.append({ShortcutActions::title(it.key()), it.value()});
    }
    // Sorted by title, so the same bindings give the same stored text whatever order the container
    // yields.
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QJsonArray array;
    for (const auto& [title, shortcut] : rows) {
        array.append(QJsonObject{{QStringLiteral("action"), title},
                                 {QStringLiteral("shortcut"), shortcut.toJson()}});
    }
    settings_.setValue(storageKey(), QJsonDocument(array).toJson(QJsonDocument::Compact));
}

void KeyboardShortcutManager::removeShortcutConflicts(const KeyboardShortcut& shortcut,
                                                      ShortcutAction keeping) {
    for (auto it = shortcuts_.begin(); it != shortcuts_.end();) {
        if (it.key() != keeping && it.value() == shortcut) {
            // erase() returns the next entry, so only the other branch steps forward; stepping
            // here too would skip one.
            it = shortcuts_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace quillorbit
