#pragma once

// User defaults held in memory, for the tests of views bound to settings.

#include "platform/desktop/UserDefaults.h"

#include <QMap>

namespace quillorbit::testing {

class MemoryDefaults : public UserDefaults {
  public:
    QVariant value(const QString& key) const override { return values.value(key); }
    void setValue(const QString& key, const QVariant& value) override {
        values.insert(key, value);
        ++writes;
    }
    void remove(const QString& key) override { values.remove(key); }

    QMap<QString, QVariant> values;
    int writes = 0;
};

}  // namespace quillorbit::testing
