/*
 * Ties each kind of access to the key of its usage description, checks that an information
 * dictionary holds a usable text there, and words the message for when it doesn't. The check and
 * the message both get the key from usageDescriptionKey, so they can't name different keys.
 */
#include "model/PrivacyPermissions.h"

namespace quillorbit {

QString PrivacyPermissions::usageDescriptionKey(PrivacyPermission permission) {
    // Without a default case, compilers can warn when a new kind of access is not handled here.
    switch (permission) {
        case PrivacyPermission::camera:
            return QStringLiteral("NSCameraUsageDescription");
        case PrivacyPermission::microphone:
            return QStringLiteral("NSMicrophoneUsageDescription");
        case PrivacyPermission::speechRecognition:
            return QStringLiteral("NSSpeechRecognitionUsageDescription");
        case PrivacyPermission::screenCapture:
            return QStringLiteral("NSScreenCaptureUsageDescription");
        case PrivacyPermission::inputMonitoring:
            return QStringLiteral("NSInputMonitoringUsageDescription");
        case PrivacyPermission::accessibility:
            return QStringLiteral("NSAccessibilityUsageDescription");
    }
    // Reached just for a value that is none of the enumerators.
    return {};
}

bool PrivacyPermissions::hasUsageDescription(PrivacyPermission permission,
                                             const InfoDictionary& info) {
    const QJsonValue value = info.value(usageDescriptionKey(permission));
    // A missing key yields a value that is not a string, so it fails the first test.
    return value.isString() && !value.toString().trimmed().isEmpty();
}

QString PrivacyPermissions::missingUsageMessage(PrivacyPermission permission) {
    return QStringLiteral(
               "Missing %1. Start the installed QuillOrbit application instead of "
               "running the program straight from the build tree, or add that key "
               "to the application's resources/Info.json.")
        .arg(usageDescriptionKey(permission));
}

}  // namespace quillorbit
