// The recording controls over the real controller on fakes.

#include "HomeHarness.h"
#include "ui/home/LibraryTexts.h"
#include "ui/home/RecordingOverlay.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace quillorbit;
using namespace quillorbit::testing;

TEST(RecordingOverlay, TimeCountsWhileRecordingAndStandsStillWhilePaused) {
    HomeHarness h;
    RecordingVM& vm = *h.setup.vm;
    // A short tick lets the duration reach 3 without three real seconds of waiting.
    vm.setDurationTickInterval(20);
    RecordingOverlay overlay(vm);
    overlay.show();
    EXPECT_EQ(overlay.timeLabel()->text(), "00:00");
    h.startRecording();
    ASSERT_TRUE(spinUntil([&] { return vm.recordingDuration() >= 3; }));
    // Compared through the same formatter with the current duration, not with a fixed text,
    // because the count may already have passed 3 when the wait ends.
    EXPECT_EQ(overlay.timeLabel()->text(), LibraryTexts::elapsedTime(vm.recordingDuration()));

    overlay.pauseButton()->click();
    ASSERT_TRUE(vm.isPaused());
    const QString frozen = overlay.timeLabel()->text();
    // The wait spans several ticks at the interval set above, so a clock that was still running
    // would show.
    QTest::qWait(120);
    EXPECT_EQ(overlay.timeLabel()->text(), frozen);
    // The same button resumes. The text then has to move on from the frozen one, which shows that
    // counting started again.
    overlay.pauseButton()->click();
    EXPECT_FALSE(vm.isPaused());
    ASSERT_TRUE(spinUntil([&] { return overlay.timeLabel()->text() != frozen; }));
}

// The controls come on screen for a start before the controller has started the recording,
// while it still holds the time the previous recording reached.
TEST(RecordingOverlay, BeforeTheNextStartTheTimeReadsZero) {
    HomeHarness h;
    RecordingVM& vm = *h.setup.vm;
    vm.setDurationTickInterval(20);
    RecordingOverlay overlay(vm);
    overlay.show();
    h.startRecording();
    ASSERT_TRUE(spinUntil([&] { return vm.recordingDuration() >= 2; }));
    overlay.stopButton()->click();
    // The click only begins the stop. Until the background work ends, the label keeps the time of
    // the recording being finished.
    ASSERT_TRUE(vm.isStopping());
    EXPECT_EQ(overlay.timeLabel()->text(), LibraryTexts::elapsedTime(vm.recordingDuration()))
        << "while stopping";
    ASSERT_TRUE(spinUntil([&] { return !vm.isStopping(); }));
    // The controller still holds the old duration here, so the zero on the label comes from the
    // overlay's own choice and not from a reset value.
    ASSERT_GE(vm.recordingDuration(), 2);
    EXPECT_EQ(overlay.timeLabel()->text(), "00:00");
}

TEST(RecordingOverlay, ControlStatesFollowTheController) {
    HomeHarness h;
    RecordingVM& vm = *h.setup.vm;
    RecordingOverlay overlay(vm);
    overlay.show();
    h.startRecording();

    struct Row {
        const char* state;
        QString symbol;
        bool pauseEnabled;
        QString pauseLabel;
        bool stopEnabled;
        bool spinner;
    };
    // Symbol and label tell what a press would do, not the current state, so the paused row shows
    // the play symbol and "Resume recording".
    const Row recording{"recording", "pause.circle.fill", true, "Pause recording", true, false};
    const Row paused{"paused", "play.circle.fill", true, "Resume recording", true, false};
    const Row stopping{"stopping", "pause.circle.fill", false, "Pause recording", false, true};
    auto check = [&](const Row& row) {
        SCOPED_TRACE(row.state);
        EXPECT_EQ(overlay.pauseSymbol(), row.symbol);
        EXPECT_EQ(overlay.pauseButton()->isEnabled(), row.pauseEnabled);
        EXPECT_EQ(overlay.pauseButton()->accessibleName(), row.pauseLabel);
        EXPECT_EQ(overlay.stopButton()->isEnabled(), row.stopEnabled);
        EXPECT_EQ(overlay.showsStopSpinner(), row.spinner);
        // The stop button keeps one name in all states, so it is not part of the row.
        EXPECT_EQ(overlay.stopButton()->accessibleName(), "Stop recording");
    };
    check(recording);
    // Paused through the controller and not the button, so the overlay has to notice the change by
    // itself.
    vm.togglePause();
    check(paused);
    // Until the stop's background work comes back, the controls show the stopping row.
    overlay.stopButton()->click();
    ASSERT_TRUE(vm.isStopping());
    check(stopping);
    ASSERT_TRUE(spinUntil([&] { return !vm.isStopping(); }));
    // Once stopped, the stop button is enabled again, but there is no recording left to pause.
    check({"stopped", "pause.circle.fill", false, "Pause recording", true, false});
}

TEST(RecordingOverlay, ErrorLineAndNotes) {
    HomeHarness h;
    RecordingVM& vm = *h.setup.vm;
    RecordingOverlay overlay(vm);
    overlay.show();
    EXPECT_FALSE(overlay.errorLabel()->isVisible());
    vm.setLastErrorMessage(QString("The webcam could not start."));
    // No event loop turn is given between the setter and this check, so the label has to follow at
    // once.
    EXPECT_TRUE(overlay.errorLabel()->isVisible());
    EXPECT_EQ(overlay.errorLabel()->text(), "The webcam could not start.");
    vm.setLastErrorMessage(std::nullopt);
    EXPECT_FALSE(overlay.errorLabel()->isVisible());

    struct Case {
        QString notes;
        bool shown;
    };
    // Notes of nothing but white space count as none. The last row comes after a shown one, so it
    // also checks that the notes are hidden again.
    const Case cases[] = {{" \n \n\t", false}, {"  Intro first", true}, {"", false}};
    for (const Case& c : cases) {
        vm.setSpeakerNotes(c.notes);
        EXPECT_EQ(overlay.notesDivider()->isVisible(), c.shown) << c.notes.toStdString();
        EXPECT_EQ(overlay.notesLabel()->isVisible(), c.shown);
        if (c.shown) {
            EXPECT_EQ(overlay.notesLabel()->text(), c.notes);  // as typed, spaces kept
        }
    }
    // Ten lines are cut after the sixth.
    vm.setSpeakerNotes("1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
    // Brings the layout up to date, so the height read below belongs to the new text.
    overlay.adjustSize();
    const int line = overlay.notesLabel()->fontMetrics().lineSpacing();
    // Bounded on both sides, so the label neither grows to ten lines nor gets squeezed. With six
    // lines at a spacing of 20, the height must lie between 100 and 122.
    EXPECT_LE(overlay.notesLabel()->height(), line * RecordingOverlay::kNotesLines + 2);
    EXPECT_GE(overlay.notesLabel()->height(), line * (RecordingOverlay::kNotesLines - 1));
}
