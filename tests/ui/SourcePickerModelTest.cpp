// The recording setup sheet's rules, with the real recording controller on fake recorders and
// fake access probes.
#include "platform/base/BackgroundPool.h"
#include "ui/home/AccessMessages.h"
#include "ui/home/SourcePickerModel.h"

#include "SetupHarness.h"
#include "UiTestSupport.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QThreadPool>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

// Holds the harness with its fakes and a model that is created later, so a test can change
// displays, access or usage texts before the model first looks at them. Tests then act on the
// model and wait for results with spinUntil, because probes and listings answer asynchronously.
class SourcePickerModelTest : public ::testing::Test {
  protected:
    // Waits for either outcome of the first look, permission or an error, so it serves the refused
    // cases too. The settle call then lets the remaining probes finish. A failed ASSERT in this
    // helper ends the helper and not the test body.
    void open() {
        model = std::make_unique<SourcePickerModel>(*h.vm, h.services());
        model->appeared();
        ASSERT_TRUE(spinUntil([&] { return model->hasPermission() || model->startError(); }));
        settle();
    }
    // Lets the probes still under way come back: the thread pool runs no work, and the
    // results it handed to this thread (which may start more work) have been taken in.
    void settle() {
        // One idle look is not enough, since a result just handed over may start more work when it
        // is taken in. Two in a row are needed: idle, busy, idle, idle counts 1, 0, 1, 2.
        int idleTurns = 0;
        ASSERT_TRUE(spinUntil([&] {
            const bool idle = backgroundPool().activeThreadCount() == 0;
            idleTurns = idle ? idleTurns + 1 : 0;
            return idleTurns >= 2;
        }));
    }
    // Connects before it starts, so an end that is reported at once is counted too. The signal
    // comes on success and on failure alike, and the caller checks which one it was.
    void startAndWait() {
        int ended = 0;
        QObject::connect(model.get(), &SourcePickerModel::startEnded, [&] { ++ended; });
        model->startRecording();
        ASSERT_TRUE(spinUntil([&] { return ended > 0; }));
    }

    // Declared before the model, so the model is destroyed first, while the controller it was
    // built on still exists.
    SetupHarness h;
    std::unique_ptr<SourcePickerModel> model;
};

TEST_F(SourcePickerModelTest, ListingSelectsTheFirstDisplayAndKeepsTheSelectionByID) {
    // Clears the selection first, so that a selected display afterwards can have come from the
    // listing alone.
    h.vm->setSelectedDisplay(std::nullopt);
    model = std::make_unique<SourcePickerModel>(*h.vm, h.services());
    EXPECT_FALSE(model->hasPermission());  // the permission view shows until the first listing
    model->appeared();
    ASSERT_TRUE(spinUntil([&] { return model->hasPermission(); }));
    ASSERT_TRUE(h.vm->selectedDisplay());
    EXPECT_EQ(h.vm->selectedDisplay()->displayID, 11u);
    EXPECT_EQ(h.vm->displays().size(), 2);

    // The second display chosen; it moves to the front and changes size: still the same one.
    model->selectDisplay(h.vm->displays()[1]);
    const QUuid before = model->displayPreviewRefreshID();
    // Display 12 changes both its place and its size. Matching by index would pick 11, and
    // matching by whole value would find nothing, so the ID has to decide.
    h.setDisplays({testDisplay(12, QStringLiteral("DP-2"), 1280, 720),
                   testDisplay(11, QStringLiteral("HDMI-1"), 1920, 1080)});
    model->refreshDisplays();
    // The preview ID changes as soon as the refresh is asked for, before the new listing is waited
    // for.
    EXPECT_NE(model->displayPreviewRefreshID(), before);
    // The first entry was 11 before, so seeing 12 there proves that the new listing has arrived.
    ASSERT_TRUE(spinUntil([&] { return h.vm->displays().first().displayID == 12u; }));
    EXPECT_EQ(h.vm->selectedDisplay()->displayID, 12u);

    // A listing without the chosen display selects the first one.
    h.setDisplays({testDisplay(13, QStringLiteral("VGA-1"), 1024, 768)});
    model->checkPermission();
    ASSERT_TRUE(spinUntil([&] { return h.vm->selectedDisplay()->displayID == 13u; }));
}

TEST_F(SourcePickerModelTest, NoDisplaysLeavesNoSelectionAndTellsTheController) {
    // An empty list is still a successful listing: permission counts as given, but nothing can be
    // selected or started.
    h.setDisplays({});
    open();
    EXPECT_TRUE(model->hasPermission());
    EXPECT_FALSE(h.vm->selectedDisplay());
    EXPECT_FALSE(model->canStart());
    EXPECT_EQ(h.vm->lastErrorMessage(), QStringLiteral("No displays are available to record."));
    h.setDisplays({testDisplay(1, QStringLiteral("HDMI-1"), 800, 600)});
    model->checkPermission();
    ASSERT_TRUE(spinUntil([&] { return h.vm->selectedDisplay().has_value(); }));
    // The message about missing displays must go away by itself once a listing finds one.
    EXPECT_FALSE(h.vm->lastErrorMessage());
}

TEST_F(SourcePickerModelTest, WithoutTheScreenUsageTextNoListingIsAttempted) {
    // Removed before the model exists, so the very first look already has to stop at the missing
    // text.
    h.usageTexts.remove(QStringLiteral("NSScreenCaptureUsageDescription"));
    open();
    model->checkPermission();  // "Check Again"
    settle();
    // Covers both the opening and the repeated check. Settling first gives a wrongly started
    // listing time to be counted.
    EXPECT_EQ(h.listings, 0);
    EXPECT_FALSE(model->hasPermission());
    EXPECT_EQ(model->startError(),
              PrivacyPermissions::missingUsageMessage(PrivacyPermission::screenCapture));
}

TEST_F(SourcePickerModelTest, RefusedAndFailingListingsExplainThemselves) {
    // The listing fails and the screen probe refuses as well, which makes the model blame the
    // permission.
    h.listingFails = true;
    h.access->screen = false;
    open();
    EXPECT_FALSE(model->hasPermission());
    EXPECT_EQ(model->startError(), AccessMessages::screenStillDisabled());
    EXPECT_TRUE(model->startError()->contains(QStringLiteral("QuillOrbit")));
    // With access refused, the listing is not tried a second time.
    EXPECT_EQ(h.listings, 1);

    // The probe says the display answers, yet the listing fails again.
    h.access->screen = true;
    model->checkPermission();
    // The count goes from 1 to 3: when the probe reports access after a failure, the listing is
    // tried once more within the same check.
    ASSERT_TRUE(spinUntil([&] { return h.listings == 3; }));
    settle();
    // Access is no longer the explanation, so the message passes on the reason the listing gave.
    EXPECT_EQ(model->startError(),
              QStringLiteral("Screen Recording is enabled, but the X server could not list "
                             "displays: Cannot open display :99."));

    // Access returns: the next check shows the setup view without any other step.
    h.listingFails = false;
    model->appeared();
    ASSERT_TRUE(spinUntil([&] { return model->hasPermission(); }));
    EXPECT_FALSE(model->startError());
}

TEST_F(SourcePickerModelTest, StartRecordsAndAsksToClose) {
    open();
    int dismissed = 0;
    // Counts the requests to close, because the sheet has to be dismissed exactly once for a
    // start.
    QObject::connect(model.get(), &SourcePickerModel::dismissRequested, [&] { ++dismissed; });
    startAndWait();
    EXPECT_TRUE(h.vm->isRecording());
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(model->isStarting());
    EXPECT_TRUE(h.log.has(QStringLiteral("mic.start")));
    // The recording is stopped and waited for, so that it is not still running when the harness
    // goes away.
    QFuture<void> stopped = h.vm->stopRecording();
    ASSERT_TRUE(spinUntil([&] { return stopped.isFinished(); }));
}

TEST_F(SourcePickerModelTest, RefusedDevicesTurnTheirLayersOffAndTheStartGoesOn) {
    struct Case {
        AccessStatus mic;
        AccessStatus cam;
        QString message;  // the last one written wins: the camera's when both are refused
    };
    for (const Case& c : {
             Case{AccessStatus::denied, AccessStatus::authorized,
                  QStringLiteral("Microphone permission is disabled. Recording will continue "
                                 "without microphone audio.")},
             Case{AccessStatus::unknown, AccessStatus::authorized,
                  QStringLiteral("Microphone permission status is unknown. Recording will "
                                 "continue without microphone audio.")},
             Case{AccessStatus::authorized, AccessStatus::denied,
                  QStringLiteral(
                      "Camera permission is disabled. Recording will continue without webcam.")},
         }) {
        // Each case gets its own harness, so layers switched off or errors left by one case cannot
        // leak into the next.
        SetupHarness harness;
        harness.access->mic = c.mic;
        harness.access->cam = c.cam;
        // Both layers are switched on at the controller first. One that is off afterwards was
        // therefore turned off by the start.
        harness.vm->setCapturesMic(true);
        harness.vm->setCapturesWebcam(true);
        SourcePickerModel m(*harness.vm, harness.services());
        m.appeared();
        ASSERT_TRUE(spinUntil([&] { return m.hasPermission(); }));
        int ended = 0;
        QObject::connect(&m, &SourcePickerModel::startEnded, [&] { ++ended; });
        m.startRecording();
        ASSERT_TRUE(spinUntil([&] { return ended > 0; }));
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_TRUE(harness.vm->isRecording());
        // Anything but authorized switches the layer off. With the microphone denied and the
        // camera authorized, the recording runs without the microphone and keeps the webcam.
        EXPECT_EQ(harness.vm->capturesMic(), c.mic == AccessStatus::authorized);
        EXPECT_EQ(harness.vm->capturesWebcam(), c.cam == AccessStatus::authorized);
        EXPECT_EQ(harness.log.has(QStringLiteral("mic.start")), c.mic == AccessStatus::authorized);
        // The warning stays readable after a successful start: it explains the missing layer and
        // does not mean that the recording failed.
        EXPECT_EQ(m.startError(), c.message);
        QFuture<void> stopped = harness.vm->stopRecording();
        ASSERT_TRUE(spinUntil([&] { return stopped.isFinished(); }));
    }
}

TEST_F(SourcePickerModelTest, MissingMicrophoneUsageTextKeepsTheLayerOff) {
    h.usageTexts.remove(QStringLiteral("NSMicrophoneUsageDescription"));
    open();
    // The refusal comes at once, with no probe to wait for, so the results are read directly
    // below.
    model->setMicrophoneLayer(true);
    EXPECT_FALSE(h.vm->capturesMic());
    EXPECT_EQ(model->startError(),
              PrivacyPermissions::missingUsageMessage(PrivacyPermission::microphone));
    // At the start too: the layer is switched off and the recording goes on.
    h.vm->setCapturesMic(true);
    startAndWait();
    EXPECT_TRUE(h.vm->isRecording());
    EXPECT_FALSE(h.vm->capturesMic());
    QFuture<void> stopped = h.vm->stopRecording();
    ASSERT_TRUE(spinUntil([&] { return stopped.isFinished(); }));
}

TEST_F(SourcePickerModelTest, AControllerErrorShowsAndTheSheetStays) {
    // The screen recorder itself fails here, after access was granted, so the error comes from the
    // controller.
    h.screen.fail = true;
    open();
    int dismissed = 0;
    QObject::connect(model.get(), &SourcePickerModel::dismissRequested, [&] { ++dismissed; });
    startAndWait();
    EXPECT_FALSE(h.vm->isRecording());
    // The sheet must stay open to show the error, and the model must be ready for another try.
    EXPECT_EQ(dismissed, 0);
    EXPECT_FALSE(model->isStarting());
    EXPECT_TRUE(model->canStart());
    EXPECT_EQ(model->message(), QStringLiteral("The display is gone."));
}

TEST_F(SourcePickerModelTest, CancelBeforeTheControllerIsAskedStartsNoCapture) {
    open();
    // Held after open, so the probes of the first look are done and the ones held back belong to
    // the start.
    h.access->hold();
    model->startRecording();
    model->cancel();  // the access probes are still under way
    h.access->release();
    // Lets the late answers arrive after the cancel. Without this the checks below would pass
    // before a wrong start had a chance to happen.
    settle();
    EXPECT_EQ(h.screen.starts, 0);
    EXPECT_FALSE(h.vm->isRecording());
    EXPECT_FALSE(model->isStarting());
}

TEST_F(SourcePickerModelTest,
       CancelWhileTheCaptureStartsStopsItPublishesNothingAndRemovesItsFiles) {
    // Keeps the screen recorder's start pending, so the cancel lands in the middle of it.
    h.screen.hold = true;
    // With subtitles on, a recording that was finished in the normal way would go on to
    // transcription. The missing log entry further down shows that it did not.
    h.vm->setGeneratesSubtitles(true);
    open();
    int dismissed = 0;
    QObject::connect(model.get(), &SourcePickerModel::dismissRequested, [&] { ++dismissed; });
    int published = 0;
    QObject::connect(h.vm.get(), &RecordingVM::finishedProjectChanged, [&] { ++published; });
    model->startRecording();
    // A pending start means the controller has already been asked. This cancel therefore comes
    // later than the one in the test before.
    ASSERT_TRUE(spinUntil([&] { return h.screen.pending != nullptr; }));
    model->cancel();
    // The request to close comes right with the cancel and does not wait for the capture to end.
    EXPECT_EQ(dismissed, 1);
    model.reset();  // the sheet goes away at once; the clean-up does not depend on it
    h.screen.release();
    // Both conditions are needed: the log entry shows that the stop took place, and the flag shows
    // that the controller has finished with it. The flag by itself could be read before the
    // stopping began.
    ASSERT_TRUE(
        spinUntil([&] { return h.log.has(QStringLiteral("screen.stop")) && !h.vm->isStopping(); }));
    // No finished project: the home screen opens no editor and writes no document.
    EXPECT_EQ(published, 0);
    EXPECT_FALSE(h.vm->finishedProject().has_value());
    EXPECT_FALSE(h.vm->isRecording());
    EXPECT_FALSE(h.log.has(QStringLiteral("captions.transcribe")));
    EXPECT_TRUE(h.vm->generatesSubtitles());  // the user's choice stays
    // The recording folder has to be empty again, so files created before the cancel are removed
    // too.
    EXPECT_EQ(QDir(h.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(SourcePickerModelTest, TheLevelMonitorFollowsTheMicrophoneSwitchAndInput) {
    h.vm->setCapturesMic(true);
    open();
    ASSERT_TRUE(spinUntil([&] { return h.levelStreams.isOpen(); }));
    // Without a chosen microphone the meter opens the input called "default".
    EXPECT_EQ(h.levelStreams.lastOpen(), QStringLiteral("default"));

    model->setMicrophoneLayer(false);
    ASSERT_TRUE(spinUntil([&] { return !h.levelStreams.isOpen(); }));

    model->setMicrophoneLayer(true);
    ASSERT_TRUE(spinUntil([&] { return h.levelStreams.isOpen(); }));
    // Set on the controller and not through the model. The meter has to notice the change itself
    // and reopen on the new input.
    h.vm->setSelectedMicrophoneID(QStringLiteral("usb-mic"));
    ASSERT_TRUE(spinUntil([&] { return h.levelStreams.lastOpen() == QLatin1String("usb-mic"); }));

    // The start lets go of the previews, and closing the sheet stops the meter.
    model->disappeared();
    ASSERT_TRUE(spinUntil([&] { return !h.levelStreams.isOpen(); }));
    // The last measured level must not stay on display, so it falls back to exactly zero.
    EXPECT_EQ(model->levelMonitor().level(), 0.0f);
}

TEST_F(SourcePickerModelTest, SwitchingOnARefusedDeviceTurnsItBackOff) {
    h.access->mic = AccessStatus::unknown;
    h.access->cam = AccessStatus::denied;
    open();
    model->setMicrophoneLayer(true);
    // The switch may be on for a moment, until the access answer comes in and turns it off again.
    ASSERT_TRUE(spinUntil([&] { return !h.vm->capturesMic(); }));
    // An unknown status gets the "disabled" wording when the layer is switched on, whereas a
    // recording start reports it as unknown.
    EXPECT_TRUE(
        model->startError()->startsWith(QStringLiteral("Microphone permission is disabled.")));
    model->setWebcamLayer(true);
    ASSERT_TRUE(spinUntil([&] { return !h.vm->capturesWebcam(); }));
    // The camera's message replaces the microphone's, as there is one error text for both.
    EXPECT_EQ(model->startError(),
              QStringLiteral("Camera permission is disabled. Join the video group and log in "
                             "again to preview and record webcam."));
}

TEST_F(SourcePickerModelTest, TheCameraPreviewRunsOnlyWhileItCanBeSeen) {
    open();
    model->setWebcamLayer(true);
    ASSERT_TRUE(spinUntil([&] { return h.cameraRunning->load(); }));
    model->startRecording();  // a camera node streams to one reader: the preview lets go
    // The preview winds down in the background, so the flag is read after its work has ended.
    model->cameraPreview().waitUntilIdle();
    EXPECT_FALSE(h.cameraRunning->load());
    ASSERT_TRUE(spinUntil([&] { return !model->isStarting(); }));
    // Closing the sheet while the recording runs must not bring the preview back.
    model->disappeared();
    model->cameraPreview().waitUntilIdle();
    EXPECT_FALSE(h.cameraRunning->load());
    QFuture<void> stopped = h.vm->stopRecording();
    ASSERT_TRUE(spinUntil([&] { return stopped.isFinished(); }));
}

TEST_F(SourcePickerModelTest, InputMonitoringRequestOpensTheSettingsOrExplains) {
    h.access->input = false;
    h.access->accessibilityFlag = false;
    open();
    EXPECT_FALSE(model->inputMonitoringAuthorized());
    // With true the request opens the settings pane. The test below shows that a recording start
    // gives the same message without doing so.
    model->requestKeyboardCapturePermission(true);
    ASSERT_TRUE(
        spinUntil([&] { return h.log.has(QStringLiteral("settings Privacy_ListenEvent")); }));
    EXPECT_EQ(model->startError(), AccessMessages::inputMonitoringStillDisabled());
    // Access granted meanwhile: the flags are read again shortly after the pane opened.
    h.access->input = true;
    // The test calls nothing in between: the model reads the flags again by itself, and the wait
    // covers that delay.
    ASSERT_TRUE(spinUntil([&] { return model->inputMonitoringAuthorized(); }));

    // Without a settings application, the sheet explains the remedy instead.
    h.settingsOpen = false;
    QStringList explained;
    QObject::connect(model.get(), &SourcePickerModel::settingsUnavailable,
                     [&](const QString& text) { explained.append(text); });
    model->openScreenRecordingSettings();
    // Two attempts at the pane are logged for this one call, yet the explanation is given once.
    EXPECT_EQ(h.log.calls.filter(QStringLiteral("settings Privacy_Screen")).size(), 2);
    ASSERT_EQ(explained.size(), 1);
    EXPECT_TRUE(explained.first().contains(QStringLiteral("X11")));
}

TEST_F(SourcePickerModelTest, StartWithoutInputMonitoringWarnsWithoutOpeningSettings) {
    // Missing input monitoring is no reason to refuse a start: the recording runs and the warning
    // stays on the model.
    h.access->input = false;
    open();
    startAndWait();
    EXPECT_TRUE(h.vm->isRecording());
    EXPECT_EQ(model->startError(), AccessMessages::inputMonitoringStillDisabled());
    // No pane of any kind may open during a start, so the filter matches every settings entry and
    // not one particular pane.
    EXPECT_TRUE(h.log.calls.filter(QStringLiteral("settings")).isEmpty());
    QFuture<void> stopped = h.vm->stopRecording();
    ASSERT_TRUE(spinUntil([&] { return stopped.isFinished(); }));
}

}  // namespace
