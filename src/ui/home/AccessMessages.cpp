/*
 * Turns permission states into the texts a user reads and into decisions on whether the microphone
 * or camera is used. atStart() and whenSwitchedOn() both check the usage description first, then
 * the status, and pair a refusal with a message and a grant with none. The other methods mostly
 * build fixed or nearly fixed sentences about screen, input and accessibility access. The statuses
 * are arguments, so the caller must have read them beforehand.
 */
#include "ui/home/AccessMessages.h"

namespace quillorbit {

namespace {
// Whatever isn't the microphone gets the camera text, here and in the other two-way choices below,
// so a further device would need its own branch in each.
QString disabledAtStart(SetupDevice device) {
    return device == SetupDevice::microphone
               ? QStringLiteral(
                     "Microphone permission is disabled. Recording will continue "
                     "without microphone audio.")
               : QStringLiteral(
                     "Camera permission is disabled. Recording will continue without webcam.");
}

QString unknownAtStart(SetupDevice device) {
    return device == SetupDevice::microphone
               ? QStringLiteral(
                     "Microphone permission status is unknown. Recording will "
                     "continue without microphone audio.")
               : QStringLiteral(
                     "Camera permission status is unknown. Recording will continue "
                     "without webcam.");
}

// Names a remedy instead of saying that recording goes on, unlike the two texts for a start.
QString disabledWhenSwitched(SetupDevice device) {
    return device == SetupDevice::microphone
               ? QStringLiteral(
                     "Microphone permission is disabled. Make sure the sound server "
                     "(PulseAudio or PipeWire) is running to record narration.")
               : QStringLiteral(
                     "Camera permission is disabled. Join the video group and log in "
                     "again to preview and record webcam.");
}
}  // namespace

PrivacyPermission AccessMessages::permission(SetupDevice device) {
    return device == SetupDevice::microphone ? PrivacyPermission::microphone
                                             : PrivacyPermission::camera;
}

QString AccessMessages::missingUsage(PrivacyPermission permission) {
    return PrivacyPermissions::missingUsageMessage(permission);
}

// `afterRequest` counts only when `status` is notDetermined: denied stays a refusal even if
// `afterRequest` is authorized.
LayerDecision AccessMessages::atStart(SetupDevice device, bool hasUsageDescription,
                                      AccessStatus status, AccessStatus afterRequest) {
    // A missing usage description refuses even an authorized device.
    if (!hasUsageDescription) {
        return {false, missingUsage(permission(device))};
    }
    switch (status) {
        case AccessStatus::authorized:
            return {true, std::nullopt};
        case AccessStatus::restricted:
        case AccessStatus::denied:
            return {false, disabledAtStart(device)};
        // The request's answer settles it: authorized turns the device on, and anything else,
        // unknown included, reads as disabled.
        case AccessStatus::notDetermined:
            if (afterRequest == AccessStatus::authorized) {
                return {true, std::nullopt};
            }
            return {false, disabledAtStart(device)};
        case AccessStatus::unknown:
            // Leaves the switch for the return below, which also takes a value outside the listed
            // cases.
            break;
    }
    return {false, unknownAtStart(device)};
}

LayerDecision AccessMessages::whenSwitchedOn(SetupDevice device, bool hasUsageDescription,
                                             AccessStatus status) {
    if (!hasUsageDescription) {
        return {false, missingUsage(permission(device))};
    }
    if (status == AccessStatus::authorized) {
        return {true, std::nullopt};
    }
    // Denied, restricted, notDetermined and unknown all end here with the same text, so a caller
    // that wants to ask the user first must pass the status it got afterwards.
    return {false, disabledWhenSwitched(device)};
}

QString AccessMessages::screenStillDisabled() {
    return QStringLiteral("Screen Recording is still disabled for ") +
           QStringLiteral("QuillOrbit") +
           QStringLiteral(
               ". Log in to an X11 session (Wayland screens are not recorded), then "
               "quit and reopen the app.");
}

// `description` is appended unchanged after the colon, so any closing punctuation has to come with
// it.
QString AccessMessages::screenListingFailed(const QString& description) {
    return QStringLiteral(
               "Screen Recording is enabled, but the X server could not list "
               "displays: ") +
           description;
}

QString AccessMessages::inputMonitoringStillDisabled() {
    return QStringLiteral("Input Monitoring is still disabled. Run ") +
           QStringLiteral("QuillOrbit") +
           QStringLiteral(
               " on an X server with XInput 2.2 for click-driven auto zoom and "
               "reliable keyboard badges.");
}

QString AccessMessages::accessibilityStillDisabled() {
    return QStringLiteral("Accessibility is still disabled. Run ") + QStringLiteral("QuillOrbit") +
           QStringLiteral(
               " on an X server with XInput 2.2; Accessibility is only the fallback "
               "when Input Monitoring is unavailable.");
}

QString AccessMessages::noDisplays() {
    return QStringLiteral("No displays are available to record.");
}

QString AccessMessages::screenAccessExplanation() {
    return QStringLiteral("QuillOrbit") +
           QStringLiteral(
               " records X11 displays (not Wayland). Log in to an X11 session, or set "
               "DISPLAY to a running X server, then choose Check Again.");
}

// Anchors are compared whole and case-sensitively; one that matches none of the three falls
// through to the screen explanation.
QString AccessMessages::remedyWithoutSettings(const QString& anchor) {
    const QString none = QStringLiteral("No settings application could be opened. ");
    if (anchor == QLatin1String("Privacy_Camera")) {
        return none + QStringLiteral(
                          "To use a camera, join the video group (for example with "
                          "\"sudo usermod -aG video $USER\"), then log out and in "
                          "again.");
    }
    // Both anchors share a remedy because clicks and keys come through XInput 2.2 in either case.
    if (anchor == QLatin1String("Privacy_ListenEvent") ||
        anchor == QLatin1String("Privacy_Accessibility")) {
        return none + QStringLiteral(
                          "Clicks and keys are read through XInput 2.2: log in to an "
                          "X11 session, then reopen the app.");
    }
    return none + screenAccessExplanation();
}

}  // namespace quillorbit
