/*
 * Checks which settings program is started for a pane's anchor, and with which arguments, without
 * starting anything. FakeSystem supplies the two callbacks the launcher is built from: one looks
 * up a program by name, the other records the start and returns a preset result. The tests compare
 * what was recorded with the expected path and arguments.
 */
#include "platform/desktop/SettingsPaneLauncher.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quillorbit;

namespace {
struct FakeSystem {
    QStringList installed{};
    bool startSucceeds = true;
    QList<std::pair<QString, QStringList>> started{};

    // Both callbacks capture this, so the FakeSystem must outlive the launcher built from them.
    SettingsPaneLauncher::System system() {
        return {[this](const QString& name) {
                    // An empty path tells the launcher that the program is not installed.
                    return installed.contains(name) ? "/usr/bin/" + name : QString();
                },
                [this](const QString& path, const QStringList& args) {
                    started.append({path, args});
                    return startSucceeds;
                }};
    }
};
}  // namespace

TEST(SettingsPaneLauncher, PicksTheInstalledProgramAndFixedArguments) {
    struct Case {
        QStringList installed{};
        QString anchor;
        QString program;
        QStringList arguments;
    };
    const Case cases[] = {
        {{"gnome-control-center"}, "Privacy_Camera", "/usr/bin/gnome-control-center", {"camera"}},
        {{"gnome-control-center", "systemsettings"},
         "Privacy_Accessibility",
         "/usr/bin/gnome-control-center",
         {"universal-access"}},
        {{"gnome-control-center"}, "Privacy_ListenEvent", "/usr/bin/gnome-control-center", {}},
        {{"systemsettings"}, "Privacy_Accessibility", "/usr/bin/systemsettings", {"kcm_access"}},
        {{"xfce4-settings-manager"}, "Privacy_Camera", "/usr/bin/xfce4-settings-manager", {}},
        // Nothing of an unknown anchor reaches the command line.
        {{"gnome-control-center"}, "--help; rm -rf ~", "/usr/bin/gnome-control-center", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor.toStdString());
        FakeSystem fake{c.installed};
        const SettingsPaneLauncher launcher(fake.system());
        EXPECT_TRUE(launcher.open(c.anchor));
        // Stops the test here if nothing was started, because the next lines read the first entry.
        ASSERT_EQ(fake.started.size(), 1);
        EXPECT_EQ(fake.started[0].first, c.program);
        EXPECT_EQ(fake.started[0].second, c.arguments);
    }
}

TEST(SettingsPaneLauncher, FalseWhenNothingCanBeStarted) {
    FakeSystem none;
    EXPECT_FALSE(SettingsPaneLauncher(none.system()).open("Privacy_Camera"));
    EXPECT_TRUE(none.started.isEmpty());

    FakeSystem failing{{"gnome-control-center"}, false};
    EXPECT_FALSE(SettingsPaneLauncher(failing.system()).open("Privacy_Camera"));
    // The recorded start shows that false came from the failed start, not from the lookup.
    EXPECT_EQ(failing.started.size(), 1);
}
