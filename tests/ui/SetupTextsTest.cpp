/*
 * Pins the wording and the decisions behind the setup sheet, calling SetupTexts and AccessMessages
 * directly with values and needing no window or fake device. The SetupTexts cases turn displays,
 * device access and meter levels into the strings, colours and widths shown. The AccessMessages
 * cases check whether a device layer stays on and which message explains it when it does not. The
 * tests share no state, and most walk a table whose rows state the input next to the expected
 * result, so a new status or rule usually means a new row.
 */
#include "ui/home/AccessMessages.h"
#include "ui/home/SetupTexts.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quillorbit;

namespace {

// Sets just the fields these texts draw on. The frame starts at the origin, so its width and
// height are exactly w and h.
DisplayInfo display(quint32 id, const QString& name, int w, int h) {
    DisplayInfo d;
    d.displayID = id;
    d.name = name;
    d.frame = QRect(0, 0, w, h);
    return d;
}

TEST(SetupTexts, DisplayTitlesAndSizesUseTheConnectorAndPlainNumbers) {
    const DisplayInfo d = display(3, QStringLiteral("eDP-1"), 1512, 982);
    EXPECT_EQ(SetupTexts::displayTitle(d), QStringLiteral("Display eDP-1"));
    EXPECT_EQ(SetupTexts::displaySize(d), QStringLiteral("1512x982"));
    // The status is the title and the size joined by a comma; without a display it becomes a
    // prompt to select one.
    EXPECT_EQ(SetupTexts::selectedDisplayStatus(d), QStringLiteral("Display eDP-1, 1512x982"));
    EXPECT_EQ(SetupTexts::selectedDisplayStatus(std::nullopt), QStringLiteral("Select a display"));
    // No grouping separators even for large sizes.
    EXPECT_EQ(SetupTexts::displaySize(display(1, QStringLiteral("HDMI-1"), 10240, 4320)),
              QStringLiteral("10240x4320"));
}

// A layer that is off reads "Off" whatever the access, so the denied row does not ask for
// permission. Once it is on, the access decides: the bare device name when authorized, the name
// behind "Will ask: " when not yet determined, and no name at all when denied, restricted or
// unknown.
TEST(SetupTexts, DeviceStatusFollowsTheLayerThenTheAccess) {
    struct Case {
        bool on;
        AccessStatus status;
        const char* expected;
    };
    const QString name = QStringLiteral("USB Mic");
    for (const Case& c : {
             Case{false, AccessStatus::authorized, "Off"},
             Case{false, AccessStatus::denied, "Off"},
             Case{true, AccessStatus::denied, "Permission needed"},
             Case{true, AccessStatus::restricted, "Permission needed"},
             Case{true, AccessStatus::notDetermined, "Will ask: USB Mic"},
             Case{true, AccessStatus::authorized, "USB Mic"},
             Case{true, AccessStatus::unknown, "Unknown"},
         }) {
        EXPECT_EQ(SetupTexts::deviceStatusText(c.on, c.status, name), QLatin1String(c.expected))
            << c.expected;
    }
}

// Input monitoring is left at its default while accessibility is granted, which is why the
// keyboard row expects "Needs Input Monitoring" and not "Permission needed".
TEST(SetupTexts, ReadyCheckHasFiveRowsInOrder) {
    SetupState s;
    s.selectedDisplay = display(1, QStringLiteral("HDMI-1"), 1920, 1080);
    s.capturesSystemAudio = false;
    s.capturesMic = true;
    s.microphoneAuthorization = AccessStatus::notDetermined;
    s.selectedMicrophoneName = QStringLiteral("Default Microphone");
    s.capturesWebcam = true;
    s.cameraAuthorization = AccessStatus::authorized;
    s.selectedCameraName = QStringLiteral("Desk Cam");
    s.accessibilityAuthorized = true;
    const QList<ReadyCheckRow> rows = SetupTexts::readyCheckRows(s);
    const QList<ReadyCheckRow> expected{
        {QStringLiteral("display"), QStringLiteral("Screen"),
         QStringLiteral("Display HDMI-1, 1920x1080")},
        {QStringLiteral("speaker.wave.2"), QStringLiteral("System Audio"), QStringLiteral("Off")},
        {QStringLiteral("mic"), QStringLiteral("Microphone"),
         QStringLiteral("Will ask: Default Microphone")},
        {QStringLiteral("keyboard"), QStringLiteral("Input Monitoring"),
         QStringLiteral("Needs Input Monitoring")},
        {QStringLiteral("camera"), QStringLiteral("Camera"), QStringLiteral("Desk Cam")},
    };
    // Comparing whole lists checks the number of rows, their order, icons, titles and values in
    // one step.
    EXPECT_EQ(rows, expected);

    s.capturesSystemAudio = true;
    // Index 1 is the System Audio row, which relies on the order checked above.
    EXPECT_EQ(SetupTexts::readyCheckRows(s)[1].value,
              QStringLiteral("On, embedded in screen movie"));
}

// The first argument settles the matter when true, whatever the second says. When it is false, the
// second chooses between "Needs Input Monitoring" and the more general "Permission needed".
TEST(SetupTexts, KeyCaptureStatusDoesNotDependOnAnyLayer) {
    EXPECT_EQ(SetupTexts::keyboardCaptureStatusText(true, false),
              QStringLiteral("Ready: Input Monitoring"));
    EXPECT_EQ(SetupTexts::keyboardCaptureStatusText(true, true),
              QStringLiteral("Ready: Input Monitoring"));
    EXPECT_EQ(SetupTexts::keyboardCaptureStatusText(false, true),
              QStringLiteral("Needs Input Monitoring"));
    EXPECT_EQ(SetupTexts::keyboardCaptureStatusText(false, false),
              QStringLiteral("Permission needed"));
    EXPECT_EQ(SetupTexts::inputMonitoringWord(true), QStringLiteral("Ready"));
    EXPECT_EQ(SetupTexts::inputMonitoringWord(false), QStringLiteral("Needs Access"));
    // Only the difference between the two explanations is pinned, so their wording can change
    // freely.
    EXPECT_NE(SetupTexts::inputMonitoringExplanation(true),
              SetupTexts::inputMonitoringExplanation(false));
}

// The four states are off, live, still able to ask, and sent to settings. The last two share
// label, colour and title and differ only in the button, so the button column is what tells them
// apart.
TEST(SetupTexts, CameraSectionHasFourStates) {
    using B = CameraSectionState::Button;
    struct Case {
        bool on;
        AccessStatus status;
        const char* label;
        NamedColor color;
        bool live;
        const char* title;
        B button;
    };
    // Off wins over access, as the authorized and denied rows for it are alike. Of the rows that
    // lack permission, only notDetermined offers requestAccess, since the system can still ask;
    // denied and unknown lead to the settings instead.
    for (const Case& c : {
             Case{false, AccessStatus::authorized, "Off", NamedColor::secondary, false,
                  "Camera off", B::none},
             Case{false, AccessStatus::denied, "Off", NamedColor::secondary, false, "Camera off",
                  B::none},
             Case{true, AccessStatus::authorized, "Live", NamedColor::green, true, "", B::none},
             Case{true, AccessStatus::notDetermined, "Needs Permission", NamedColor::orange, false,
                  "Camera permission needed", B::requestAccess},
             Case{true, AccessStatus::denied, "Needs Permission", NamedColor::orange, false,
                  "Camera permission needed", B::openSettings},
             Case{true, AccessStatus::unknown, "Needs Permission", NamedColor::orange, false,
                  "Camera permission needed", B::openSettings},
         }) {
        const CameraSectionState s =
            SetupTexts::cameraSection(c.on, c.status, QStringLiteral("Default Camera"));
        SCOPED_TRACE(c.label);
        EXPECT_EQ(s.statusLabel, QLatin1String(c.label));
        EXPECT_EQ(s.statusColor, c.color);
        EXPECT_EQ(s.showsLivePicture, c.live);
        // The live row expects no title. Qt compares a null and an empty string as equal, so
        // either one passes.
        EXPECT_EQ(s.placeholderTitle, QLatin1String(c.title));
        EXPECT_EQ(s.button, c.button);
    }
    // The detail names the selected camera only when permission is what is missing. With the layer
    // off it is a fixed hint, although the same name is passed in.
    EXPECT_EQ(SetupTexts::cameraSection(true, AccessStatus::denied, QStringLiteral("Desk Cam"))
                  .placeholderDetail,
              QStringLiteral("Allow camera access to preview and record Desk Cam."));
    EXPECT_EQ(SetupTexts::cameraSection(false, AccessStatus::denied, QStringLiteral("Desk Cam"))
                  .placeholderDetail,
              QStringLiteral("Turn on Webcam to see a live camera preview before recording."));
}

TEST(SetupTexts, TheStartErrorWinsOverTheControllerMessage) {
    const std::optional<QString> start = QStringLiteral("start");
    const std::optional<QString> controller = QStringLiteral("controller");
    EXPECT_EQ(SetupTexts::messageLine(start, controller), start);
    EXPECT_EQ(SetupTexts::messageLine(std::nullopt, controller), controller);
    // An optional that holds an empty string counts as no error, so the controller's message still
    // shows.
    EXPECT_EQ(SetupTexts::messageLine(QString(), controller), controller);
    // With neither message the result is an absent optional and not an empty string, so callers
    // can tell that there is no line to show.
    EXPECT_EQ(SetupTexts::messageLine(std::nullopt, std::nullopt), std::nullopt);
}

TEST(SetupTexts, MeterClampsDrawsAtLeastFourPointsAndReadsWholePercent) {
    struct Case {
        float level;
        float value;
        double width;  // of 200 available
        const char* spoken;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The percentage is cut, not rounded: 42.7 reads "42 percent". The 0.01f row guards the other
    // side, because that float lies slightly below 0.01 and truncating its product in double
    // precision would read 0. NaN and infinity count as silence, so infinity gives 0 where 1.7
    // gives 1.
    for (const Case& c : {
             Case{0, 0, 4, "0 percent"},
             Case{0.01f, 0.01f, 4, "1 percent"},
             Case{0.427f, 0.427f, 85.4, "42 percent"},
             Case{1, 1, 200, "100 percent"},
             Case{1.7f, 1, 200, "100 percent"},
             Case{-0.5f, 0, 4, "0 percent"},
             Case{nan, 0, 4, "0 percent"},
             Case{inf, 0, 4, "0 percent"},
         }) {
        SCOPED_TRACE(c.spoken);
        // NaN never compares equal, so one that slipped through unclamped would fail here.
        EXPECT_FLOAT_EQ(SetupTexts::meterValue(c.level), c.value);
        // The tolerance absorbs float error: 0.427f times 200 is a little under 85.4.
        EXPECT_NEAR(SetupTexts::meterFillWidth(c.level, 200), c.width, 1e-3);
        EXPECT_EQ(SetupTexts::meterAccessibleValue(c.level), QLatin1String(c.spoken));
    }
}

}  // namespace

namespace {

// The status after the request matters when the first status is notDetermined: authorized keeps
// the layer on, while unknown turns it off with the "disabled" message. A status that is unknown
// from the outset gets its own message instead. A missing usage text turns the layer off even when
// access is authorized.
TEST(AccessMessages, StartDecisionsPerDeviceAndStatus) {
    struct Case {
        SetupDevice device;
        bool usage;
        AccessStatus status;
        AccessStatus afterRequest;
        bool layerOn;
        const char* messageStart;  // "" for none
    };
    for (const Case& c : {
             Case{SetupDevice::microphone, true, AccessStatus::authorized, AccessStatus::authorized,
                  true, ""},
             Case{SetupDevice::microphone, true, AccessStatus::notDetermined,
                  AccessStatus::authorized, true, ""},
             Case{SetupDevice::microphone, true, AccessStatus::notDetermined, AccessStatus::unknown,
                  false, "Microphone permission is disabled."},
             Case{SetupDevice::microphone, true, AccessStatus::restricted, AccessStatus::restricted,
                  false, "Microphone permission is disabled."},
             Case{SetupDevice::microphone, true, AccessStatus::unknown, AccessStatus::unknown,
                  false, "Microphone permission status is unknown."},
             Case{SetupDevice::microphone, false, AccessStatus::authorized,
                  AccessStatus::authorized, false, "Missing NSMicrophoneUsageDescription."},
             Case{SetupDevice::camera, true, AccessStatus::denied, AccessStatus::denied, false,
                  "Camera permission is disabled. Recording will continue without webcam."},
             Case{SetupDevice::camera, true, AccessStatus::unknown, AccessStatus::unknown, false,
                  "Camera permission status is unknown."},
             Case{SetupDevice::camera, false, AccessStatus::authorized, AccessStatus::authorized,
                  false, "Missing NSCameraUsageDescription."},
         }) {
        const LayerDecision d =
            AccessMessages::atStart(c.device, c.usage, c.status, c.afterRequest);
        SCOPED_TRACE(c.messageStart);
        EXPECT_EQ(d.layerOn, c.layerOn);
        // Tests the first character, so "" marks a row that expects no message.
        if (*c.messageStart) {
            // Must be an ASSERT, as the next line dereferences the message. A failure here ends
            // the test and skips the remaining rows.
            ASSERT_TRUE(d.message);
            // Only the beginning is compared, so the advice that follows may change without
            // touching the table.
            EXPECT_TRUE(d.message->startsWith(QLatin1String(c.messageStart)))
                << d.message->toStdString();
        } else {
            EXPECT_FALSE(d.message);
        }
    }
}

// No request result is passed here, unlike atStart, so notDetermined is treated as not granted and
// the layer goes back off.
TEST(AccessMessages, SwitchingOnAnythingButGrantedAccessTurnsTheLayerBackOff) {
    for (AccessStatus s : {AccessStatus::notDetermined, AccessStatus::restricted,
                           AccessStatus::denied, AccessStatus::unknown}) {
        EXPECT_FALSE(AccessMessages::whenSwitchedOn(SetupDevice::microphone, true, s).layerOn);
        EXPECT_FALSE(AccessMessages::whenSwitchedOn(SetupDevice::camera, true, s).layerOn);
    }
    // Compares the whole decision: with access granted the layer stays on and there is no message.
    EXPECT_EQ(AccessMessages::whenSwitchedOn(SetupDevice::camera, true, AccessStatus::authorized),
              (LayerDecision{true, std::nullopt}));
    // The remedies name what to do on this desktop.
    EXPECT_TRUE(AccessMessages::whenSwitchedOn(SetupDevice::camera, true, AccessStatus::denied)
                    .message->contains(QStringLiteral("video group")));
    EXPECT_TRUE(AccessMessages::remedyWithoutSettings(QStringLiteral("Privacy_ScreenCapture"))
                    .contains(QStringLiteral("Wayland")));
}

}  // namespace
