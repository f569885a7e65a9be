#pragma once

#include <QString>
#include <QVariant>

namespace quillorbit {

// The user's settings: a few named values that persist between runs. The application uses
// SettingsUserDefaults; tests give their own store (a temporary file, or one that counts
// writes). Called on the main thread.
class UserDefaults {
  public:
    virtual ~UserDefaults() = default;

    // The stored value, or an invalid QVariant when the key is not set. An array written as a
    // list reads back as a QVariantList.
    virtual QVariant value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
};

}  // namespace quillorbit
