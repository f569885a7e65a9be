// The export sheet without rendering: names, extensions, texts, the enabled state, the custom
// profile and the destinations.
#include "export/ClipboardError.h"
#include "export/CloudShareError.h"
#include "export/ExportError.h"
#include "export/ExportVM.h"
#include "ui/editorwindow/DestinationCardButton.h"
#include "ui/editorwindow/ExportSheetLogic.h"
#include "ui/editorwindow/ExportSliderRow.h"

#include "ExportSheetTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

using L = ExportSheetLogic;

}  // namespace

// The checks go from names built out of a time, through swapping the extension of a given path, to
// finding a name that is still free in a folder, then to the sentence that tells a GIF's size and
// rate. The first three depend on each other's form: a name is the fixed stem, whole seconds, an
// optional number and the format's extension.
TEST(ExportSheetLogicTest, NamesAndExtensions) {
    // The extra 999 ms sit just below the next second. The names still carry 1700000000, so the
    // time is cut down to whole seconds; rounding would give 1700000001.
    const QDateTime t = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC).addMSecs(999);
    EXPECT_EQ(L::defaultExportFilename(ExportFormat::mp4, t),
              QStringLiteral("quillorbit_recording_1700000000.mp4"));
    EXPECT_EQ(L::defaultExportFilename(ExportFormat::gif, t),
              QStringLiteral("quillorbit_recording_1700000000.gif"));
    // An extension is what follows the last dot of the file name. So "clip.v1.mp4" keeps its ".v1"
    // and the folder "b.c" is left as it is, "clip" has nothing to replace and gets ".mov" added,
    // and the leading dot of ".hidden" starts a name rather than an extension, giving
    // ".hidden.gif".
    const QList<std::tuple<QString, ExportFormat, QString>> cases = {
        {"/a/b/clip.mp4", ExportFormat::gif, "/a/b/clip.gif"},
        {"/a/b/clip", ExportFormat::mov, "/a/b/clip.mov"},
        {"/a/b.c/clip.v1.mp4", ExportFormat::mp4, "/a/b.c/clip.v1.mp4"},
        {"/a/b/.hidden", ExportFormat::gif, "/a/b/.hidden.gif"},
    };
    for (const auto& [path, format, expected] : cases) {
        EXPECT_EQ(L::replacingExtension(path, format), expected);
    }
    QTemporaryDir dir;
    const QString first = L::freshDefaultPath(dir.path(), ExportFormat::mp4, t);
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("quillorbit_recording_1700000000.mp4"));
    // Takes the first name by leaving an empty file there: the temporary QFile closes at the end
    // of the statement and the file stays on disk. The next call gets the same folder, format and
    // time, so the taken name is its sole reason to answer differently, with " 2" put before the
    // extension.
    QFile(first).open(QIODevice::WriteOnly);
    EXPECT_EQ(QFileInfo(L::freshDefaultPath(dir.path(), ExportFormat::mp4, t)).fileName(),
              QStringLiteral("quillorbit_recording_1700000000 2.mp4"));

    // What a GIF will be: above 50 frames per second, half or a third of the rate.
    ExportProfile gif = ExportProfile::gifExport();
    EXPECT_EQ(L::gifFrameText(gif),
              QStringLiteral("The GIF will be 800 × 600 at 15 frames per second."));
    // 60 is above 50, and half of it, 30, is low enough, so the rate is halved. The 15 of the
    // unchanged profile passed through as it was.
    gif.fps = 60;
    EXPECT_EQ(L::gifFrameText(gif),
              QStringLiteral("The GIF will be 800 × 600 at 30 frames per second."));
    // Half of 120 is 60, which is still above 50, so a third is taken instead: 40.
    gif.fps = 120;
    gif.width = 9000;  // as the export clamps it
    EXPECT_EQ(L::gifFrameText(gif),
              QStringLiteral("The GIF will be 8192 × 600 at 40 frames per second."));
}

// Cutting rather than rounding keeps 0.999 at 99%, so an export that is not yet complete does not
// read as 100%. Plain truncation of the product is not enough, though: 0.29 * 100 comes out
// slightly below 29 in binary floating point and would show as 28%. NaN has to be caught before
// the conversion, since turning it into an integer is undefined in C++.
TEST(ExportSheetLogicTest, PercentDropsTheFraction) {
    EXPECT_EQ(L::percentText(0.999), QStringLiteral("99%"));
    EXPECT_EQ(L::percentText(0.98), QStringLiteral("98%"));
    EXPECT_EQ(L::percentText(0.29), QStringLiteral("29%"));
    EXPECT_EQ(L::percentText(1), QStringLiteral("100%"));
    EXPECT_EQ(L::percentText(qQNaN()), QStringLiteral("0%"));
}

// A delivery without the recording's sound says so on its status line, for every destination;
// with it, the texts are the plain ones.
TEST(ExportSheetLogicTest, OutcomeTellsWhenTheRecordingsSoundIsMissing) {
    // One result with the file, the page and the link filled in serves the four destinations. The
    // expected texts show which part each picks: the file's name, the page's name, the full link,
    // or none of them for the clipboard.
    ExportDelivery::Result r;
    r.file = QUrl::fromLocalFile(QStringLiteral("/videos/talk.mp4"));
    r.sharePage = QUrl::fromLocalFile(QStringLiteral("/videos/talk-share/index.html"));
    r.link = QUrl(QStringLiteral("https://share.example/v/7"));
    // The leading space belongs to the text, because this sentence is appended to a finished
    // status line. The file destination does not use it: its line ends in the file name, so the
    // notice goes in front of the colon there.
    const QString missing =
        QStringLiteral(" The recording's sound could not be read and is not in the video.");
    const struct {
        ExportDestination destination;
        QString withSound;
        QString withoutSound;
    } cases[] = {
        {ExportDestination::file, QStringLiteral("Export completed: talk.mp4"),
         QStringLiteral("Export completed without the recording's sound: talk.mp4")},
        {ExportDestination::localSharePage,
         QStringLiteral("Created local share page and copied its file link: index.html"),
         QStringLiteral("Created local share page and copied its file link: index.html") + missing},
        {ExportDestination::clipboardFile,
         QStringLiteral("Copied exported file reference to clipboard."),
         QStringLiteral("Copied exported file reference to clipboard.") + missing},
        {ExportDestination::cloudLink,
         QStringLiteral("Uploaded and copied share link: https://share.example/v/7"),
         QStringLiteral("Uploaded and copied share link: https://share.example/v/7") + missing},
    };
    // The flag is set before both checks because the cases share one result: the second half of a
    // pass leaves it true for the next case. The null second member means that no failure is
    // carried, so the outcome reads as a success.
    for (const auto& c : cases) {
        r.missedRecordingSound = false;
        EXPECT_EQ(L::outcomeText(c.destination, {r, nullptr}), c.withSound);
        r.missedRecordingSound = true;
        EXPECT_EQ(L::outcomeText(c.destination, {r, nullptr}), c.withoutSound);
    }
    // Progress arrives here in thousandths, unlike the fraction that percentText takes. 425 is
    // 42.5%, and the half is dropped as above.
    EXPECT_EQ(L::progressText(425), QStringLiteral("Exporting… 42%"));
}

// Tests the rule for enabling the export as a plain function of a state. The table first varies
// what a destination needs: a file and a share page need an output path, the clipboard does not,
// and a cloud link needs an available upload but no path. The last four rows then block states
// that would otherwise pass.
TEST(ExportSheetLogicTest, CanStartExport) {
    using D = ExportDestination;
    struct Case {
        L::ExportState state;
        bool expected;
    };
    // Builds an idle state with a project. The flags for a running or pending export are left at
    // their defaults, so the cases below set just what they are about.
    const auto s = [](D d, bool output, bool upload = false) {
        L::ExportState st;
        st.hasProject = true;
        st.destination = d;
        st.hasOutputURL = output;
        st.uploadAvailable = upload;
        return st;
    };
    // The blocked states are copies of states that may start, with one flag changed, so a refusal
    // can be due to that flag alone. The one without a project starts from the clipboard
    // destination because that needs no output path, which could otherwise be the reason for the
    // refusal.
    auto exporting = s(D::file, true);
    exporting.isExporting = true;
    auto pending = s(D::file, true);
    pending.startPending = true;
    auto uploading = s(D::cloudLink, false, true);
    uploading.isUploading = true;
    auto noProject = s(D::clipboardFile, false);
    noProject.hasProject = false;
    const QList<Case> cases = {
        {s(D::file, true), true},
        {s(D::file, false), false},
        {s(D::localSharePage, false), false},
        {s(D::clipboardFile, false), true},
        {s(D::cloudLink, false, true), true},
        {s(D::cloudLink, false, false), false},
        {exporting, false},
        {pending, false},
        {uploading, false},
        {noProject, false},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        // The row index, counted from 0, is added to the message because the expected and actual
        // values are just true or false and would not tell which state failed.
        EXPECT_EQ(L::canStartExport(cases[i].state), cases[i].expected) << "case " << i;
    }
}

// The first half covers the explanation under the destinations, where a missing path changes the
// text for a file and the upload setup changes it for a cloud link. The second half covers how an
// error becomes a status line.
TEST(ExportSheetLogicTest, DetailAndFailureTexts) {
    using D = ExportDestination;
    const QUrl out = QUrl::fromLocalFile("/m/clip.mp4");
    EXPECT_EQ(L::destinationDetailText(D::file, out, false, false),
              QStringLiteral("Export will be saved as clip.mp4."));
    EXPECT_EQ(L::destinationDetailText(D::file, std::nullopt, false, false),
              QStringLiteral("Choose a location before exporting."));
    EXPECT_EQ(L::destinationDetailText(D::localSharePage, out, false, false),
              QStringLiteral("Exports the video, creates a local share folder beside it, and "
                             "copies the index.html file link."));
    EXPECT_EQ(L::destinationDetailText(D::clipboardFile, std::nullopt, false, false),
              QStringLiteral("The video is rendered to a temporary file, then copied as a file "
                             "reference that file managers can paste. This does not copy raw "
                             "video bytes."));
    EXPECT_EQ(L::destinationDetailText(D::cloudLink, std::nullopt, false, false),
              QStringLiteral("Set QUILLORBIT_UPLOAD_ENDPOINT to enable cloud links."));
    EXPECT_EQ(L::destinationDetailText(D::cloudLink, std::nullopt, true, true),
              QStringLiteral("Endpoint and optional authorization come from your local launch "
                             "environment."));

    // Errors are handed over as exception pointers, so the function must find out the type itself.
    // A cancellation is told apart from a failure and gets a sentence without the "Export failed:
    // " prefix; the three errors after it have different types and share that prefix, followed by
    // their own message.
    EXPECT_EQ(L::exportFailureMessage(std::make_exception_ptr(ExportError::cancelled())),
              QStringLiteral("Export cancelled."));
    EXPECT_EQ(L::exportFailureMessage(std::make_exception_ptr(ExportError::renderingFailed())),
              QStringLiteral("Export failed: The renderer could not complete the export."));
    EXPECT_EQ(L::exportFailureMessage(
                  std::make_exception_ptr(CloudShareError(CloudShareError::Case::uploadFailed))),
              QStringLiteral("Export failed: Upload failed."));
    EXPECT_EQ(L::exportFailureMessage(
                  std::make_exception_ptr(ClipboardError(ClipboardError::Case::copyFailed))),
              QStringLiteral("Export failed: The clipboard did not accept the content."));
}

// GoogleTest builds a new fixture for each test, so a profile, path or destination set in one does
// not reach the next. The sheets are local to the test bodies and are therefore destroyed before
// the controller and the environment they were built on; a sheet kept as a member would have to be
// declared after both. The controller starts without a project.
class ExportSheetTest : public ::testing::Test {
  protected:
    SheetEnvironment env;
    ExportVM vm;
};

TEST_F(ExportSheetTest, OpensWithADefaultPathAndSwitchesOnlyTheExtension) {
    ExportSheet sheet(vm, env.services());
    ASSERT_TRUE(vm.outputURL());
    // The path is there as soon as the sheet is constructed, without showing it. The number in the
    // name can be written out here because the environment supplies a fixed time instead of the
    // current one.
    EXPECT_EQ(vm.outputURL()->toLocalFile(),
              env.folder("Exports/quillorbit_recording_1700000000.mp4"));
    EXPECT_TRUE(QFileInfo(env.folder("Exports")).isDir());
    EXPECT_EQ(sheet.locationLabel()->text(), QStringLiteral("quillorbit_recording_1700000000.mp4"));

    // The environment's panel answers with this path when the sheet asks and records the request,
    // so the test can check both directions: the sheet proposes the current name, and the answer
    // becomes the controller's output path.
    env.panel->answer = env.folder("mine/clip.mp4");
    sheet.chooseLocationButton()->click();
    EXPECT_EQ(env.panel->request.proposedName,
              QStringLiteral("quillorbit_recording_1700000000.mp4"));
    EXPECT_EQ(vm.outputURL()->toLocalFile(), env.folder("mine/clip.mp4"));
    // A new format changes the chosen path in place: folder and base name stay, and "clip.mp4"
    // becomes "clip.gif".
    pick(sheet.formatPicker(), QStringLiteral("GIF"));
    EXPECT_EQ(vm.outputURL()->toLocalFile(), env.folder("mine/clip.gif"));
    EXPECT_EQ(sheet.detailLabel()->text(), QStringLiteral("Export will be saved as clip.gif."));

    // Through the clipboard destination and back: the chosen location is dropped.
    sheet.selectDestination(ExportDestination::clipboardFile);
    EXPECT_FALSE(vm.outputURL());
    EXPECT_FALSE(sheet.chooseLocationButton()->isEnabled());
    // With no output path there is no extension to swap, and picking a format must not bring a
    // path into being. The pick itself is kept, which shows two lines down: going back to a file
    // gives a new default name, and it ends in ".mov".
    pick(sheet.formatPicker(), QStringLiteral("MOV"));
    EXPECT_FALSE(vm.outputURL());
    sheet.selectDestination(ExportDestination::file);
    EXPECT_EQ(vm.outputURL()->toLocalFile(),
              env.folder("Exports/quillorbit_recording_1700000000.mov"));
}

TEST_F(ExportSheetTest, PresetsCustomFieldsAndBitrateCaption) {
    ExportSheet sheet(vm, env.services());
    // A child widget reports itself visible only when its window is shown too. Without this call
    // the checks for hidden parts would pass for the wrong reason and those for visible parts
    // would fail.
    sheet.show();
    EXPECT_EQ(sheet.profilePicker()->currentText(), QStringLiteral("Web 1080p"));
    EXPECT_FALSE(sheet.customSection()->isVisible());
    EXPECT_EQ(sheet.bitrateCaption()->text(), QStringLiteral("Target bitrate: 20 Mbps"));
    // Picking a profile works through the other controls as well: the format picker follows the
    // profile's format, and the output path follows the format.
    pick(sheet.profilePicker(), QStringLiteral("GIF"));
    EXPECT_FALSE(sheet.bitrateCaption()->isVisible());
    EXPECT_EQ(sheet.formatPicker()->currentText(), QStringLiteral("GIF"));
    EXPECT_TRUE(vm.outputURL()->toLocalFile().endsWith(QStringLiteral(".gif")));

    pick(sheet.profilePicker(), QStringLiteral("4K Custom"));
    EXPECT_TRUE(sheet.customSection()->isVisible());
    // These values come from the profile itself, so they also show that picking it fills the
    // fields rather than leaving what the previous profile had.
    EXPECT_EQ(sheet.widthField()->value(), 3840);
    EXPECT_EQ(sheet.heightField()->value(), 2160);
    EXPECT_EQ(sheet.fpsPicker()->currentText(), QStringLiteral("60"));
    EXPECT_EQ(sheet.qualityRow()->valueText(), QStringLiteral("98%"));
    EXPECT_EQ(sheet.bitrateRow()->valueText(), QStringLiteral("160 Mbps"));
    EXPECT_EQ(sheet.bitrateCaption()->text(), QStringLiteral("Target bitrate: 160 Mbps"));
    renderToPng(sheet, QStringLiteral("export-sheet-custom"));
}

// Codec, quality and bit rate do nothing for a GIF: their rows give way to the GIF's own size
// and rate.
TEST_F(ExportSheetTest, GifShowsItsSizeAndRateInsteadOfTheMovieSettings) {
    ExportSheet sheet(vm, env.services());
    sheet.show();
    pick(sheet.profilePicker(), QStringLiteral("4K Custom"));
    sheet.widthField()->setValue(1280);
    sheet.heightField()->setValue(720);
    // Establishes the starting point, so that the same rows being hidden after the switch can be
    // put down to the format.
    EXPECT_TRUE(sheet.codecRow()->isVisible());
    EXPECT_TRUE(sheet.qualityRow()->isVisible());
    EXPECT_FALSE(sheet.gifCaption()->isVisible());
    pick(sheet.formatPicker(), QStringLiteral("GIF"));
    EXPECT_FALSE(sheet.codecRow()->isVisible());
    EXPECT_FALSE(sheet.qualityRow()->isVisible());
    EXPECT_FALSE(sheet.bitrateRow()->isVisible());
    EXPECT_FALSE(sheet.bitrateCaption()->isVisible());
    EXPECT_TRUE(sheet.gifCaption()->isVisible());
    // The rate picker still stands at the custom profile's 60, which the GIF halves to 30. The 24
    // picked next is not above 50 and is shown unchanged.
    EXPECT_EQ(sheet.gifCaption()->text(),
              QStringLiteral("The GIF will be 1280 × 720 at 30 frames per second."));
    pick(sheet.fpsPicker(), QStringLiteral("24"));
    EXPECT_EQ(sheet.gifCaption()->text(),
              QStringLiteral("The GIF will be 1280 × 720 at 24 frames per second."));
    QCoreApplication::processEvents();  // the form's layout follows the hidden rows
    renderToPng(sheet, QStringLiteral("export-sheet-gif"));
    // Back to a movie format the rows must return, so the switch has to set visibility in both
    // directions.
    pick(sheet.formatPicker(), QStringLiteral("MP4"));
    EXPECT_TRUE(sheet.codecRow()->isVisible());
    EXPECT_TRUE(sheet.bitrateCaption()->isVisible());
    EXPECT_FALSE(sheet.gifCaption()->isVisible());
}

TEST_F(ExportSheetTest, DestinationsTheirTextsAndAvailability) {
    ExportSheet sheet(vm, env.services());
    sheet.show();
    // The project is set after the sheet was built, so the sheet has to follow the controller's
    // change: the export button is found enabled below. An empty project is enough for that, since
    // nothing is exported here.
    vm.setProject(RecordingProject{});
    EXPECT_FALSE(sheet.card(ExportDestination::cloudLink)->isAvailable());
    EXPECT_FALSE(sheet.card(ExportDestination::cloudLink)->isEnabled());
    // A click on a disabled card must leave the selection where it was, so the destination is
    // still the initial one.
    sheet.card(ExportDestination::cloudLink)->click();
    EXPECT_EQ(sheet.destination(), ExportDestination::file);

    const QList<std::pair<ExportDestination, QString>> shots = {
        {ExportDestination::file, "export-sheet-file"},
        {ExportDestination::localSharePage, "export-sheet-share-page"},
        {ExportDestination::clipboardFile, "export-sheet-clipboard"},
    };
    for (const auto& [destination, name] : shots) {
        sheet.card(destination)->click();
        EXPECT_EQ(sheet.destination(), destination);
        EXPECT_TRUE(sheet.card(destination)->isSelected());
        EXPECT_TRUE(sheet.exportButton()->isEnabled());
        renderToPng(sheet, name);
    }
    renderToPng(sheet, QStringLiteral("export-sheet-cloud-setup-needed"));

    // The endpoint reaches a sheet through the services passed to its constructor, so a changed
    // endpoint needs a new call of services() and a new sheet; the one above keeps its cloud card
    // as it was.
    env.endpoint = QUrl(QStringLiteral("http://upload.example.com/x"));  // plain http elsewhere
    ExportSheet insecure(vm, env.services());
    EXPECT_FALSE(insecure.card(ExportDestination::cloudLink)->isAvailable());
    env.endpoint = QUrl(QStringLiteral("https://upload.example.com/x"));
    ExportSheet secure(vm, env.services());
    secure.show();
    secure.card(ExportDestination::cloudLink)->click();
    EXPECT_EQ(secure.destination(), ExportDestination::cloudLink);
    // Opening the sheet gave the shared controller a default path, and choosing the cloud link
    // removes it again. Export is still enabled, because this destination needs the endpoint and
    // not a path.
    EXPECT_FALSE(vm.outputURL());
    EXPECT_TRUE(secure.exportButton()->isEnabled());
    EXPECT_EQ(secure.detailLabel()->text(),
              QStringLiteral("Endpoint and optional authorization come from your local launch "
                             "environment."));
    renderToPng(secure, QStringLiteral("export-sheet-cloud"));
}

TEST_F(ExportSheetTest, WithoutAProjectExportStaysDisabled) {
    ExportSheet sheet(vm, env.services());
    EXPECT_FALSE(sheet.canStartExport());
    EXPECT_FALSE(sheet.exportButton()->isEnabled());
    // Calls the start directly, past the disabled button, so startExport has to check the
    // condition itself. The button still reading "Cancel" rather than "Stop" shows that nothing
    // began.
    sheet.startExport();
    EXPECT_FALSE(vm.isExporting());
    EXPECT_EQ(sheet.cancelButton()->text(), QStringLiteral("Cancel"));
}

// Return and the keypad's Enter (which comes with the keypad modifier), with or without other
// modifiers, in a number field of the shown sheet, as the window system delivers them: the
// field commits, and "Export", the sheet's default button, is not pressed. Return elsewhere in
// the sheet still exports.
TEST_F(ExportSheetTest, ReturnOrEnterInANumberFieldCommitsItWithoutExporting) {
    // The project names a movie that does not exist. That is enough to enable Export, so a stray
    // key press could really start one, while the export wanted at the end fails without rendering
    // a recording.
    RecordingProject project;
    project.videoFileURL = QUrl::fromLocalFile(env.folder("missing.mov"));
    project.duration = MediaTime::fromSeconds(2);
    vm.setProject(project);
    ExportSheet sheet(vm, env.services());
    sheet.show();
    // Focus and key events need a window that is really on the screen, and windowHandle() below
    // has no window to return until the sheet has been shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    pick(sheet.profilePicker(), QStringLiteral("4K Custom"));
    ASSERT_TRUE(sheet.exportButton()->isEnabled());
    QSignalSpy pressed(sheet.exportButton(), &QPushButton::clicked);
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
        {"Shift+Return", Qt::Key_Return, Qt::ShiftModifier},
        {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier},
        {"Shift+keypad Enter", Qt::Key_Enter, Qt::KeypadModifier | Qt::ShiftModifier},
        {"Ctrl+keypad Enter", Qt::Key_Enter, Qt::KeypadModifier | Qt::ControlModifier},
        {"Alt+keypad Enter", Qt::Key_Enter, Qt::KeypadModifier | Qt::AltModifier},
    };
    // Goes up by 2 in each pass and is not reset between the fields: the width takes 1282 to 1294,
    // the height 1296 to 1308. A field therefore cannot pass with a value left over from the pass
    // before.
    int typed = 1280;
    for (QSpinBox* field : {sheet.widthField(), sheet.heightField()}) {
        for (const auto& k : keys) {
            SCOPED_TRACE((field->accessibleName() + " " + k.name).toStdString());
            field->setFocus();
            QTRY_VERIFY(field->hasFocus());
            // Selecting the old number makes the typed digits replace it; otherwise they would be
            // inserted into it.
            field->selectAll();
            typed += 2;
            QTest::keyClicks(field, QString::number(typed));
            // The digits go straight to the field, but this key goes to the window, so Qt routes
            // it through the focus widget and the sheet as it would a real key press. Sent to the
            // field alone, it could miss the path by which a default button is pressed.
            QTest::keyClick(sheet.windowHandle(), k.key, k.modifiers);
            EXPECT_EQ(field->value(), typed);
            // The spy counts over the whole loop, so one press in an earlier pass would fail the
            // later ones too. The checks after it would show an export started, or the sheet
            // closed, by some other way than a click.
            EXPECT_EQ(pressed.count(), 0);
            EXPECT_FALSE(vm.isExporting());
            EXPECT_FALSE(sheet.isBusy());
            EXPECT_TRUE(sheet.isVisible());
        }
    }

    // Elsewhere, Return presses Export.
    sheet.profilePicker()->setFocus();
    QTRY_VERIFY(sheet.profilePicker()->hasFocus());
    QTest::keyClick(sheet.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(pressed.count(), 1);
    // Waits for the export to end before the sheet goes out of scope. The missing movie makes it
    // fail, and that message proves that Return really started an export.
    ASSERT_TRUE(spinUntil([&] { return !sheet.isBusy(); }, 60000));
    EXPECT_TRUE(sheet.statusMessage().startsWith(QStringLiteral("Export failed: ")))
        << sheet.statusMessage().toStdString();
}

TEST_F(ExportSheetTest, CustomProfileKeepsItsIdAndFailureIsReported) {
    RecordingProject project;
    project.videoFileURL = QUrl::fromLocalFile(env.folder("missing.mov"));
    project.duration = MediaTime::fromSeconds(2);
    vm.setProject(project);
    {
        // The inner block destroys this sheet before the checks that follow it, so the edited
        // profile can come only from the controller.
        ExportSheet sheet(vm, env.services());
        pick(sheet.profilePicker(), QStringLiteral("4K Custom"));
        sheet.widthField()->setValue(1280);
        sheet.heightField()->setValue(720);
        ASSERT_TRUE(sheet.exportButton()->isEnabled());
        sheet.exportButton()->click();
        // Disabled from the click on, before the controller says anything.
        EXPECT_FALSE(sheet.exportButton()->isEnabled());
        ASSERT_TRUE(spinUntil([&] { return !sheet.isBusy(); }, 60000));
        EXPECT_TRUE(sheet.statusMessage().startsWith(QStringLiteral("Export failed: ")))
            << sheet.statusMessage().toStdString();
        // A failed export leaves no file to offer, and the button is enabled again so that the
        // user can retry from the same sheet.
        EXPECT_FALSE(sheet.lastOutputURL());
        EXPECT_TRUE(sheet.exportButton()->isEnabled());
    }
    // Editing the size changes the profile's values but not its id. The id has to survive, because
    // the reopened sheet must show "4K Custom" for a profile whose width is now 1280 instead of
    // 3840. The bit rate was not edited and keeps the preset's 160.
    EXPECT_EQ(vm.selectedProfile().id, ExportProfile::custom4K().id);
    EXPECT_EQ(vm.selectedProfile().width, 1280);
    EXPECT_EQ(vm.selectedProfile().averageBitrateMbps, 160.0);
    ExportSheet reopened(vm, env.services());
    EXPECT_EQ(reopened.profilePicker()->currentText(), QStringLiteral("4K Custom"));
    EXPECT_EQ(reopened.widthField()->value(), 1280);
    EXPECT_EQ(reopened.heightField()->value(), 720);
}
