#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quillorbit {

// Opens the desktop's settings application at the section that matches a privacy anchor
// ("Privacy_Camera", "Privacy_Accessibility", ...). The program is started directly with a
// fixed argument list, never through a shell; nothing of the anchor reaches the command line.
class SettingsPaneLauncher {
  public:
    struct Launch {
        QString program;
        QStringList arguments;
    };
    // How programs are found and started; tests substitute both.
    struct System {
        // The absolute path of an installed program, or empty.
        std::function<QString(const QString& name)> findProgram;
        // Starts a program detached; true when it started.
        std::function<bool(const QString& path, const QStringList& arguments)> startDetached;
    };
    static System realSystem();

    SettingsPaneLauncher() : SettingsPaneLauncher(realSystem()) {}
    explicit SettingsPaneLauncher(System system) : system_(std::move(system)) {}

    // The first installed settings program with its arguments for `anchor`, or nothing.
    std::optional<Launch> launchFor(const QString& anchor) const;
    // Starts it; false when no settings program is installed or it could not be started, so
    // the window that asked can explain what to do instead.
    [[nodiscard]] bool open(const QString& anchor) const;

  private:
    System system_;
};

}  // namespace quillorbit
