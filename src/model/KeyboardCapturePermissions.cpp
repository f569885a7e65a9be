/*
 * Answers whether desktop-wide input can be read and opens the desktop's settings, by calling the
 * functions held in system_. No answer is stored here, so each check calls the probe function
 * again.
 */
#include "model/KeyboardCapturePermissions.h"

#include "model/PrivacyPermissions.h"
#include "platform/desktop/EventAccessProbe.h"
#include "platform/desktop/SettingsPaneLauncher.h"

namespace quillorbit {

KeyboardCapturePermissions::System KeyboardCapturePermissions::realSystem() {
    // Values are matched by position to the fields of System: info, canMonitorInput, openSettings.
    return {
        InfoDictionary::bundled(),
        [] { return EventAccessProbe::canMonitorInput(); },
        [](const QString& anchor) { return SettingsPaneLauncher().open(anchor); },
    };
}

bool KeyboardCapturePermissions::openPrivacySettings(const QString& anchor) const {
    return system_.openSettings(anchor);
}

bool KeyboardCapturePermissions::hasInputMonitoringAccess() const {
    return system_.canMonitorInput();
}

bool KeyboardCapturePermissions::requestInputMonitoringAccess() const {
    if (!PrivacyPermissions::hasUsageDescription(PrivacyPermission::inputMonitoring,
                                                 system_.info)) {
        return false;
    }
    // There is no access to grant on X11: the answer is whether the events can be read.
    return system_.canMonitorInput();
}

}  // namespace quillorbit
