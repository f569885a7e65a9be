#pragma once

#include <QByteArray>

#include <optional>

namespace quillorbit::testing {

// Sets the environment variable `name` to `value` (or unsets it, given std::nullopt) for the
// life of the object, then restores what it was (or unsets it).
class EnvironmentOverride {
  public:
    EnvironmentOverride(const char* name, const QByteArray& value) : EnvironmentOverride(name) {
        qputenv(name, value);
    }
    EnvironmentOverride(const char* name, std::nullopt_t) : EnvironmentOverride(name) {
        qunsetenv(name);
    }
    // Sets `value` when there is one, else unsets.
    EnvironmentOverride(const char* name, const std::optional<QByteArray>& value)
        : EnvironmentOverride(name) {
        if (value) {
            qputenv(name, *value);
        } else {
            qunsetenv(name);
        }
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
    explicit EnvironmentOverride(const char* name) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) {
            old_ = qgetenv(name);
        }
    }

    const char* name_;
    std::optional<QByteArray> old_;
};

}  // namespace quillorbit::testing
