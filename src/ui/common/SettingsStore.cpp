/*
 * Passes reads and writes through to the user defaults and emits changed after the write, so a
 * slot that reads the key back gets the new state.
 */
#include "ui/common/SettingsStore.h"

namespace quillorbit {

SettingsStore::SettingsStore(UserDefaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults) {}

QVariant SettingsStore::value(const QString& key) const {
    return defaults_.value(key);
}

double SettingsStore::number(const QString& key, double fallback) const {
    const QVariant v = defaults_.value(key);
    bool ok = false;
    const double d = v.toDouble(&ok);
    return v.isValid() && ok ? d : fallback;
}

void SettingsStore::setValue(const QString& key, const QVariant& value) {
    // Ends the loop in which a view writes back the value it was just told about.
    if (defaults_.value(key) == value) {
        return;
    }
    defaults_.setValue(key, value);
    emit changed(key);
}

void SettingsStore::remove(const QString& key) {
    if (!defaults_.value(key).isValid()) {
        return;
    }
    defaults_.remove(key);
    emit changed(key);
}

}  // namespace quillorbit
