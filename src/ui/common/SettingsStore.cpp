#include "ui/common/SettingsStore.h"

namespace quillorbit {

void SettingsStore::setValue(const QString& key, const QVariant& value) {
    defaults_.setValue(key, value);
    emit changed(key);
}

void SettingsStore::remove(const QString& key) {
    defaults_.remove(key);
    emit changed(key);
}

}  // namespace quillorbit
