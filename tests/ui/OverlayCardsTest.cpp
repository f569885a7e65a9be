/*
 * Drives the captions, key badge, sound and webcam controls of the inspector through an editor and
 * checks which rows show and what gets stored. In most tests a harness builds one group of
 * controls in a named card, after a lambda has adjusted the fixture project. The controls are
 * refreshed, then clicked or picked from, and the result is read back from the editor's project or
 * style. Row visibility is recomputed on a refresh, so the tests refresh again after a change
 * before they look at the rows. One test builds the whole inspector panel instead, to see the
 * groups together in their card.
 */
#include "ui/common/BusyBar.h"
#include "ui/inspector/EditorInspectorView.h"
#include "ui/inspector/look/CursorControls.h"
#include "ui/inspector/look/WebcamControls.h"
#include "ui/inspector/rows/InspectorColorWell.h"
#include "ui/inspector/rows/InspectorPickerRow.h"
#include "ui/inspector/rows/InspectorSoundFileRow.h"
#include "ui/inspector/rows/InspectorSoundRows.h"
#include "ui/inspector/rows/InspectorToggleRow.h"
#include "ui/inspector/story/CaptionBadgeControls.h"
#include "ui/tools/DeferredFloatSliderRow.h"

#include "InspectorCardHarness.h"
#include "support/QtPrinters.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

using card_harness::shown;
using card_harness::speak;
using editor_fixtures::key;

using Captions = card_harness::CardHarness<CaptionBadgeControls>;
using Webcam = card_harness::CardHarness<WebcamControls>;

// Each case gets its own harness, so no project state leaks from one row of the table to the next.
// The case name goes into the trace because the expectations are shared by the whole table.
TEST(CaptionBadgeControlsTest, CaptionRowsFollowTheCaptionsFileAndTheSwitch) {
    struct Case {
        const char* name;
        bool captionsFile;
        // Three states: unset, on and off. Unset reads as off on the switch but is stored
        // differently from an explicit off.
        std::optional<bool> subtitles;
        bool micFile;
        bool toggleOn, toggleEnabled, generateShown, generateEnabled, subtitleRows;
    };
    // The expected columns follow from the inputs. The switch is enabled only with a captions
    // file, and the generate button shows only without one. That button is enabled once there is
    // microphone audio. The look rows show with a file or with the switch on. So "switched on
    // without a file" gives a checked but locked switch, a disabled generate button and visible
    // rows.
    const Case cases[] = {
        {"nothing yet", false, std::nullopt, false, false, false, true, false, false},
        {"switched on without a file", false, true, false, true, false, true, false, true},
        {"a file, switched off", true, false, false, false, true, false, false, true},
        {"audio to transcribe", false, std::nullopt, true, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Captions h("Overlays", InspectorMode::advanced, [&](RecordingProject& p) {
            // The fixture project comes with a captions file, so the cases without one have to
            // clear it.
            if (!c.captionsFile) {
                p.captionsFileURL.reset();
            }
            if (c.micFile) {
                // The audio goes beside the fixture's key events file, which keeps it in the
                // fixture's own folder. The URL is dereferenced unchecked, so the fixture must
                // have a key events file.
                const QString wav =
                    QFileInfo(p.keyEventsFileURL->toLocalFile()).dir().filePath("mic_audio.wav");
                speak(wav, "Hello there.");
                p.micAudioFileURL = QUrl::fromLocalFile(wav);
            }
        });
        // The stored value is set through the editor after the harness is built, so it has to come
        // before the refresh that the checks below rely on.
        card_harness::setSubtitles(h.editor(), c.subtitles);
        CaptionBadgeControls& c2 = h.refreshed();
        EXPECT_EQ(c2.subtitlesToggle()->isChecked(), c.toggleOn);
        EXPECT_EQ(c2.subtitlesToggle()->isEnabled(), c.toggleEnabled);
        EXPECT_EQ(shown(c2.generateButton()), c.generateShown);
        EXPECT_EQ(c2.generateButton()->isEnabled(), c.generateEnabled);
        EXPECT_EQ(c2.generateButton()->toolTip(), "Generate captions");
        EXPECT_FALSE(shown(c2.busyIndicator()));
        EXPECT_EQ(shown(c2.subtitleRows()), c.subtitleRows);
        EXPECT_FALSE(shown(c2.captionStatus()));  // no caption status yet
        EXPECT_TRUE(shown(c2.editTranscriptButton()));
        EXPECT_TRUE(c2.editTranscriptButton()->isEnabled());
    }
}

TEST(CaptionBadgeControlsTest, SubtitleSwitchStoresAnExplicitValueAndTranscriptOpens) {
    Captions h("Overlays", InspectorMode::advanced);
    // Starting from unset matters: the first click must store true and the second an explicit
    // false, not a return to unset.
    card_harness::setSubtitles(h.editor(), std::nullopt);
    EXPECT_FALSE(h.refreshed().subtitlesToggle()->isChecked());
    QCheckBox* toggle = h.controls.subtitlesToggle();
    card_harness::click(toggle);
    EXPECT_EQ(h.editor().project().subtitlesEnabled, std::optional(true));
    card_harness::click(toggle);
    EXPECT_EQ(h.editor().project().subtitlesEnabled, std::optional(false));
    h.refreshed();
    EXPECT_TRUE(shown(h.controls.subtitleRows()));  // a captions file keeps the look rows
    card_harness::click(h.controls.editTranscriptButton());
    EXPECT_EQ(h.captionEditorRequests, 1);
}

// Two flags, one in the project and one in the style, decide whether the badge rows show, and the
// other inputs narrow down what appears inside them.
TEST(CaptionBadgeControlsTest, BadgeRowsMatrix) {
    struct Case {
        const char* name;
        bool projectFlag, styleFlag, customColors, keySound;
        KeyboardSoundStyle source;
        bool rows, wells, keyRows, keyFile;
    };
    using K = KeyboardSoundStyle;
    // Rows show when either flag is set. The wells also need custom colours, the key sound rows
    // also need the keypress sound, and the file row needs the key sound rows plus a custom
    // source. The first case sets all the inner options with both flags off, so everything stays
    // hidden. The last has a custom source but no keypress sound, so the file row stays hidden
    // too.
    const Case cases[] = {
        {"both off", false, false, true, true, K::custom, false, false, false, false},
        {"style flag only", false, true, false, true, K::soft, true, false, true, false},
        {"project flag, custom colours", true, false, true, true, K::custom, true, true, true,
         true},
        {"keypress sound off", true, true, false, false, K::custom, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Captions h("Overlays", InspectorMode::advanced, [&](RecordingProject& p) {
            p.showKeyboardShortcuts = c.projectFlag;
            p.style.showKeyboardShortcuts = c.styleFlag;
            p.style.shortcutBadgeUseCustomColors = c.customColors;
            p.style.keyboardSoundEnabled = c.keySound;
            p.style.keyboardSoundStyle = c.source;
        });
        CaptionBadgeControls& ctl = h.refreshed();
        // The switch shows the project's flag only.
        EXPECT_EQ(ctl.badgesToggle()->isChecked(), c.projectFlag);
        EXPECT_EQ(shown(ctl.badgeRows()), c.rows);
        EXPECT_EQ(shown(ctl.fillWell()) && shown(ctl.textWell()), c.wells);
        EXPECT_EQ(shown(ctl.keySoundRows()), c.keyRows);
        EXPECT_EQ(shown(ctl.keySoundRows()->fileRow()), c.keyFile);
        // "Speed Up Typing" stays with the badge rows whatever the keypress sound says.
        EXPECT_EQ(shown(ctl.speedUpTypingButton()), c.rows);
        EXPECT_FALSE(shown(ctl.noKeysNotice()));  // the fixture has key presses
    }
}

// The whole card in the panel's advanced list, captions and badges on.
TEST(CaptionBadgeControlsTest, OverlaysCardInThePanel) {
    // A plain editor is used here instead of the card harness, because the panel builds its own
    // cards.
    tool_fixtures::ToolEditor t([](RecordingProject& p) {
        p.showKeyboardShortcuts = true;
        p.style.showKeyboardShortcuts = true;
        p.style.shortcutBadgeUseCustomColors = true;
        p.style.keyboardSoundStyle = KeyboardSoundStyle::custom;
        p.style.keyboardSoundFileURL = QUrl::fromLocalFile("/sounds/typewriter-key.wav");
    });
    // Declared before the view that is handed it, so it is destroyed after the view.
    FakeFilePanel files;
    EditorInspectorView view(*t.editor, files);
    view.resize(EditorInspectorView::kWidth, 900);
    view.setMode(InspectorMode::advanced);
    InspectorSectionCard* overlays = view.card("Overlays");
    // Stops the test here, since the pointer is dereferenced below.
    ASSERT_NE(overlays, nullptr);
    QStringList labels;
    for (const QLabel* label : overlays->findChildren<QLabel*>()) {
        // The view is never shown, so isVisible() would be false for every label. isVisibleTo()
        // asks whether the label would appear if the card did, which leaves out rows hidden on
        // purpose.
        if (label->isVisibleTo(overlays)) {
            labels << label->text();
        }
    }
    // Both groups are built, the captions rows first.
    for (const char* text : {"Subtitle Pos", "Key Pos", "Key Vol", "typewriter-key.wav"}) {
        EXPECT_TRUE(labels.contains(text)) << text;
    }
    // findChildren lists siblings in the order they were added to their parent, so the first check
    // box tells which group was built first.
    const auto boxes = overlays->findChildren<QCheckBox*>();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.first()->text(), "Subtitles");
    card_harness::snapCard(*overlays, "overlays-captions-badges");
}

// The flags start out different: the switch reads the project's flag and is off, while the style's
// flag alone keeps the rows visible. One click must set both and the next must clear both. If the
// second click cleared only the project's flag, the rows would stay on screen with the switch off.
TEST(CaptionBadgeControlsTest, KeyboardSwitchWritesBothFlags) {
    Captions h("Overlays", InspectorMode::advanced, [](RecordingProject& p) {
        p.showKeyboardShortcuts = false;
        p.style.showKeyboardShortcuts = true;
    });
    InspectorToggleRow* toggle = h.refreshed().badgesToggle();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(shown(h.controls.badgeRows()));
    card_harness::click(toggle);
    EXPECT_TRUE(h.editor().project().showKeyboardShortcuts);
    EXPECT_TRUE(h.style().showKeyboardShortcuts);
    card_harness::click(toggle);
    EXPECT_FALSE(h.editor().project().showKeyboardShortcuts);
    EXPECT_FALSE(h.style().showKeyboardShortcuts);
    EXPECT_FALSE(shown(h.refreshed().badgeRows()));
}

// Without a key events file the notice appears, yet the badge rows and their settings still work.
TEST(CaptionBadgeControlsTest, NoKeyPressesNoticeAndCustomColours) {
    Captions h("Overlays", InspectorMode::advanced, [](RecordingProject& p) {
        p.keyEventsFileURL.reset();
        p.showKeyboardShortcuts = true;
        p.style.shortcutBadgeTextColor = CodableColor{0.2, 0.4, 0.6, 0.8};
    });
    CaptionBadgeControls& ctl = h.refreshed();
    EXPECT_TRUE(shown(ctl.noKeysNotice()));
    EXPECT_EQ(ctl.noKeysNotice()->text(), "No key presses were recorded for this project.");
    EXPECT_FALSE(shown(ctl.textWell()));
    ctl.textWell()->pick(QColor::fromRgbF(1, 0, 0, 0.5f));  // stored even while hidden later
    // QColor holds 16-bit channels, so an alpha of 0.5 comes back as roughly 0.50001 and needs a
    // tolerance.
    EXPECT_NEAR(h.style().shortcutBadgeTextColor.a, 0.5, 1e-3);
    h.bindings.setStyle(&StylePreset::shortcutBadgeUseCustomColors, true);
    h.refreshed();
    // The reference taken before the refresh is still used here: a refresh updates the same
    // controls and does not replace them.
    EXPECT_TRUE(shown(ctl.textWell()));
    EXPECT_EQ(ctl.textWell()->shownColor(), h.bindings.color(&StylePreset::shortcutBadgeTextColor));
    // Nothing to speed up.
    card_harness::click(ctl.speedUpTypingButton());
    EXPECT_EQ(h.status, std::optional<QString>("No typing segments found."));
}

TEST(CaptionBadgeControlsTest, SpeedUpTypingCountsSegments) {
    // The fixture types one burst; a second file adds a second burst.
    for (const bool twoBursts : {false, true}) {
        SCOPED_TRACE(twoBursts);
        Captions h("Overlays", InspectorMode::advanced, [&](RecordingProject& p) {
            p.showKeyboardShortcuts = true;
            if (twoBursts) {
                // Keys within a burst are 0.2 s apart and the bursts are 3.6 s apart (1.4 to 5.0),
                // so they count as two typing segments and not one.
                KeyPressEvent::writeFile(
                    p.keyEventsFileURL->toLocalFile(),
                    {key(1.0), key(1.2), key(1.4), key(5.0), key(5.2), key(5.4)});
            }
        });
        // The new actions are counted as a difference, so edit actions already in the fixture
        // would not upset the result.
        const qsizetype before = h.editor().project().editActions.size();
        card_harness::click(h.refreshed().speedUpTypingButton());
        const qsizetype made = h.editor().project().editActions.size() - before;
        EXPECT_EQ(made, twoBursts ? 2 : 1);
        EXPECT_EQ(h.status,
                  std::optional<QString>(twoBursts ? "Applied speed-up to 2 typing segments."
                                                   : "Applied speed-up to 1 typing segment."));
        EXPECT_EQ(h.editor().project().editActions.last().value, std::optional(3.0));
    }
}

// A chosen sound file switches its source to custom; removing it keeps custom and the row.
TEST(SoundFileRowsTest, ChoosingAndRemovingFiles) {
    // Key and click sounds share one row class but live in different cards and write different
    // style fields. Both harnesses are built in each pass, and the lambdas below read from the one
    // that matches the kind.
    for (const auto kind : {InspectorSoundRows::Kind::keyboard, InspectorSoundRows::Kind::click}) {
        const bool keys = kind == InspectorSoundRows::Kind::keyboard;
        SCOPED_TRACE(keys ? "key sound" : "click sound");
        card_harness::CardHarness<CursorControls> cursor(
            "Cursor", InspectorMode::advanced, [](RecordingProject& p) {
                // Both sources start as something other than custom. The file row is therefore
                // hidden at first, and the later switch to custom can only come from choosing a
                // file.
                p.showKeyboardShortcuts = true;
                p.style.keyboardSoundStyle = KeyboardSoundStyle::soft;
                p.style.clickSoundStyle = ClickSoundStyle::mouse;
            });
        Captions captions("Overlays", InspectorMode::advanced, [](RecordingProject& p) {
            p.showKeyboardShortcuts = true;
            p.style.keyboardSoundStyle = KeyboardSoundStyle::soft;
        });
        // The fake panel must come from the same harness as the rows, or the answer set below
        // would never reach the chooser.
        FakeFilePanel& files = keys ? captions.files : cursor.files;
        InspectorSoundRows* rows =
            keys ? captions.refreshed().keySoundRows() : cursor.refreshed().clickRows();
        EditorVM& editor = keys ? captions.editor() : cursor.editor();
        // Reads the project anew on each call, so the same lambda serves before and after a
        // change.
        const auto file = [&] {
            return keys ? editor.project().style.keyboardSoundFileURL
                        : editor.project().style.clickSoundFileURL;
        };
        const auto custom = [&] {
            return keys ? editor.project().style.keyboardSoundStyle == KeyboardSoundStyle::custom
                        : editor.project().style.clickSoundStyle == ClickSoundStyle::custom;
        };
        const auto refresh = [&] {
            if (keys) {
                captions.refreshed();
            } else {
                cursor.refreshed();
            }
        };
        EXPECT_FALSE(shown(rows->fileRow()));
        EXPECT_EQ(rows->sourcePicker()->currentLabel(), keys ? "Soft" : "Mouse");

        // The panel opens at once once the file types are read (in the background, once).
        // (The whole MIME database is read under the sanitizers: a busy machine takes a while.)
        ASSERT_TRUE(quillorbit::editor_fixtures::waitFor(
            [] { return InspectorSoundRows::soundFileKindsLater().isFinished(); }, 60000));
        // A cancelled panel changes nothing.
        const qsizetype steps = editor.undoStack().size();
        card_harness::click(
            rows->fileRow()->chooseButton());  // the row is hidden; its chooser still works
        // No answer has been given to the fake panel yet, so this click stands for a cancelled
        // choice: the source stays as it was and no undo step is added.
        EXPECT_FALSE(custom());
        EXPECT_EQ(editor.undoStack().size(), steps);

        // From here on the fake panel answers with this path, as if the user had picked it.
        files.answer = "/music/tick.wav";
        rows->fileRow()->chooseButton()->click();
        EXPECT_EQ(file(), std::optional(QUrl::fromLocalFile("/music/tick.wav")));
        EXPECT_TRUE(custom());
        EXPECT_EQ(editor.undoStack().size(), steps + 1);  // one step for file and source
        refresh();
        EXPECT_EQ(rows->sourcePicker()->currentLabel(), "Custom");
        EXPECT_TRUE(shown(rows->fileRow()));
        EXPECT_EQ(rows->fileRow()->fileLabel()->text(), "tick.wav");

        // Removing clears the file but leaves the source on custom. The row has to stay so that
        // another file can be chosen, and only its remove button goes away.
        card_harness::click(rows->fileRow()->removeButton());
        refresh();
        EXPECT_FALSE(file().has_value());
        EXPECT_TRUE(custom());
        EXPECT_TRUE(shown(rows->fileRow()));
        EXPECT_FALSE(shown(rows->fileRow()->removeButton()));

        // Only audio and video kinds are offered, the common ones among them.
        ASSERT_FALSE(files.openedKinds.isEmpty());
        // These are the kinds the chooser handed to the panel when it opened. Their order matters
        // as well: an audio kind has to come first.
        QStringList types;
        for (const FileKind& k : files.openedKinds) {
            EXPECT_TRUE(k.mimeType.startsWith("audio/") || k.mimeType.startsWith("video/"))
                << k.mimeType.toStdString();
            types << k.mimeType;
        }
        for (const char* expected : {"audio/mpeg", "audio/x-wav", "video/mp4"}) {
            EXPECT_TRUE(types.contains(expected)) << expected;
        }
        EXPECT_TRUE(types.first().startsWith("audio/"));
    }
}

// A circle has no size rows beyond the common one, a square adds width and height, and the rounded
// shape also adds roundness. One harness runs through all the shapes, so each case also checks the
// change from the shape before it.
TEST(WebcamControlsTest, ShapeDecidesTheSizeRows) {
    struct Case {
        WebcamShape shape;
        const char* label;
        bool roundness, width, height;
    };
    const Case cases[] = {{WebcamShape::circle, "Circle", false, false, false},
                          {WebcamShape::roundedRect, "Rounded", true, true, true},
                          {WebcamShape::square, "Square", false, true, true}};
    Webcam h("Overlays", InspectorMode::advanced, [](RecordingProject& p) {
        p.webcamEnabled = true;  // without a webcam recording: the switch is locked, rows shown
    });
    WebcamControls& w = h.refreshed();
    EXPECT_TRUE(w.webcamToggle()->isChecked());
    EXPECT_FALSE(w.webcamToggle()->isEnabled());
    EXPECT_TRUE(shown(w.webcamRows()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QComboBox* picker = w.shapePicker()->combo();
        // Setting the index from code does not emit activated(), which Qt keeps for a user's
        // choice, so the signal is emitted by hand. A label missing from the list would give index
        // -1, and the stored shape would then not match.
        picker->setCurrentIndex(picker->findText(c.label));
        emit picker->activated(picker->currentIndex());
        EXPECT_EQ(h.style().webcamShape, c.shape);
        h.refreshed();
        EXPECT_TRUE(shown(w.sizeRow()));
        EXPECT_EQ(shown(w.roundnessRow()), c.roundness);
        EXPECT_EQ(shown(w.widthRow()), c.width);
        EXPECT_EQ(shown(w.heightRow()), c.height);
        card_harness::snapCard(h.card, QStringLiteral("webcam-") + c.label);
    }

    // Switched off: no rows at all, the stored values kept.
    Webcam off("Overlays", InspectorMode::advanced);
    // This harness leaves webcamEnabled as the fixture has it. The switch is off and, with no
    // recording, locked as well.
    EXPECT_FALSE(off.refreshed().webcamToggle()->isChecked());
    EXPECT_FALSE(off.controls.webcamToggle()->isEnabled());
    EXPECT_FALSE(shown(off.controls.webcamRows()));
}

// Each field the reset covers starts at a value other than its default, so a field left out of the
// reset would fail a check below. The fields it must keep are set too, so that a reset reaching
// too far would also be noticed.
TEST(WebcamControlsTest, ResetIsOneChange) {
    Webcam h("Overlays", InspectorMode::advanced, [](RecordingProject& p) {
        p.webcamEnabled = true;
        p.webcamFileURL = QUrl::fromLocalFile("/nowhere/webcam.mov");
        StylePreset& s = p.style;
        s.webcamOffsetX = 40;
        s.webcamOffsetY = -30;
        s.webcamWidth = 300;
        s.webcamHeight = 200;
        s.webcamZoomScale = 1.1;
        s.webcamEnhanceEnabled = false;
        s.webcamBrightness = 0.1f;
        s.webcamContrast = 1.2f;
        s.webcamSaturation = 0.9f;
        s.webcamBorderEnabled = false;
        s.webcamBorderWidth = 6;
        s.webcamShadowEnabled = false;
        s.webcamShadowOpacity = 0.7f;
        s.webcamShape = WebcamShape::square;
        s.webcamSize = 300;  // above the slider's range, shown unchanged
        s.webcamMirror = true;
        s.webcamPosition = WebcamPosition::topLeft;
    });
    WebcamControls& w = h.refreshed();
    EXPECT_EQ(w.sizeRow()->valueText(), "300px");
    // These three groups are hidden because their switches are off in the setup. The reset turns
    // the switches on, which is why the groups are expected back at the end.
    EXPECT_FALSE(shown(w.enhanceRows()));
    EXPECT_FALSE(shown(w.borderRow()));
    EXPECT_FALSE(shown(w.shadowRow()));

    // The thirteen fields cost what one field's write costs: one undo step, the same project
    // notifications (which the panel folds into one refresh) and one preview render.
    QSignalSpy projectChanges(&h.editor(), &EditorVM::projectChanged);
    QSignalSpy renders(&h.editor(), &EditorVM::renderRevisionChanged);
    // The width goes from 6 to 5, still not the default of 2, so the reset has something left to
    // change in this field.
    h.bindings.setStyle(&StylePreset::webcamBorderWidth, 5.0);  // a write that changes something
    // The number of notifications for one write is measured and not assumed, because a single
    // write may send more than one. The reset is then held to the same number.
    const qsizetype oneWrite = projectChanges.count();
    ASSERT_GE(oneWrite, 1);
    ASSERT_EQ(renders.count(), 1);
    // Both spies are emptied and the undo count is taken after the trial write, so that only the
    // reset is measured.
    projectChanges.clear();
    renders.clear();
    const qsizetype steps = h.editor().undoStack().size();
    card_harness::click(w.resetButton());
    EXPECT_EQ(projectChanges.count(), oneWrite);
    EXPECT_EQ(renders.count(), 1);
    EXPECT_EQ(h.editor().undoStack().size(), steps + 1);

    // Read only after the reset, so the checks see the style as the reset left it.
    const StylePreset& s = h.style();
    EXPECT_EQ(s.webcamOffsetX, 0);
    EXPECT_EQ(s.webcamOffsetY, 0);
    EXPECT_EQ(s.webcamWidth, 0);
    EXPECT_EQ(s.webcamHeight, 0);
    EXPECT_EQ(s.webcamZoomScale, 0.9);
    EXPECT_TRUE(s.webcamEnhanceEnabled && s.webcamBorderEnabled && s.webcamShadowEnabled);
    EXPECT_FLOAT_EQ(s.webcamBrightness, 0.035f);
    EXPECT_FLOAT_EQ(s.webcamContrast, 1.06f);
    EXPECT_FLOAT_EQ(s.webcamSaturation, 1.08f);
    EXPECT_EQ(s.webcamBorderWidth, 2);
    EXPECT_FLOAT_EQ(s.webcamShadowOpacity, 0.32f);
    // Place, shape, size and mirror are kept.
    EXPECT_EQ(s.webcamShape, WebcamShape::square);
    // Still 300, although that is beyond the slider's range: neither showing the value nor the
    // reset pulls it back into range.
    EXPECT_EQ(s.webcamSize, 300);
    EXPECT_TRUE(s.webcamMirror);
    EXPECT_EQ(s.webcamPosition, WebcamPosition::topLeft);

    // The rows take their texts and visibility from the style on a refresh, so it has to come
    // before these checks.
    h.refreshed();
    EXPECT_EQ(w.widthRow()->valueText(), "0px");
    EXPECT_EQ(w.heightRow()->valueText(), "0px");
    EXPECT_EQ(w.zoomRow()->valueText(), "0.9x");
    EXPECT_TRUE(shown(w.enhanceRows()) && shown(w.borderRow()) && shown(w.shadowRow()));
}

}  // namespace
}  // namespace quillorbit
