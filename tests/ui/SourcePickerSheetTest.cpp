// The recording setup sheet as widgets, offscreen, on fakes: what it shows in its main states,
// pictures of them, and the meter's drawing.
#include "ui/home/SourcePickerSheet.h"

#include "platform/base/Error.h"
#include "ui/common/Style.h"
#include "ui/home/DisplaySnapshotView.h"
#include "ui/home/MicrophoneLevelMeter.h"
#include "ui/home/SetupLayersColumn.h"
#include "ui/home/SetupPlaceholder.h"
#include "ui/home/SetupPreviewColumn.h"
#include "ui/home/SourcePickerModel.h"

#include "SetupHarness.h"
#include "UiTestSupport.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

// The fixture does no setup of its own: a test first sets the harness to the state it wants, then
// calls show(), which builds the model and the sheet from that state.
class SourcePickerSheetTest : public ::testing::Test {
  protected:
    // Model and sheet are created here and not in a constructor, so changes to h made before the
    // call are there when the model first looks. The wait ends on either outcome, access granted
    // or a start error, because some tests expect the failure. Its result is not checked, so a
    // timeout shows up only in the assertions that follow.
    void show() {
        model = std::make_unique<SourcePickerModel>(*h.vm, h.services());
        sheet = std::make_unique<SourcePickerSheet>(*model);
        sheet->resize(960, 760);
        sheet->show();
        spinUntil([&] { return model->hasPermission() || model->startError(); });
        // Gives work that follows the permission answer some time to reach the widgets before a
        // test reads them.
        spinFor(80);
    }

    // Declaration order matters: members are destroyed in reverse, so the sheet goes before the
    // model it refers to, and the model before the harness whose view model it uses. Keep h first.
    SetupHarness h;
    std::unique_ptr<SourcePickerModel> model;
    std::unique_ptr<SourcePickerSheet> sheet;
};

// The microphone and the notes are set before show(), so the sheet has to pick up values that
// already exist, not only later changes.
TEST_F(SourcePickerSheetTest, ReadySheetListsDisplaysPreviewsAndReadiness) {
    h.vm->setCapturesMic(true);
    h.vm->setSpeakerNotes(QStringLiteral("Open with the dashboard, then the export."));
    show();
    ASSERT_FALSE(sheet->showsPermissionView());
    EXPECT_EQ(sheet->displayRowTitles(), (QStringList{QStringLiteral("Display HDMI-1 (selected)"),
                                                      QStringLiteral("Display DP-2")}));
    EXPECT_TRUE(sheet->startButton()->isEnabled());
    EXPECT_EQ(sheet->startButton()->text(), QStringLiteral("Start Recording"));
    // The still arrives some time after the sheet is shown, so its size can be read only once the
    // image is no longer null.
    ASSERT_TRUE(spinUntil([&] { return !sheet->previewColumn()->snapshot()->image().isNull(); }));
    // An eighth of the 1920x1080 display on each side: 1920 / 8 = 240 and 1080 / 8 = 135, so the
    // shape is kept.
    EXPECT_EQ(sheet->previewColumn()->snapshot()->image().size(), QSize(240, 135));
    // The whole list is compared, so a changed wording, a missing line or another order fails
    // here.
    EXPECT_EQ(sheet->previewColumn()->readyCheckValues(),
              (QStringList{QStringLiteral("Display HDMI-1, 1920x1080"),
                           QStringLiteral("On, embedded in screen movie"),
                           QStringLiteral("Default Microphone"),
                           QStringLiteral("Ready: Input Monitoring"), QStringLiteral("Off")}));
    SetupLayersColumn* layers = sheet->layersColumn();
    EXPECT_TRUE(layers->levelMeter()->isVisible());
    EXPECT_TRUE(layers->microphonePicker()->isVisible());
    EXPECT_EQ(layers->microphonePicker()->count(), 2);
    EXPECT_FALSE(layers->cameraPicker()->isVisible());
    EXPECT_FALSE(layers->messageLine()->isVisible());
    EXPECT_EQ(sheet->previewColumn()->cameraStatus()->text(), QStringLiteral("Off"));

    // Choosing another input in the picker reaches the controller.
    layers->microphonePicker()->setCurrentIndex(1);
    // QComboBox sends activated only for a choice made by the user, not for setCurrentIndex(), so
    // the test emits it by hand after moving the index. Entry 1 is the second of the two and must
    // arrive as its device ID, not as its label.
    emit layers->microphonePicker()->activated(1);
    EXPECT_EQ(h.vm->selectedMicrophoneID(), QStringLiteral("usb-mic"));

    // Besides writing the picture, this checks that the contents did not force the sheet wider
    // than the 960 set in show().
    const QImage picture = renderToPng(*sheet, QStringLiteral("setup-sheet-ready"));
    EXPECT_EQ(picture.width(), 960);
}

TEST_F(SourcePickerSheetTest, AccessViewShowsWhileNoDisplayCanBeListed) {
    // Both fakes must be set before show(), which is what creates the model that asks them.
    h.listingFails = true;
    h.access->screen = false;
    show();
    ASSERT_TRUE(sheet->showsPermissionView());
    EXPECT_TRUE(sheet->permissionMessage()->isVisible());
    // Only the start of the text is compared, so the advice after the first sentence can change
    // without breaking the test.
    EXPECT_TRUE(sheet->permissionMessage()->text().startsWith(
        QStringLiteral("Screen Recording is still disabled for QuillOrbit.")));
    // The footer stays: Start needs a display chosen earlier.
    EXPECT_TRUE(sheet->cancelButton()->isVisible());
    EXPECT_FALSE(sheet->startButton()->isEnabled());
    renderToPng(*sheet, QStringLiteral("setup-sheet-access"));
}

TEST_F(SourcePickerSheetTest, CameraNeedingAccessOffersTheRemedy) {
    h.access->cam = AccessStatus::denied;
    show();
    sheet->layersColumn()->webcamSwitch()->setChecked(true);
    ASSERT_TRUE(spinUntil([&] { return !h.vm->capturesWebcam(); }));
    // The camera refused access: the layer went back off with the message. Turned on anyway
    // (the controller's value), the section shows what is needed.
    h.vm->setCapturesWebcam(true);
    // Lets the change made on the controller travel back to the widgets, as no click in the sheet
    // caused it.
    spinFor(50);
    SetupPreviewColumn* preview = sheet->previewColumn();
    EXPECT_EQ(preview->cameraStatus()->text(), QStringLiteral("Needs Permission"));
    EXPECT_EQ(preview->cameraPlaceholder()->title(), QStringLiteral("Camera permission needed"));
    EXPECT_EQ(preview->cameraPlaceholder()->detail(),
              QStringLiteral("Allow camera access to preview and record Default Camera."));
    EXPECT_TRUE(preview->cameraButton()->isVisible());
    EXPECT_EQ(preview->cameraButton()->text(), QStringLiteral("Open Camera Settings"));
    EXPECT_TRUE(sheet->layersColumn()->messageLine()->text().startsWith(
        QStringLiteral("Camera permission is disabled.")));
    renderToPng(*sheet, QStringLiteral("setup-sheet-camera-access"));

    // No settings application: the button explains the remedy in a window-modal box.
    h.settingsOpen = false;
    QStringList explained;
    // Listens to the model's signal, so the text can be checked without finding the message box
    // and reading it.
    QObject::connect(model.get(), &SourcePickerModel::settingsUnavailable,
                     [&](const QString& text) { explained.append(text); });
    preview->cameraButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !explained.isEmpty(); }));
    EXPECT_TRUE(explained.first().contains(QStringLiteral("video group")));
}

TEST_F(SourcePickerSheetTest, LiveCameraAndMovingMeter) {
    h.vm->setCapturesMic(true);
    show();
    sheet->layersColumn()->webcamSwitch()->setChecked(true);
    ASSERT_TRUE(spinUntil([&] { return h.cameraRunning->load(); }));
    // The level stream has to be open before a level is delivered, so this wait must stay ahead of
    // deliver().
    ASSERT_TRUE(spinUntil([&] { return h.levelStreams.isOpen(); }));
    h.levelStreams.deliver(0.1f);
    // A delivered level of 0.1 has to read above 0.3 on the meter, so the meter does not show the
    // raw value. The wait also allows for a reading that gets there gradually.
    ASSERT_TRUE(spinUntil([&] { return sheet->layersColumn()->levelMeter()->level() > 0.3f; }));
    EXPECT_EQ(sheet->previewColumn()->cameraStatus()->text(), QStringLiteral("Live"));
    EXPECT_FALSE(sheet->previewColumn()->cameraButton()->isVisible());
    EXPECT_TRUE(sheet->layersColumn()->cameraPicker()->isVisible());
    const QImage picture = renderToPng(*sheet, QStringLiteral("setup-sheet-live"));
    EXPECT_EQ(picture.width(), 960);
}

TEST_F(SourcePickerSheetTest, StartFromTheSheetClosesItAndCancelAbandons) {
    show();
    // -1 stands for not finished yet, as it is neither QDialog::Rejected (0) nor QDialog::Accepted
    // (1).
    int finished = -1;
    QObject::connect(sheet.get(), &QDialog::finished, [&](int result) { finished = result; });
    sheet->startButton()->click();
    // Checked straight after the click, before events are processed again: the button must be
    // disabled at once, so that a second click cannot start another recording.
    EXPECT_FALSE(sheet->startButton()->isEnabled());  // while starting
    ASSERT_TRUE(spinUntil([&] { return finished != -1; }));
    EXPECT_EQ(finished, QDialog::Accepted);
    EXPECT_TRUE(h.vm->isRecording());
    // The recording is stopped and its future awaited, so none is still running when the fixture
    // is torn down.
    QFuture<void> stopped = h.vm->stopRecording();
    ASSERT_TRUE(spinUntil([&] { return stopped.isFinished(); }));

    // The first sheet is already finished, so cancelling gets its own harness, model and sheet.
    // Declared in this order, they are destroyed sheet first.
    SetupHarness other;
    SourcePickerModel m(*other.vm, other.services());
    SourcePickerSheet s(m);
    s.show();
    int result = -1;
    QObject::connect(&s, &QDialog::finished, [&](int r) { result = r; });
    s.cancelButton()->click();
    // No wait comes between click and check: cancelling has to finish the dialog within the click
    // itself.
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(other.vm->isRecording());
}

// The meter is 200 wide, so a level times 200 gives the x where the bar should end. Sampling by x
// assumes one image pixel for each point.
TEST(MicrophoneLevelMeter, DrawsAtLeastFourPointsAndTheFullWidthWhenOver) {
    MicrophoneLevelMeter meter;
    meter.resize(200, 5);
    const QColor accent = Style::color(NamedColor::accent);
    // Samples row 2, the middle of the five. Red and blue may each differ from the accent by less
    // than 8, and green is not compared.
    const auto isAccent = [&](const QImage& image, int x) {
        const QColor c = image.pixelColor(x, 2);
        return std::abs(c.red() - accent.red()) < 8 && std::abs(c.blue() - accent.blue()) < 8;
    };
    meter.setLevel(0);
    QImage image = meter.grab().toImage();
    // Even at level 0 a short bar is drawn: x = 2 is accent, x = 10 no longer is, and the
    // description still says 0 percent.
    EXPECT_TRUE(isAccent(image, 2));
    EXPECT_FALSE(isAccent(image, 10));
    EXPECT_EQ(meter.accessibleDescription(), QStringLiteral("0 percent"));

    // A level above 1 is limited to the full width and to 100 percent. The sample at 196 stays a
    // little inside the right edge.
    meter.setLevel(1.7f);
    image = meter.grab().toImage();
    EXPECT_TRUE(isAccent(image, 100));
    EXPECT_TRUE(isAccent(image, 196));
    EXPECT_EQ(meter.accessibleDescription(), QStringLiteral("100 percent"));

    meter.setLevel(0.5f);
    image = meter.grab().toImage();
    // Half of 200 is 100, so the samples lie 10 to either side of the bar's end.
    EXPECT_TRUE(isAccent(image, 90));
    EXPECT_FALSE(isAccent(image, 110));
}

}  // namespace

namespace {

TEST(DisplaySnapshotView, NewKeysTakeNewStillsAndAFailureShowsThePlaceholder) {
    int grabs = 0;
    bool fail = false;
    // Stands in for the real grab. The still takes the display's own size, so the view's image can
    // be checked against 160x90, and a throw plays the failed grab. The test changes fail only
    // after the first result has been reported.
    DisplaySnapshotView view([&](const DisplayInfo& d) {
        ++grabs;  // off the main thread, but one at a time here
        if (fail) {
            throw Error(QStringLiteral("streamFailed"));
        }
        QImage still(d.width(), d.height(), QImage::Format_RGB32);
        still.fill(Qt::darkCyan);
        return still;
    });
    view.resize(300, 154);
    QList<bool> loaded;
    QObject::connect(&view, &DisplaySnapshotView::snapshotLoaded,
                     [&](bool hasImage) { loaded.append(hasImage); });
    const DisplayInfo display = testDisplay(5, QStringLiteral("HDMI-1"), 160, 90);
    const QUuid first = QUuid::createUuid();
    view.showDisplay(display, first);
    ASSERT_TRUE(spinUntil([&] { return loaded.size() == 1; }));
    view.showDisplay(display, first);  // same key: the same still
    // Leaves time for an unwanted second grab to happen, as the count would otherwise be read too
    // early to notice one.
    spinFor(50);
    EXPECT_EQ(grabs, 1);
    EXPECT_EQ(view.image().size(), QSize(160, 90));

    fail = true;
    // The display is unchanged, so it is the new key alone that asks for another grab.
    view.showDisplay(display, QUuid::createUuid());
    ASSERT_TRUE(spinUntil([&] { return loaded.size() == 2; }));
    EXPECT_FALSE(loaded.last());
    // A failure must also drop the earlier still, or the view would go on showing an outdated
    // picture.
    EXPECT_TRUE(view.image().isNull());
    // The placeholder is drawn: no pixel of the still's colour is left.
    const QImage picture = view.grab().toImage();
    // (150, 77) is the centre of the 300x154 view, and (2, 2) below lies near its corner, where
    // the placeholder's background shows.
    EXPECT_NE(picture.pixelColor(150, 77), QColor(Qt::darkCyan));
    EXPECT_EQ(picture.pixelColor(2, 2), Style::color(NamedColor::underPageBackground));
}

}  // namespace
