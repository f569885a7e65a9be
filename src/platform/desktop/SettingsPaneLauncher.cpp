/*
 * Picks the first installed settings program from a fixed table and starts it, with an argument
 * looked up by anchor. launchFor makes the choice and open starts it, both through the functions
 * in System.
 */
#include "platform/desktop/SettingsPaneLauncher.h"

#include <QProcess>
#include <QStandardPaths>

#include <array>

namespace quillorbit {

namespace {
// One settings program and the argument that opens the section for an anchor; anchors with no
// matching section open the program at its start page.
struct Pane {
    const char* anchor;
    const char* argument;
};
struct SettingsProgram {
    const char* name;
    std::array<Pane, 2> panes;
};
// The order is the preference: the first installed program is used even if a later one has a
// section for the anchor. Empty pairs fill up entries with fewer than two sections.
constexpr std::array<SettingsProgram, 3> kPrograms{{
    {"gnome-control-center",
     {{{"Privacy_Camera", "camera"}, {"Privacy_Accessibility", "universal-access"}}}},
    {"systemsettings", {{{"Privacy_Accessibility", "kcm_access"}, {"", ""}}}},
    {"xfce4-settings-manager", {{{"", ""}, {"", ""}}}},
}};
}  // namespace

SettingsPaneLauncher::System SettingsPaneLauncher::realSystem() {
    return {
        [](const QString& name) { return QStandardPaths::findExecutable(name); },
        [](const QString& path, const QStringList& arguments) {
            return QProcess::startDetached(path, arguments);
        },
    };
}

std::optional<SettingsPaneLauncher::Launch> SettingsPaneLauncher::launchFor(
    const QString& anchor) const {
    for (const SettingsProgram& program : kPrograms) {
        const QString path = system_.findProgram(QLatin1String(program.name));
        if (path.isEmpty()) {
            continue;
        }
        Launch launch{path, {}};
        for (const Pane& pane : program.panes) {
            // Skips the filler pairs, which would otherwise match an empty anchor and add an empty
            // argument. With systemsettings, "Privacy_Accessibility" adds kcm_access and
            // "Privacy_Camera" adds nothing.
            if (*pane.anchor && anchor == QLatin1String(pane.anchor)) {
                launch.arguments.append(QLatin1String(pane.argument));
            }
        }
        return launch;
    }
    return std::nullopt;
}

bool SettingsPaneLauncher::open(const QString& anchor) const {
    const auto launch = launchFor(anchor);
    // Nothing is started when launchFor found no program.
    return launch && system_.startDetached(launch->program, launch->arguments);
}

}  // namespace quillorbit
