#pragma once

#include "platform/desktop/UserDefaults.h"

#include <QSettings>

namespace quillorbit {

// User defaults in a QSettings INI file. Lists are stored with their type, so a list of one
// text reads back as a list, not as a text.
class SettingsUserDefaults : public UserDefaults {
  public:
    // The application's own file (~/.config/QuillOrbit/QuillOrbit.ini).
    SettingsUserDefaults();
    // A file of the caller's choice (tests use a temporary file).
    explicit SettingsUserDefaults(const QString& iniPath);

    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

  private:
    QSettings settings_;  // main thread only
};

}  // namespace quillorbit
