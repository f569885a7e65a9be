#pragma once

#include "platform/desktop/InfoDictionary.h"

#include <QString>

#include <functional>

namespace quillorbit {

// Access to the desktop-wide pointer and keyboard events used to record clicks and keys.
// On X11 input monitoring needs an X display with XInput 2.2; there is nothing to request
// from the user, and accessibility access is always granted. Main thread.
class KeyboardCapturePermissions {
  public:
    static QString inputMonitoringAnchor() { return QStringLiteral("Privacy_ListenEvent"); }
    static QString accessibilityAnchor() { return QStringLiteral("Privacy_Accessibility"); }

    // What the checks consult; tests substitute each part.
    struct System {
        InfoDictionary info;
        // Whether desktop-wide input events can be read now.
        std::function<bool()> canMonitorInput;
        // Opens the settings section for an anchor; false when there is no settings program.
        std::function<bool(const QString& anchor)> openSettings;
    };
    static System realSystem();

    KeyboardCapturePermissions() : KeyboardCapturePermissions(realSystem()) {}
    explicit KeyboardCapturePermissions(System system) : system_(std::move(system)) {}

    // Opens the desktop's settings at the section for `anchor`. False when no settings program
    // is installed (or it did not start): the window that asked then explains instead.
    bool openPrivacySettings(const QString& anchor) const;
    bool openInputMonitoringSettings() const {
        return openPrivacySettings(inputMonitoringAnchor());
    }
    bool openAccessibilitySettings() const { return openPrivacySettings(accessibilityAnchor()); }

    // Never prompts.
    bool hasInputMonitoringAccess() const;
    // False, without probing, when the input-monitoring usage description is missing;
    // otherwise whether input can be monitored.
    bool requestInputMonitoringAccess() const;

    bool hasAccessibilityAccess() const { return true; }
    bool requestAccessibilityAccess() const { return true; }

  private:
    System system_;
};

}  // namespace quillorbit
