#include "platform/desktop/SettingsUserDefaults.h"

namespace quillorbit {

SettingsUserDefaults::SettingsUserDefaults()
    : settings_(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("QuillOrbit"),
                QStringLiteral("QuillOrbit")) {}

SettingsUserDefaults::SettingsUserDefaults(const QString& iniPath)
    : settings_(iniPath, QSettings::IniFormat) {}

QVariant SettingsUserDefaults::value(const QString& key) const {
    return settings_.value(key);
}

void SettingsUserDefaults::setValue(const QString& key, const QVariant& value) {
    // The INI form writes a QStringList as comma-separated text, which reads back as a single
    // text when the list has one element and as nothing when it is empty; a QVariantList
    // keeps its type.
    if (value.typeId() == QMetaType::QStringList) {
        QVariantList list;
        for (const QString& s : value.toStringList()) {
            list.append(s);
        }
        settings_.setValue(key, list);
    } else {
        settings_.setValue(key, value);
    }
    settings_.sync();
}

void SettingsUserDefaults::remove(const QString& key) {
    settings_.remove(key);
    settings_.sync();
}

}  // namespace quillorbit
