#pragma once

#include "platform/desktop/UserDefaults.h"

#include <QObject>

namespace quillorbit {

// The user's settings as the views share them: one store over the user defaults that tells
// every view bound to a key when its value changes, so that all of them follow at once.
// Main thread only.
class SettingsStore : public QObject {
    Q_OBJECT

  public:
    explicit SettingsStore(UserDefaults& defaults, QObject* parent = nullptr);

    QVariant value(const QString& key) const;
    // The stored number, or `fallback` when the key is unset or not a number (a stored value
    // that is not finite is returned as it is).
    double number(const QString& key, double fallback) const;
    // Stores `value` at once; emits changed(key) when the stored value differs.
    void setValue(const QString& key, const QVariant& value);
    // Removes the key; emits changed(key) when it was set.
    void remove(const QString& key);

  signals:
    void changed(const QString& key);

  private:
    UserDefaults& defaults_;
};

}  // namespace quillorbit
