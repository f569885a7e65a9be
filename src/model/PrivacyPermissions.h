#pragma once

#include "platform/desktop/InfoDictionary.h"

#include <QString>

namespace quillorbit {

// The kinds of access that need a usage description in the information dictionary before
// the application may ask for them.
enum class PrivacyPermission {
    camera,
    microphone,
    speechRecognition,
    screenCapture,
    inputMonitoring,
    accessibility,
};

// Checks of the usage descriptions. They never ask for access and have no side effects.
class PrivacyPermissions {
  public:
    // "NSCameraUsageDescription", "NSMicrophoneUsageDescription", ...
    static QString usageDescriptionKey(PrivacyPermission permission);

    // True when `info` holds a text under the permission's key that is not blank after
    // trimming. A missing key, a value of another type and a blank text give false.
    static bool hasUsageDescription(PrivacyPermission permission,
                                    const InfoDictionary& info = InfoDictionary::bundled());

    // "Missing <key>. " followed by how to fix it.
    static QString missingUsageMessage(PrivacyPermission permission);
};

}  // namespace quillorbit
