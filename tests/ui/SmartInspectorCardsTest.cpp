/*
 * Drives the smart-mode inspector cards as real widgets over an editor on fixture projects. A test
 * shapes the project first, then clicks a button or switch and compares chips, labels and the
 * edited project. Cards show the state of their last refresh, so a test refreshes them or lets the
 * event loop run before it reads them. The upload endpoint comes from the process environment,
 * which the endpoint test changes and puts back.
 */
#include "ui/common/BusyBar.h"
#include "ui/inspector/EditorInspectorView.h"
#include "ui/inspector/finish/EssentialsControls.h"
#include "ui/inspector/finish/FeatureStatusControls.h"
#include "ui/inspector/finish/SmartFinishPanel.h"
#include "ui/inspector/finish/SmartFinishTexts.h"
#include "ui/inspector/rows/CapsuleChip.h"
#include "ui/inspector/story/CaptionBadgeControls.h"

#include "InspectorCardHarness.h"
#include "support/QtPrinters.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

using card_harness::shown;
using tool_fixtures::ToolEditor;

// The second pass gives work that was queued during the first one its own turn, so that a panel
// updated through the event loop has caught up before it is read.
void processEventsTwice() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The environment's upload endpoint for the life of one test.
class EndpointVariable {
  public:
    // qgetenv gives an empty array both for an unset variable and for an empty one, so the second
    // flag is needed to put back the right one of the two.
    EndpointVariable() : saved_(qgetenv(kName)), wasSet_(qEnvironmentVariableIsSet(kName)) {}
    // Restoring in the destructor also covers a test that a failed ASSERT leaves early. The
    // environment belongs to the whole process, so a value left behind would reach the tests that
    // run afterwards.
    ~EndpointVariable() {
        if (wasSet_) {
            qputenv(kName, saved_);
        } else {
            qunsetenv(kName);
        }
    }
    void set(const char* value) { qputenv(kName, value); }
    void unset() { qunsetenv(kName); }

  private:
    static constexpr const char* kName = "QUILLORBIT_UPLOAD_ENDPOINT";
    QByteArray saved_;
    bool wasSet_;
};

// A recording that meets none of the eight checks.
void plain(RecordingProject& p) {
    // The first test expects all eight chips to be open on this project, so a setting that leaves
    // one of the checks met would break its 0/8 count.
    p.style.backgroundType = BackgroundType::solid;
    p.style.padding = 0;
    p.style.shadowEnabled = false;
    // The cursor file is given a name of its own next to the key events file. The URL of that file
    // is dereferenced here, so the fixture has to supply one.
    p.cursorDataFileURL = QUrl::fromLocalFile(
        QFileInfo(p.keyEventsFileURL->toLocalFile()).dir().filePath("no-cursor.json"));
    // Reset leaves the choice undecided, which is a different state from an explicit false.
    p.subtitlesEnabled.reset();
    // The shortcut flag exists on the project and again on its style. Both are cleared, since a
    // reader may look at either one.
    p.showKeyboardShortcuts = false;
    p.style.showKeyboardShortcuts = false;
}

// Keeps the order of the chips, so comparing the result checks the display order as well as the
// words.
QStringList chipTexts(const QList<CapsuleChip*>& chips) {
    QStringList texts;
    for (const CapsuleChip* c : chips) {
        texts << c->text();
    }
    return texts;
}

// Follows one panel from no met checks through an apply, a mode switch, an undo and two more
// applies. The chips track the project as it is now, while the footer keeps to the last summary
// once there is one.
TEST(SmartFinishPanelTest, ChipsCountSummaryAcrossModeSwitchAndUndo) {
    ToolEditor t(plain);
    // The choice is set back to undecided on the live editor too, because the Captions chip has to
    // start open.
    card_harness::setSubtitles(*t.editor, std::nullopt);
    FakeFilePanel files;
    EditorInspectorView view(*t.editor, files);
    view.resize(EditorInspectorView::kWidth, 1400);
    SmartFinishPanel* panel = view.smartFinishPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(chipTexts(panel->chips()), (QStringList{"Look", "Focus", "Cards", "Brand", "Captions",
                                                      "Keys", "Camera", "Share"}));
    for (const CapsuleChip* chip : panel->chips()) {
        EXPECT_EQ(chip->mark(), CapsuleChip::Mark::open) << chip->text().toStdString();
    }
    // Until the first apply the footer shows the count of met checks. Afterwards the summary
    // sentence takes its place.
    EXPECT_EQ(panel->footerText(), "0/8 finishing checks are already active.");
    EXPECT_EQ(panel->footerLabel()->text(), panel->footerText());

    card_harness::click(panel->applyButton());
    ASSERT_TRUE(panel->finishSummary().has_value());
    // A copy, because the panel's own summary is replaced by later presses, and the checks after
    // the undo still compare with this first one.
    const ProductionFinishSummary summary = *panel->finishSummary();
    EXPECT_EQ(summary.titleCardCount, 2);  // intro and outro of a 10-second clip
    EXPECT_EQ(summary.titleCardCount, t.editor->titleCards().size());
    EXPECT_TRUE(summary.captionsEnabled);  // the fixture has a captions file
    EXPECT_TRUE(summary.keyboardEnabled);  // and key presses
    EXPECT_EQ(view.statusMessage(), std::optional(SmartFinishTexts::appliedStatus(summary)));
    EXPECT_TRUE(view.statusMessage()->startsWith("Smart Finish applied: 2 story cards, "));
    // The footer and chips are read after the event loop has run, whereas the summary and the
    // status message above are there as soon as the click returns.
    processEventsTwice();
    EXPECT_EQ(panel->footerText(), SmartFinishTexts::detailText(summary));
    EXPECT_TRUE(panel->footerText().startsWith("2 story cards and "));
    // The footer no longer gives a count at this point, so the number of checked chips is compared
    // with the editor's own readiness result.
    const int met = t.editor->productionReadiness().completedCount();
    EXPECT_GE(met, 4);  // look, cards, captions, keys at least
    int checked = 0;
    for (const CapsuleChip* chip : panel->chips()) {
        // The comparison adds 1 for a checked chip and 0 for an open one.
        checked += chip->mark() == CapsuleChip::Mark::checked;
    }
    EXPECT_EQ(checked, met);
    EXPECT_EQ(panel->chips()[0]->mark(), CapsuleChip::Mark::checked);  // Look
    view.setFeatureStatusExpanded(true);
    tool_fixtures::snapshot(view, "smart-finish-applied");

    // The summary outlives a trip through the advanced mode and an undo; the chips follow the
    // restored project.
    view.setMode(InspectorMode::advanced);
    view.setMode(InspectorMode::smart);
    // One undo has to take back the whole finish, cards and overlays alike. If the apply were
    // split into several steps, some chips would stay checked here.
    t.editor->undo();
    processEventsTwice();
    for (const CapsuleChip* chip : panel->chips()) {
        EXPECT_EQ(chip->mark(), CapsuleChip::Mark::open) << chip->text().toStdString();
    }
    EXPECT_EQ(panel->footerText(), SmartFinishTexts::detailText(summary));

    // Two presses, two undo steps; the second summary shows.
    const qsizetype steps = t.editor->undoStack().size();
    // The second press finds a project that is already finished and still has to add an undo step
    // of its own.
    card_harness::click(panel->applyButton());
    card_harness::click(panel->applyButton());
    EXPECT_EQ(t.editor->undoStack().size(), steps + 2);
    // The summary is read from the panel again, since the local copy belongs to the first press.
    EXPECT_EQ(panel->footerText(), SmartFinishTexts::detailText(*panel->finishSummary()));
}

// Clears the endpoint before the card is built, so the Cloud Link row starts at "Setup Needed"
// whatever the machine's environment holds.
TEST(FeatureStatusControlsTest, RowsAndTheEndpointReadOnEveryRefresh) {
    EndpointVariable endpoint;
    endpoint.unset();
    card_harness::CardHarness<FeatureStatusControls> h("Feature Status", InspectorMode::smart,
                                                       [](RecordingProject& p) {
                                                           p.captionsFileURL.reset();
                                                           p.keyEventsFileURL.reset();
                                                       });
    // Refreshes the card on each call. That is how a changed environment variable or project gets
    // into the rows between two comparisons.
    const auto chips = [&] {
        QStringList texts;
        for (const auto& row : h.refreshed().rows()) {
            texts << row.chip->text();
        }
        return texts;
    };
    // No microphone file and no movie: nothing to transcribe.
    EXPECT_EQ(chips(), (QStringList{"Needs Audio", "Needs Keys", "Needs Camera", "Optional",
                                    "Ready", "Setup Needed"}));
    const auto& rows = h.controls.rows();
    EXPECT_EQ(rows[0].title->text(), "Captions");
    EXPECT_EQ(rows[5].title->text(), "Cloud Link");
    // The colours are compared with what the card gives for a state, which ties a chip's look to
    // its state and not to its wording.
    EXPECT_EQ(rows[2].chip->foreground(),
              FeatureStatusControls::foreground(FeatureStatusState::missing));
    EXPECT_EQ(rows[5].chip->fill(),
              FeatureStatusControls::chipFill(FeatureStatusState::setupNeeded));
    // Music is optional here, and a row that is merely optional is still drawn in green.
    EXPECT_EQ(rows[3].chip->foreground(), Style::color(NamedColor::green));

    // An https address is accepted, plain http passes for the local machine but not for another
    // host, and a host with a space in it is no usable address.
    const std::pair<const char*, const char*> endpoints[] = {
        {"https://uploads.example.com/put", "Ready"},
        {"http://uploads.example.com/put", "Setup Needed"},
        {"http://127.0.0.1:9/put", "Ready"},
        {"http://bad host/", "Setup Needed"}};
    for (const auto& [value, chip] : endpoints) {
        endpoint.set(value);
        EXPECT_EQ(chips().last(), chip) << value;
    }
    // Relies on the unusable address being the last one in the table: its detail line asks for the
    // variable to be set, as it does when there is none.
    EXPECT_TRUE(h.controls.rows()[5].detail->text().startsWith("Set QUILLORBIT_UPLOAD_ENDPOINT"));

    // Music chosen and a webcam recorded.
    RecordingProject p = h.editor().project();
    // The Music and Webcam rows go by the URLs in the project. Nothing in this test creates a file
    // at either path.
    p.style.backgroundMusicURL = QUrl::fromLocalFile("/music/song.m4a");
    p.webcamFileURL = QUrl::fromLocalFile("/nowhere/webcam.mov");
    h.editor().changeProject([&](RecordingProject& d) { d = p; });
    // Takes two chips from index 2, which are Webcam and Music.
    EXPECT_EQ(chips().mid(2, 2), (QStringList{"Ready", "Ready"}));
}

// Compares two extremes: a project with nothing to switch on, where the rows stay visible but
// locked, and one with captions, keys and a webcam, where a click reaches the project.
TEST(EssentialsControlsTest, SwitchesOnABareRecordingAndWithEverything) {
    card_harness::CardHarness<EssentialsControls> bare("Essentials", InspectorMode::smart,
                                                       [](RecordingProject& p) {
                                                           p.captionsFileURL.reset();
                                                           p.keyEventsFileURL.reset();
                                                           p.subtitlesEnabled.reset();
                                                       });
    const auto& rows = bare.refreshed().switches();
    ASSERT_EQ(rows.size(), 3);
    const char* subtitles[] = {"Generate or import first", "No recorded keys in this project",
                               "No webcam stream recorded"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(rows[i].toggle->isEnabled()) << i;
        EXPECT_FALSE(rows[i].toggle->isChecked()) << i;
        EXPECT_TRUE(shown(rows[i].frame)) << i;
        EXPECT_EQ(rows[i].subtitle->text(), subtitles[i]);
    }
    EXPECT_TRUE(bare.controls.transcriptButton()->isEnabled());
    EXPECT_FALSE(bare.controls.generateButton()->isEnabled());  // nothing to transcribe
    // The transcript button works even without captions. The harness counts the request, so no
    // sheet is needed for this check.
    card_harness::click(bare.controls.transcriptButton());
    EXPECT_EQ(bare.captionEditorRequests, 1);

    card_harness::CardHarness<EssentialsControls> full(
        "Essentials", InspectorMode::smart, [](RecordingProject& p) {
            p.webcamFileURL = QUrl::fromLocalFile("/w/cam.mov");
            p.subtitlesEnabled.reset();
            // Sets the style's flag and leaves the project's flag alone, so the two differ and the
            // switch shows which of them it reads.
            p.style.showKeyboardShortcuts = true;
        });
    card_harness::setSubtitles(full.editor(), std::nullopt);
    const auto& on = full.refreshed().switches();
    EXPECT_EQ(on[0].subtitle->text(), "Show transcript on video");
    EXPECT_EQ(on[1].subtitle->text(), "Show recorded shortcut badges");
    EXPECT_EQ(on[2].subtitle->text(), "Use camera overlay");
    EXPECT_FALSE(on[1].toggle->isChecked());  // the project's flag, not the style's
    // A single click per row turns it on. For subtitles that moves the choice from undecided to
    // true, and for the keyboard it has to set the project's flag and the style's together.
    for (const auto& row : on) {
        card_harness::click(row.toggle);
    }
    const RecordingProject& p = full.editor().project();
    EXPECT_EQ(p.subtitlesEnabled, std::optional(true));
    EXPECT_TRUE(p.showKeyboardShortcuts);
    EXPECT_TRUE(p.style.showKeyboardShortcuts);
    EXPECT_TRUE(p.webcamEnabled);
    // Switching off must clear both copies of the flag as well, or the project and its style would
    // disagree.
    card_harness::click(on[1].toggle);
    EXPECT_FALSE(full.editor().project().showKeyboardShortcuts);
    EXPECT_FALSE(full.editor().project().style.showKeyboardShortcuts);
}

// "Transcript" in the panel presents the caption sheet, one at a time.
TEST(EssentialsControlsTest, TranscriptOpensTheCaptionSheetInThePanel) {
    ToolEditor t;
    FakeFilePanel files;
    EditorInspectorView view(*t.editor, files);
    InspectorSectionCard* essentials = view.card("Essentials");
    ASSERT_NE(essentials, nullptr);
    QPushButton* transcript = nullptr;
    // The button is looked up by its text among the card's children, so renaming it makes the
    // ASSERT below fail.
    for (QPushButton* b : essentials->findChildren<QPushButton*>()) {
        if (b->text() == "Transcript") {
            transcript = b;
        }
    }
    ASSERT_NE(transcript, nullptr);
    EXPECT_EQ(view.captionEditor(), nullptr);
    transcript->click();
    QWidget* sheet = view.captionEditor();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // A second press while the sheet is open has to leave the same widget in place and not build
    // another.
    transcript->click();
    EXPECT_EQ(view.captionEditor(), sheet);
    sheet->close();
    // A closed sheet is deleted through a deferred delete event. An ordinary processEvents call
    // does not deliver those here, so they are sent explicitly, with nullptr standing for all
    // receivers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.captionEditor(), nullptr);  // closed sheets are gone
}

// Spoken words through the recogniser: while it runs both generate buttons are busy and
// locked; afterwards the captions rows come alive.
TEST(CaptionGenerationTest, RealSpeechFillsTheCaptionRows) {
    card_harness::CardHarness<EssentialsControls> h(
        "Essentials", InspectorMode::smart, [](RecordingProject& p) {
            const QString wav =
                QFileInfo(p.keyEventsFileURL->toLocalFile()).dir().filePath("mic_audio.wav");
            card_harness::speak(wav,
                                "Hello world. This is a test of the speech recognition "
                                "system. We record the screen and edit the video.");
            p.micAudioFileURL = QUrl::fromLocalFile(wav);
            // An existing captions file would win over generation and the chip would read "Ready",
            // so it is removed to leave the microphone audio as the source.
            p.captionsFileURL.reset();
            p.subtitlesEnabled.reset();
        });
    InspectorSectionCard overlays("Overlays");
    // These controls share the harness's context with its own card, so a run started from one card
    // has to show in the other. Being declared after the harness, they are destroyed before it.
    CaptionBadgeControls captions(overlays, h.context);
    InspectorSectionCard status("Feature Status");
    FeatureStatusControls features(status, h.context);
    EXPECT_EQ(features.rows()[0].chip->text(), "Can Generate");
    EXPECT_TRUE(h.refreshed().generateButton()->isEnabled());
    EXPECT_FALSE(h.controls.switches()[0].toggle->isEnabled());

    card_harness::click(h.controls.generateButton());
    // The click returns while the recogniser is still at work, which leaves room to look at the
    // busy state below.
    ASSERT_TRUE(h.editor().isGeneratingCaptions());
    h.refreshed();
    captions.refresh();
    EXPECT_FALSE(h.controls.generateButton()->isEnabled());
    EXPECT_TRUE(shown(h.controls.busyIndicator()));
    EXPECT_FALSE(captions.generateButton()->isEnabled());
    EXPECT_TRUE(shown(captions.busyIndicator()));
    // QPushButton::click does nothing on a disabled button, so these two presses test the lock
    // itself.
    h.controls.generateButton()->click();  // locked: no second run
    captions.generateButton()->click();

    // Recognition takes real time, hence a limit of 180000 ms, which is three minutes.
    ASSERT_TRUE(
        editor_fixtures::waitFor([&] { return !h.editor().isGeneratingCaptions(); }, 180000));
    h.refreshed();
    captions.refresh();
    features.refresh();
    EXPECT_EQ(captions.captionStatus()->text(), "Captions generated.");
    EXPECT_TRUE(shown(captions.captionStatus()));
    // The wording is left unchecked, because a recogniser's exact output can vary. One segment is
    // enough.
    ASSERT_GE(h.editor().captionSegments().size(), 1);
    EXPECT_TRUE(captions.subtitlesToggle()->isEnabled());
    // Nobody pressed this switch: the choice was undecided before, and finishing the run turned
    // subtitles on.
    EXPECT_TRUE(captions.subtitlesToggle()->isChecked());
    EXPECT_FALSE(shown(captions.generateButton()));
    EXPECT_TRUE(shown(captions.subtitleRows()));
    EXPECT_FALSE(shown(h.controls.busyIndicator()));
    EXPECT_TRUE(h.controls.switches()[0].toggle->isEnabled());
    EXPECT_TRUE(h.controls.switches()[0].toggle->isChecked());
    EXPECT_EQ(h.controls.switches()[0].subtitle->text(), "Show transcript on video");
    EXPECT_EQ(features.rows()[0].chip->text(), "Ready");
}

}  // namespace
}  // namespace quillorbit
