#pragma once

#include <QByteArray>

#include <optional>

namespace quillorbit::testing {

// Sets the environment variable `name` to `value` for the life of the object, then restores
// what it was (or unsets it).
class EnvironmentOverride {
  public:
    EnvironmentOverride(const char* name, const QByteArray& value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) {
            old_ = qgetenv(name);
        }
        qputenv(name, value);
    }
    ~EnvironmentOverride() {
        if (old_) {
            qputenv(name_, *old_);
        } else {
            qunsetenv(name_);
        }
    }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

  private:
    const char* name_;
    std::optional<QByteArray> old_;
};

}  // namespace quillorbit::testing
