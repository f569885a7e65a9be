/*
 * Checks the usage descriptions that go with privacy-sensitive access, and the keyboard
 * permissions that depend on one of them. PrivacyPermissions maps a permission to its dictionary
 * key, tells whether usable text is there and words the message for a missing one, which the error
 * type carries. KeyboardCapturePermissions receives its dictionary, access probe and settings
 * opener from outside, so the last test can count probes and record what is opened without
 * touching the system.
 */
#include "model/KeyboardCapturePermissions.h"
#include "model/MissingPrivacyUsageDescriptionError.h"
#include "model/PrivacyPermissions.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quillorbit;

namespace {
// Written out by hand: a permission added to the enum is not covered by the loop below until it is
// listed here.
constexpr PrivacyPermission kAll[] = {
    PrivacyPermission::camera,
    PrivacyPermission::microphone,
    PrivacyPermission::speechRecognition,
    PrivacyPermission::screenCapture,
    PrivacyPermission::inputMonitoring,
    PrivacyPermission::accessibility,
};
}  // namespace

TEST(PrivacyPermissions, UsageDescriptionsOfASubstitutedDictionary) {
    // A description counts when it is a string with something besides white space. Blank text, an
    // empty string, a number and an array holding good text do not, nor does an absent key, as
    // with input monitoring here.
    const InfoDictionary info = InfoDictionary::fromJson(R"({
        "NSScreenCaptureUsageDescription": "  \n",
        "NSCameraUsageDescription": 5,
        "NSMicrophoneUsageDescription": ["Records the microphone."],
        "NSSpeechRecognitionUsageDescription": "\n Makes captions. \n",
        "NSAccessibilityUsageDescription": ""
    })");
    struct Case {
        PrivacyPermission permission;
        const char* key;
        bool present;
    };
    const Case cases[] = {
        {PrivacyPermission::camera, "NSCameraUsageDescription", false},
        {PrivacyPermission::microphone, "NSMicrophoneUsageDescription", false},
        {PrivacyPermission::speechRecognition, "NSSpeechRecognitionUsageDescription", true},
        {PrivacyPermission::screenCapture, "NSScreenCaptureUsageDescription", false},
        {PrivacyPermission::inputMonitoring, "NSInputMonitoringUsageDescription", false},
        {PrivacyPermission::accessibility, "NSAccessibilityUsageDescription", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(PrivacyPermissions::usageDescriptionKey(c.permission), c.key);
        EXPECT_EQ(PrivacyPermissions::hasUsageDescription(c.permission, info), c.present);
    }
}

TEST(PrivacyPermissions, TheInstalledDictionaryDescribesEveryAccess) {
    for (PrivacyPermission p : kAll) {
        SCOPED_TRACE(PrivacyPermissions::usageDescriptionKey(p).toStdString());
        // With no dictionary passed, the default one is used, so a description missing or blank
        // there fails under the name of its key.
        EXPECT_TRUE(PrivacyPermissions::hasUsageDescription(p));
    }
}

TEST(PrivacyPermissions, MissingKeyMessage) {
    const QString message =
        PrivacyPermissions::missingUsageMessage(PrivacyPermission::screenCapture);
    EXPECT_TRUE(message.startsWith("Missing NSScreenCaptureUsageDescription. "))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith('.'));
    // One hint sentence follows the key.
    EXPECT_EQ(message.count(". "), 1);

    const MissingPrivacyUsageDescriptionError error(PrivacyPermission::screenCapture);
    EXPECT_EQ(error.permission(), PrivacyPermission::screenCapture);
    EXPECT_EQ(error.userMessage(), message);
    // The text from what() is UTF-8 and the same as the user message, so a handler for plain
    // exceptions shows the same words.
    EXPECT_EQ(QString::fromUtf8(error.what()), message);
}

TEST(KeyboardCapturePermissions, InputMonitoringRequestNeedsTheUsageKey) {
    int probes = 0;
    QStringList opened;
    bool canMonitor = true;
    // The callbacks hold the counters and the flag by reference, so changing canMonitor later also
    // changes the answer of an object already built.
    const auto withInfo = [&](const char* json) {
        return KeyboardCapturePermissions({InfoDictionary::fromJson(json),
                                           [&] {
                                               ++probes;
                                               return canMonitor;
                                           },
                                           [&](const QString& anchor) {
                                               opened.append(anchor);
                                               return false;
                                           }});
    };
    const KeyboardCapturePermissions missing =
        withInfo(R"({"NSInputMonitoringUsageDescription": " "})");
    // Blank text counts as missing, so the request gives up before the probe runs and the count
    // stays 0. The plain query does not depend on the description and does run it.
    EXPECT_FALSE(missing.requestInputMonitoringAccess());
    EXPECT_EQ(probes, 0);
    EXPECT_TRUE(missing.hasInputMonitoringAccess());
    EXPECT_EQ(probes, 1);

    const KeyboardCapturePermissions present =
        withInfo(R"({"NSInputMonitoringUsageDescription": "Records keys."})");
    EXPECT_TRUE(present.requestInputMonitoringAccess());
    // The answer is not remembered: the same object reports false as soon as the probe does.
    canMonitor = false;
    EXPECT_FALSE(present.requestInputMonitoringAccess());
    EXPECT_FALSE(present.hasInputMonitoringAccess());
    // Accessibility follows neither the probe, which now says no, nor the dictionary, which has no
    // accessibility text.
    EXPECT_TRUE(present.hasAccessibilityAccess());
    EXPECT_TRUE(present.requestAccessibilityAccess());

    // The opener's false is passed back to the caller. The recorded anchors show that both calls
    // still reached it, each with its own settings pane.
    EXPECT_FALSE(present.openInputMonitoringSettings());
    EXPECT_FALSE(present.openAccessibilitySettings());
    EXPECT_EQ(opened, (QStringList{"Privacy_ListenEvent", "Privacy_Accessibility"}));
}
