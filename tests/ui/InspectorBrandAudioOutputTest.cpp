/*
 * Drives the controls of several inspector cards by clicks, typing and drags, and checks what
 * reaches the project, the undo history, the status line and the file panel. Most tests build a
 * CardHarness with a card title, a mode and sometimes a function that prepares the project, then
 * create the controls with make(). The watermark, cleanup and music tests call refresh() before
 * reading rows that follow a project change. The fake file panel hands back whatever answer the
 * test set beforehand, and an empty answer stands for a cancelled dialog. The utility actions
 * finish in the background, so that test waits for their status lines.
 */
#include "ui/inspector/EditorInspectorView.h"
#include "ui/inspector/finish/AudioControls.h"
#include "ui/inspector/finish/CleanupControls.h"
#include "ui/inspector/finish/OutputControls.h"
#include "ui/inspector/finish/SharePageControls.h"
#include "ui/inspector/finish/UtilityControls.h"
#include "ui/inspector/look/WatermarkControls.h"
#include "ui/inspector/rows/InspectorColorWell.h"
#include "ui/inspector/rows/InspectorGrowingText.h"
#include "ui/inspector/story/InspectorMarkTexts.h"
#include "ui/inspector/story/StoryCardControls.h"
#include "ui/tools/DeferredFloatSliderRow.h"

#include "CardWindowHarness.h"
#include "support/QtPrinters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

using testing::CardHarness;
using testing::typeInto;
using tool_fixtures::dragTo;

TEST(WatermarkControlsTest, LowerRowsOnlyWhileOnAndTextWrittenPerKey) {
    CardHarness h(QStringLiteral("Story & Brand"), InspectorMode::smart, [](RecordingProject& p) {
        // Text and opacity are given values while the watermark is still off, so their appearance
        // in the rows later shows that switching it on does not reset them.
        p.style.watermarkText = QStringLiteral("Kept");
        p.style.watermarkOpacity = 0.6f;
    });
    WatermarkControls& w = h.make<WatermarkControls>();
    h.showActive();
    // isVisibleTo() asks whether the field would show whenever the card does, so a hidden row is
    // told apart from a card that is itself not on screen.
    EXPECT_FALSE(w.textField()->isVisibleTo(h.card));
    EXPECT_FALSE(w.positionPicker()->isVisibleTo(h.card));
    EXPECT_FALSE(w.opacityRow()->isVisibleTo(h.card));

    w.enabledToggle()->click();
    w.refresh();
    EXPECT_TRUE(h.editor().project().style.watermarkEnabled);
    EXPECT_TRUE(w.textField()->isVisible());
    EXPECT_EQ(w.textField()->text(), "Kept");
    EXPECT_EQ(w.opacityRow()->valueText(), "0.60");
    EXPECT_EQ(w.positionPicker()->currentText(), "Top Right");
    EXPECT_EQ(w.scaleRow()->valueText(), "1.0x");

    // Emptied and retyped key by key: every key is stored, the whole commit is one undo step.
    const qsizetype steps = h.t.undoSteps();
    w.textField()->selectAll();
    // The first key replaces the selected "Kept", the second appends. With the two Backspaces
    // below that makes four changes to the text, which together must add one undo step.
    typeInto(w.textField(), QStringLiteral("AC"), false);
    EXPECT_EQ(h.editor().project().style.watermarkText, "AC");
    QTest::keyClick(w.textField(), Qt::Key_Backspace);
    QTest::keyClick(w.textField(), Qt::Key_Backspace);
    EXPECT_EQ(h.editor().project().style.watermarkText, "");  // on with an empty text
    QTest::keyClick(w.textField(), Qt::Key_Return);
    EXPECT_EQ(h.t.undoSteps(), steps + 1);

    w.positionPicker()->setCurrentIndex(2);
    // QComboBox sends activated() for a user's choice but not for setCurrentIndex(), so the test
    // emits it itself. Without this line the control would not get the signal that a real pick
    // sends.
    emit w.positionPicker()->activated(2);
    EXPECT_EQ(h.editor().project().style.watermarkPosition, WatermarkPosition::bottomLeft);

    // Off again: rows hidden, values kept.
    w.enabledToggle()->click();
    w.refresh();
    EXPECT_FALSE(w.textField()->isVisibleTo(h.card));
    EXPECT_EQ(h.editor().project().style.watermarkPosition, WatermarkPosition::bottomLeft);
    EXPECT_FLOAT_EQ(h.editor().project().style.watermarkOpacity, 0.6f);
}

TEST(WatermarkControlsTest, BothModesShowAndEditTheSameValues) {
    tool_fixtures::ToolEditor t;
    FakeFilePanel files;
    EditorInspectorView view(*t.editor, files);
    view.resize(EditorInspectorView::kWidth, 900);
    // Finds the watermark checkbox of a card by its label, or gives null when the card has none.
    // The callers assert on that before they use the pointer.
    const auto toggleOf = [&](const char* title) {
        QCheckBox* found = nullptr;
        for (QCheckBox* box : view.card(QString::fromUtf8(title))->findChildren<QCheckBox*>()) {
            if (box->text() == QLatin1String("Brand watermark")) {
                found = box;
            }
        }
        return found;
    };
    QCheckBox* smart = toggleOf("Story & Brand");
    ASSERT_NE(smart, nullptr);
    smart->click();
    // Writes the text past the Smart card's field, through a temporary binding on the same editor.
    // The Advanced card can therefore show it only by reading the project.
    InspectorBindings(*t.editor).setStyle(&StylePreset::watermarkText, QStringLiteral("ACME"));
    view.setMode(InspectorMode::advanced);
    QCheckBox* advanced = toggleOf("Title Cards & Brand");
    ASSERT_NE(advanced, nullptr);
    EXPECT_TRUE(advanced->isChecked());
    bool shown = false;
    for (QLineEdit* e :
         view.card(QStringLiteral("Title Cards & Brand"))->findChildren<QLineEdit*>()) {
        // The card may hold several line edits, so one match is enough. The view is never shown,
        // which is why the check asks isHidden() and not isVisible().
        shown = shown || (e->text() == QLatin1String("ACME") && !e->isHidden());
    }
    EXPECT_TRUE(shown);
}

TEST(StoryCardControlsTest, StatusesOfTheStoryButtons) {
    struct Case {
        double duration;
        const char* expected;
    };
    // The number of cards depends on the clip's length: ten seconds get an intro and an outro,
    // four seconds get a single card, and the status text switches to the singular. Each case
    // opens its own project, so cards from the first do not count in the second.
    const Case cases[] = {{10, "Prepared 2 story cards."}, {4, "Prepared 1 story card."}};
    for (const Case& c : cases) {
        CardHarness h(
            QStringLiteral("Story & Brand"), InspectorMode::smart,
            [&](RecordingProject& p) { p.duration = MediaTime::fromSeconds(c.duration); });
        StoryCardControls& s = h.make<StoryCardControls>();
        s.introOutroButton()->click();
        EXPECT_EQ(h.lastStatus(), c.expected);
        EXPECT_EQ(h.editor().titleCards().size(), c.duration > 4 ? 2 : 1);

        // For the ten second clip the playhead is asked to go to 15, for the four second clip to
        // 9. The section card added there must still end within the clip, as the loop below checks
        // for all cards.
        h.editor().setPlayheadTime(c.duration + 5);  // beyond the end: kept inside the clip
        s.sectionButton()->click();
        EXPECT_EQ(h.lastStatus(), "Added section card.");
        ASSERT_TRUE(h.editor().selectedTimelineItem().has_value());
        for (const TitleCardSegment& card : h.editor().titleCards()) {
            EXPECT_LE(card.endTime, c.duration);
        }
    }
}

// Which microphone rows each card shows and enables, with and without a microphone track.
TEST(AudioCleanupControlsTest, MicrophoneRowsMatrix) {
    struct Case {
        bool mic;
        bool reduction;
    };
    // The two flags work independently: the microphone decides whether the noise controls are
    // enabled, the reduction setting whether the gate is shown. With {false, true} the gate row is
    // therefore visible but disabled, and with {true, false} it is hidden although it is enabled.
    const Case cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const Case& c : cases) {
        const auto configure = [&](RecordingProject& p) {
            if (c.mic) {
                // The test creates no such file; the URL alone makes the project count as having a
                // microphone track.
                p.micAudioFileURL = QUrl::fromLocalFile(QStringLiteral("/tmp/mic.m4a"));
            }
            p.style.micNoiseReductionEnabled = c.reduction;
        };
        CardHarness audioCard(QStringLiteral("Audio"), InspectorMode::advanced, configure);
        AudioControls& a = audioCard.make<AudioControls>();
        SCOPED_TRACE(::testing::Message() << "mic " << c.mic << " reduction " << c.reduction);
        // The volume row and the caption about the missing microphone take turns: exactly one of
        // them is hidden in each case.
        EXPECT_EQ(a.micVolumeRow()->isHidden(), !c.mic);
        EXPECT_EQ(a.noMicrophoneCaption()->isHidden(), c.mic);
        EXPECT_EQ(a.noiseReductionToggle()->isChecked(), c.reduction);
        EXPECT_EQ(a.noiseReductionToggle()->isEnabled(), c.mic);
        EXPECT_EQ(a.noiseGateRow()->isHidden(), !c.reduction);
        EXPECT_EQ(a.gateCaption()->isHidden(), !c.reduction);
        EXPECT_EQ(a.noiseGateRow()->isEnabled(), c.mic);

        // The Cleanup card is checked against the same project settings, because it offers its own
        // copies of the noise controls and must follow the same rules as the Audio card.
        CardHarness cleanupCard(QStringLiteral("Cleanup"), InspectorMode::smart, configure);
        CleanupControls& k = cleanupCard.make<CleanupControls>();
        EXPECT_EQ(k.noMicrophoneCaption()->isHidden(), c.mic);
        EXPECT_EQ(k.noiseReductionToggle()->isEnabled(), c.mic);
        EXPECT_EQ(k.reduceNoiseButton()->isHidden(), !c.reduction);
        EXPECT_EQ(k.reduceNoiseButton()->isEnabled(), c.mic);
        EXPECT_EQ(k.noiseGateRow()->isHidden(), !c.reduction);
        EXPECT_EQ(k.noiseGateRow()->isEnabled(), c.mic);
    }
}

TEST(AudioCleanupControlsTest, ReduceMicNoiseSetsTheStrongGate) {
    CardHarness h(QStringLiteral("Cleanup"), InspectorMode::smart, [](RecordingProject& p) {
        p.micAudioFileURL = QUrl::fromLocalFile(QStringLiteral("/tmp/mic.m4a"));
        // Starts below the value the button applies, so the click has a visible effect. Raising
        // the threshold from -45 to -38 lets the gate close on louder noise as well.
        p.style.micNoiseGateThreshold = -45;
    });
    CleanupControls& k = h.make<CleanupControls>();
    EXPECT_EQ(k.noiseGateRow()->valueText(), "-45.00dB");
    const qint64 revision = h.editor().renderRevision();
    k.reduceNoiseButton()->click();
    k.refresh();
    EXPECT_FLOAT_EQ(h.editor().project().style.micNoiseGateThreshold, -38);
    EXPECT_TRUE(h.editor().project().style.micNoiseReductionEnabled);
    // The write must also raise the render revision, not just change the stored number.
    EXPECT_GT(h.editor().renderRevision(), revision);
    EXPECT_EQ(k.noiseGateRow()->valueText(), "-38.00dB");
    EXPECT_EQ(h.lastStatus(), "Applied stronger mic cleanup.");
}

TEST(AudioCleanupControlsTest, CleanupButtonsReportTheirCounts) {
    CardHarness h(QStringLiteral("Cleanup"), InspectorMode::smart);
    CleanupControls& k = h.make<CleanupControls>();
    k.cleanFillersButton()->click();  // the fixture's captions hold no filler words
    EXPECT_EQ(h.lastStatus(), "No filler words found.");
    const auto speedActions = [&] {
        return std::count_if(
            h.editor().editActions().cbegin(), h.editor().editActions().cend(),
            [](const EditAction& a) { return a.type == EditAction::EditType::speedChange; });
    };
    k.typingButton()->click();
    // Counts all speed changes in the project, so it equals the number reported by the button only
    // as long as none existed before the click.
    const int made = static_cast<int>(speedActions());
    EXPECT_GT(made, 0);  // the fixture types three keys in a row
    // The expected text is built from the counted actions, so the test does not depend on how many
    // stretches of typing are found.
    EXPECT_EQ(h.lastStatus(), InspectorMarkTexts::typingSpedUp(made));

    // "Chapters" generates as one undo step and leaves the status line alone.
    const QString before = h.lastStatus();
    // Both the status line and the undo count are taken just before the click, since the earlier
    // buttons have already changed them.
    const qsizetype steps = h.t.undoSteps();
    k.chaptersButton()->click();
    EXPECT_EQ(h.lastStatus(), before);
    EXPECT_EQ(h.t.undoSteps(), steps + 1);
    EXPECT_FALSE(h.editor().project().chapterMarkers->isEmpty());
}

TEST(AudioCleanupControlsTest, DuckingRowsAndHint) {
    struct Case {
        bool ducking;
        bool captions;
        bool duckVolumeShown;
        bool hintShown;
    };
    // The duck volume row follows the ducking flag alone. The hint needs ducking switched on and
    // captions missing, so it appears in the first case and goes away in the second, where the
    // captions are kept.
    const Case cases[] = {
        {true, false, true, true}, {true, true, true, false}, {false, false, false, false}};
    for (const Case& c : cases) {
        CardHarness h(QStringLiteral("Audio"), InspectorMode::advanced, [&](RecordingProject& p) {
            p.style.backgroundMusicURL = QUrl::fromLocalFile(QStringLiteral("/tmp/song.mp3"));
            p.style.backgroundMusicDuckingEnabled = c.ducking;
            if (!c.captions) {
                // The fixture project comes with captions, so the case without them has to remove
                // the file.
                p.captionsFileURL.reset();
            }
        });
        AudioControls& a = h.make<AudioControls>();
        EXPECT_EQ(!a.duckVolumeRow()->isHidden(), c.duckVolumeShown) << c.ducking << c.captions;
        EXPECT_EQ(!a.duckingHint()->isHidden(), c.hintShown) << c.ducking << c.captions;
    }
}

TEST(AudioCleanupControlsTest, MusicChosenReplacedUndoneAndRemoved) {
    CardHarness h(QStringLiteral("Audio"));
    AudioControls& a = h.make<AudioControls>();
    EXPECT_TRUE(a.musicBlock()->isHidden());

    // A cancelled panel must leave the project without music, yet the request is still recorded.
    // It shows that both audio and video files are offered as a source.
    h.files.answer = std::nullopt;
    a.addMusicButton()->click();
    EXPECT_FALSE(h.editor().project().style.backgroundMusicURL.has_value());
    EXPECT_EQ(h.files.openedKinds, (QList<FileKind>{FileKind::anyAudio(), FileKind::anyVideo()}));

    h.files.answer = QStringLiteral("/tmp/first.mp3");
    a.addMusicButton()->click();
    // The second choice replaces the first as a separate undo step, so the undo below returns to
    // "first.mp3" and not to a project without music.
    h.files.answer = QStringLiteral("/tmp/second.wav");
    a.addMusicButton()->click();
    a.refresh();
    EXPECT_FALSE(a.musicBlock()->isHidden());
    EXPECT_EQ(a.musicFileName()->text(), "second.wav");
    EXPECT_EQ(a.fadeInRow()->valueText(), "0.6s");
    EXPECT_EQ(a.removeMusicButton()->toolTip(), "Remove music");
    h.editor().undo();
    a.refresh();
    EXPECT_EQ(a.musicFileName()->text(), "first.mp3");

    dragTo(a.musicVolumeRow(), 0, 1, 0.5);
    // Removing the music hides its block but leaves the volume just dragged to 0.5 in the style,
    // ready for the next file.
    a.removeMusicButton()->click();
    a.refresh();
    EXPECT_TRUE(a.musicBlock()->isHidden());
    EXPECT_FLOAT_EQ(h.editor().project().style.backgroundMusicVolume, 0.5f);
    // None of these steps, the cancelled one included, writes to the status line.
    EXPECT_TRUE(h.statuses.isEmpty());
}

TEST(SharePageControlsTest, FirstEditCreatesTheRecordWithTheDefaultAccent) {
    CardHarness h(QStringLiteral("Share Page"));
    SharePageControls& s = h.make<SharePageControls>();
    h.showActive();
    ASSERT_FALSE(h.editor().project().sharePageSettings.has_value());
    // The well shows the default accent although the project has no record yet; merely displaying
    // the card must not create one.
    EXPECT_EQ(s.accentWell()->shownColor(), QColor::fromRgbF(0.23f, 0.51f, 0.96f, 1.0f));
    EXPECT_TRUE(s.creatorField()->text().isEmpty());

    const qsizetype steps = h.t.undoSteps();
    // Five keys are typed, spaces included. The first edit has to create the whole record, and
    // creation and typing together may add just one undo step.
    typeInto(s.creatorField(), QStringLiteral(" Ana "), false);
    ASSERT_TRUE(h.editor().project().sharePageSettings.has_value());
    SharePageSettings stored = *h.editor().project().sharePageSettings;
    EXPECT_EQ(stored.creatorName, " Ana ");  // as typed
    EXPECT_TRUE(stored.titleOverride.isEmpty());
    EXPECT_TRUE(stored.callToActionURL.isEmpty());
    // Nobody picked a colour, so this comes from the default that the well displayed. The new
    // record takes it over instead of starting with an empty accent.
    EXPECT_DOUBLE_EQ(stored.accentColor.b, 0.96);
    EXPECT_EQ(h.t.undoSteps(), steps + 1);

    typeInto(s.ctaUrlField(), QStringLiteral("javascript:alert(1)"));
    EXPECT_EQ(h.editor().project().sharePageSettings->callToActionURL, "javascript:alert(1)");

    // Emptying the texts keeps the record.
    s.creatorField()->selectAll();
    typeInto(s.creatorField(), QString(), false);
    QTest::keyClick(s.creatorField(), Qt::Key_Delete);
    EXPECT_TRUE(h.editor().project().sharePageSettings->creatorName.isEmpty());
    // An emptied field leaves an empty string in the record. The project does not fall back to
    // having no settings, so the accent stored with them is kept.
    EXPECT_TRUE(h.editor().project().sharePageSettings.has_value());
}

TEST(SharePageControlsTest, AccentPickAloneStoresARecordAndModesShareTheFields) {
    CardHarness h(QStringLiteral("Share Page"), InspectorMode::smart);
    SharePageControls& smart = h.make<SharePageControls>();
    // No text has been typed before, so the pick itself has to create the record.
    smart.accentWell()->pick(QColor::fromRgbF(1, 0, 0, 0.5f));
    ASSERT_TRUE(h.editor().project().sharePageSettings.has_value());
    const SharePageSettings stored = *h.editor().project().sharePageSettings;
    EXPECT_DOUBLE_EQ(stored.accentColor.r, 1);
    // Half opacity is held as 32768 of 65535, about 0.500008, which an exact comparison with 0.5
    // would reject.
    EXPECT_NEAR(stored.accentColor.a, 0.5, 1e-4);  // a picked colour has 16-bit components
    EXPECT_TRUE(stored.creatorName.isEmpty() && stored.description.isEmpty());

    // A second card over the same editor (the other mode) reads what the first wrote.
    h.showActive();
    typeInto(smart.titleField(), QStringLiteral("Launch"));
    InspectorSectionCard other(QStringLiteral("Share Page"));
    // The copied context differs in its mode alone, so both sets of controls work on one editor.
    // The card is declared before the controls built on it and thus outlives them.
    InspectorCardContext advancedContext = h.context;
    advancedContext.mode = InspectorMode::advanced;
    SharePageControls advanced(other, advancedContext);
    EXPECT_EQ(advanced.titleField()->text(), "Launch");
    EXPECT_EQ(advanced.accentWell()->shownColor(), QColor::fromRgbF(1, 0, 0, 0.5f));
}

// The card's buttons run the editor's actions in the background: first the running line, with
// the button disabled, then the outcome.
TEST(UtilityControlsTest, FrameSaveAndRawExportResults) {
    // Declared before the harness, so the folder is still there while the harness is torn down. It
    // removes itself and the files written below at the end.
    QTemporaryDir dir;
    CardHarness h(QStringLiteral("Utilities"));
    UtilityControls& u = h.make<UtilityControls>();
    // Waits until the status list has reached a total length and the button is enabled again. The
    // length counts all lines since the list was last cleared: each run adds a running line and an
    // outcome, so a second run is awaited with 4.
    const auto finished = [&](QPushButton* button, qsizetype lines) {
        return editor_fixtures::waitFor(
            [&] { return h.statuses.size() == lines && button->isEnabled(); });
    };

    h.files.answer = std::nullopt;
    u.saveFrameButton()->click();
    // Cancelling gives no status line, though the panel was asked with a suggested name and kind.
    EXPECT_TRUE(h.statuses.isEmpty());
    EXPECT_EQ(h.files.suggestedName, "thumbnail.png");
    EXPECT_EQ(h.files.savedKind, FileKind::png());

    // Whether the editor can render the playhead's frame of this project decides the outcome.
    const bool renderable = h.editor().getFrame(h.editor().playheadTime()).has_value();
    RecordProperty("frameRenderable", renderable ? "yes" : "no");
    h.files.answer = dir.filePath(QStringLiteral("thumbnail.png"));
    u.saveFrameButton()->click();
    // Read straight after the click, before the test waits for the background work, so the running
    // line and the disabled button can still be seen.
    EXPECT_EQ(h.lastStatus(), "Saving current frame...");
    EXPECT_FALSE(u.saveFrameButton()->isEnabled());
    ASSERT_TRUE(finished(u.saveFrameButton(), 2));
    if (renderable) {
        EXPECT_EQ(h.lastStatus(), "Frame saved.");
        QFile png(*h.files.answer);
        ASSERT_TRUE(png.open(QIODevice::ReadOnly));
        // A PNG file starts with this eight-byte signature, so the check shows that a real image
        // was written and not merely a file of that name.
        EXPECT_EQ(png.read(8), QByteArray("\x89PNG\r\n\x1a\n"));
    } else {
        EXPECT_EQ(h.lastStatus(), "Frame save failed: Current frame could not be rendered.");
    }
    // A place that cannot be written is reported with the system's reason.
    h.files.answer = dir.filePath(QStringLiteral("no/such/folder/thumbnail.png"));
    u.saveFrameButton()->click();
    ASSERT_TRUE(finished(u.saveFrameButton(), 4));
    // Only the prefix is compared. The reason after it varies with the system, and where the frame
    // cannot be rendered the failure may be that one instead.
    EXPECT_TRUE(h.lastStatus().startsWith("Frame save failed: ")) << h.lastStatus().toStdString();

    h.files.answer = dir.filePath(QStringLiteral("assets"));
    // Starts the count anew, so the two export runs below are again awaited with 2 and 4 lines.
    h.statuses.clear();
    u.rawAssetsButton()->click();
    EXPECT_EQ(h.statuses, QStringList{"Extracting raw assets..."});
    EXPECT_FALSE(u.rawAssetsButton()->isEnabled());
    ASSERT_TRUE(finished(u.rawAssetsButton(), 2));
    EXPECT_EQ(h.lastStatus(), "Raw assets exported.");
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("assets/project.json"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("assets/cursor-data.json"))));

    // A folder that cannot be made (a file stands in its path).
    QFile blocker(dir.filePath(QStringLiteral("file")));
    // Opening for writing creates the file. "file/assets" then needs a folder where a plain file
    // already stands, so the export cannot make its target.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    h.files.answer = dir.filePath(QStringLiteral("file/assets"));
    u.rawAssetsButton()->click();
    ASSERT_TRUE(finished(u.rawAssetsButton(), 4));
    EXPECT_TRUE(h.lastStatus().startsWith("Raw export failed: ")) << h.lastStatus().toStdString();
}

TEST(OutputControlsTest, ExportSavesBeforeTheSheetEvenWhenTheSaveFails) {
    for (const bool writable : {true, false}) {
        // The successful save runs in Advanced mode and the failing one in Smart mode, so the
        // cases differ in the card's caption as well as in the save result.
        CardHarness h(QStringLiteral("Output"),
                      writable ? InspectorMode::advanced : InspectorMode::smart);
        OutputControls& o = h.make<OutputControls>();
        const QString document = h.t.folder->documentPath();
        // Any document left by the fixture is removed first, so a file found later must come from
        // the save that the button triggers.
        QFile::remove(document);
        if (!writable) {
            ASSERT_TRUE(QDir().mkpath(document));  // a folder where the document goes
        }
        bool savedFirst = false;
        // Looks at the disk at the moment the export is requested, which proves the order: a save
        // that came after the request would leave this false. A folder at that path does not count
        // as a file.
        h.onExportRequest = [&] { savedFirst = QFileInfo(document).isFile(); };
        o.exportButton()->click();
        // The request must arrive once in both cases; a failed save is reported in the status line
        // but does not hold the export back.
        EXPECT_EQ(h.exportRequests, 1);
        EXPECT_EQ(savedFirst, writable);
        if (writable) {
            EXPECT_TRUE(h.statuses.isEmpty());
            EXPECT_EQ(o.caption(), nullptr);
        } else {
            EXPECT_TRUE(h.lastStatus().startsWith("Save failed: ")) << h.lastStatus().toStdString();
            ASSERT_NE(o.caption(), nullptr);
        }
    }
}

}  // namespace
}  // namespace quillorbit
