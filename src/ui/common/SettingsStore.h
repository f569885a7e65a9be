#pragma once

#include "platform/desktop/UserDefaults.h"

#include <QObject>
#include <QString>
#include <QVariant>

namespace quillorbit {

// The settings the views share, over the user defaults: every write or removal through the
// store emits changed(key), so every view bound to that key follows at once. The defaults must
// outlive the store. Main thread only.
class SettingsStore : public QObject {
    Q_OBJECT

  public:
    explicit SettingsStore(UserDefaults& defaults, QObject* parent = nullptr)
        : QObject(parent), defaults_(defaults) {}

    QVariant value(const QString& key) const { return defaults_.value(key); }
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

  signals:
    void changed(const QString& key);

  private:
    UserDefaults& defaults_;
};

}  // namespace quillorbit
