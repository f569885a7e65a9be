/*
 * Checks the sentences, labels and row tables of the inspector as plain values, without building a
 * widget. The tests feed in readiness flags, summaries or feature inputs and compare the returned
 * text, state and order with literals, so a change of wording has to be made here too. The
 * endpoint test goes one step further back: it sets the environment variable, reads it through the
 * share service's configuration and passes the result to the feature table. It puts the variable
 * back when it is done.
 */
#include "export/CloudShareService.h"
#include "ui/inspector/finish/InspectorActionTexts.h"
#include "ui/inspector/finish/SmartFeatureTable.h"
#include "ui/inspector/finish/SmartFinishTexts.h"
#include "ui/inspector/story/OverlayOptionLabels.h"

#include "support/QtPrinters.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

// Drops the option values and keeps the order, so a comparison covers the wording and the sequence
// together.
QStringList labels(const QList<LabeledOption>& options) {
    QStringList list;
    for (const LabeledOption& o : options) {
        list << o.label;
    }
    return list;
}

// The table below lists the flags in another order than the chips appear in. cardsReady, for
// example, is its sixth entry but must light the third chip, so matching by position would fail.
TEST(SmartFinishTextsTest, ChipsFollowTheirChecksInDisplayOrder) {
    // Each check alone lights exactly the chip of its label, whatever its storage position.
    const std::pair<bool ProductionReadiness::*, const char*> checks[] = {
        {&ProductionReadiness::lookReady, "Look"},
        {&ProductionReadiness::focusReady, "Focus"},
        {&ProductionReadiness::captionsReady, "Captions"},
        {&ProductionReadiness::keysReady, "Keys"},
        {&ProductionReadiness::cameraReady, "Camera"},
        {&ProductionReadiness::cardsReady, "Cards"},
        {&ProductionReadiness::brandReady, "Brand"},
        {&ProductionReadiness::shareReady, "Share"}};
    for (const auto& [check, label] : checks) {
        SCOPED_TRACE(label);
        ProductionReadiness r;
        // The pointer to member sets one flag on a fresh object. The other seven keep their
        // defaults, so a second lit chip would mean that a label is tied to the wrong check.
        r.*check = true;
        const auto rows = SmartFinishTexts::chipRows(r);
        // Two rows of four make up the eight chips. Both sizes are asserted, since the display
        // order below is gathered across the rows.
        ASSERT_EQ(rows.size(), 2);
        QStringList order;
        QStringList lit;
        for (const auto& row : rows) {
            ASSERT_EQ(row.size(), 4);
            for (const ReadinessChipSpec& chip : row) {
                order << chip.label;
                if (chip.ready) {
                    lit << chip.label;
                }
            }
        }
        EXPECT_EQ(order, (QStringList{"Look", "Focus", "Cards", "Brand", "Captions", "Keys",
                                      "Camera", "Share"}));
        // Comparing the whole list catches a missing chip as well as an extra one.
        EXPECT_EQ(lit, QStringList{label});
    }
    EXPECT_EQ(SmartFinishTexts::countLine(0), "0/8 finishing checks are already active.");
    EXPECT_EQ(SmartFinishTexts::countLine(3), "3/8 finishing checks are already active.");
}

// The same summary feeds two texts with different rules: the sentence names the overlays that were
// enabled, and the status line gives the counts alone.
TEST(SmartFinishTextsTest, SummarySentenceAndStatusPlurals) {
    struct Case {
        ProductionFinishSummary summary;
        const char* detail;
        const char* status;
    };
    // The fields are the story cards, the chapters, then captions, keyboard, camera and watermark.
    // Each of the four flags is the sole one set in some case, so two swapped names would show.
    // With none set, a fixed sentence replaces the list.
    const Case cases[] = {
        {{2, 3, true, true, true, true},
         "2 story cards and 3 chapters prepared. Enabled captions, keyboard, camera, watermark.",
         "Smart Finish applied: 2 story cards, 3 chapters."},
        {{2, 4, false, false, false, true},
         "2 story cards and 4 chapters prepared. Enabled watermark.",
         "Smart Finish applied: 2 story cards, 4 chapters."},
        {{0, 0, false, false, false, false},
         "0 story cards and 0 chapters prepared. No optional overlays were available.",
         "Smart Finish applied: 0 story cards, 0 chapters."},
        // The sentence keeps the plural; the status line takes the singular at exactly one.
        {{1, 1, false, false, true, false},
         "1 story cards and 1 chapters prepared. Enabled camera.",
         "Smart Finish applied: 1 story card, 1 chapter."},
        {{1, 0, true, false, false, false},
         "1 story cards and 0 chapters prepared. Enabled captions.",
         "Smart Finish applied: 1 story card, 0 chapters."},
        {{2, 1, false, true, false, false},
         "2 story cards and 1 chapters prepared. Enabled keyboard.",
         "Smart Finish applied: 2 story cards, 1 chapter."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SmartFinishTexts::detailText(c.summary), c.detail);
        EXPECT_EQ(SmartFinishTexts::appliedStatus(c.summary), c.status);
    }
}

// A count of zero or below gives the sentence for nothing found, so -2 reads the same as 0. The
// singular applies to exactly 1.
TEST(InspectorActionTextsTest, Sentences) {
    const std::pair<int, const char*> typing[] = {{-2, "No typing segments found."},
                                                  {0, "No typing segments found."},
                                                  {1, "Applied speed-up to 1 typing segment."},
                                                  {4, "Applied speed-up to 4 typing segments."}};
    for (const auto& [n, text] : typing) {
        EXPECT_EQ(InspectorActionTexts::typingSpedUp(n), text) << n;
    }
    EXPECT_EQ(InspectorActionTexts::layoutAdded("Split"), "Added Split layout.");
    EXPECT_EQ(InspectorActionTexts::zoomsDetected(true), "Regenerated click-driven zooms.");
    EXPECT_EQ(InspectorActionTexts::zoomsDetected(false), "No cursor data to detect zooms.");
}

// The expected lists fix the order as well as the words, because a picker built from these options
// shows them in this sequence.
TEST(OverlayOptionLabelsTest, LabelsInCaseOrder) {
    EXPECT_EQ(labels(OverlayOptionLabels::subtitlePositions()),
              (QStringList{"Bottom", "Middle", "Top"}));
    EXPECT_EQ(labels(OverlayOptionLabels::shortcutPositions()),
              (QStringList{"Bottom Center", "Bottom Left", "Bottom Right", "Top Center"}));
    EXPECT_EQ(labels(OverlayOptionLabels::shortcutBadgeStyles()),
              (QStringList{"Dark Pill", "Light Pill", "Minimal", "Rounded"}));
    EXPECT_EQ(labels(OverlayOptionLabels::keyboardSoundStyles()),
              (QStringList{"Provided", "Soft", "Mechanical", "Custom"}));
    EXPECT_EQ(labels(OverlayOptionLabels::clickSoundStyles()),
              (QStringList{"Provided", "Mouse", "Trackpad", "Soft", "Clack", "Custom"}));
    EXPECT_EQ(labels(OverlayOptionLabels::cursorStyles()),
              (QStringList{"Rapid", "Quick", "Default", "Slow"}));
    EXPECT_EQ(labels(OverlayOptionLabels::webcamPositions()),
              (QStringList{"Bottom Right", "Bottom Left", "Top Right", "Top Left"}));
    EXPECT_EQ(labels(OverlayOptionLabels::webcamShapes()),
              (QStringList{"Circle", "Rounded", "Square"}));
    // Each option carries its own case.
    const auto clicks = OverlayOptionLabels::clickSoundStyles();
    // The value is the enum case as an int. The label at index 4 is "Clack" while its case is
    // typewriter, so neither one can be derived from the other's name.
    EXPECT_EQ(clicks[4].value, static_cast<int>(ClickSoundStyle::typewriter));
    EXPECT_EQ(clicks[5].value, static_cast<int>(ClickSoundStyle::custom));
    const auto layouts = OverlayOptionLabels::layoutButtons();
    // The size is asserted first because the next lines index the fourth entry.
    ASSERT_EQ(layouts.size(), 4);
    // Here too the title differs from the case: sideBySide is shown as "Split".
    EXPECT_EQ(layouts[3].mode, CameraLayoutMode::sideBySide);
    EXPECT_EQ(layouts[3].title, "Split");
}

// The upload endpoint as the environment gives it, for each kind of value.
TEST(SmartFeatureTableTest, CloudLinkByEndpoint) {
    // An optional variable keeps unset apart from set but empty. nullopt means the variable is
    // removed for that case.
    struct Case {
        std::optional<QByteArray> variable;
        FeatureStatusState state;
        const char* detailStart;
    };
    const Case cases[] = {
        {std::nullopt, FeatureStatusState::setupNeeded, "Set QUILLORBIT_UPLOAD_ENDPOINT before"},
        {QByteArray("http://bad host/upload"), FeatureStatusState::setupNeeded,
         "Set QUILLORBIT_UPLOAD_ENDPOINT before"},
        {QByteArray("http://uploads.example.com/put"), FeatureStatusState::setupNeeded,
         "QUILLORBIT_UPLOAD_ENDPOINT needs an https address"},
        {QByteArray("ftp://uploads.example.com/put"), FeatureStatusState::setupNeeded,
         "QUILLORBIT_UPLOAD_ENDPOINT needs an https address"},
        {QByteArray("http://127.0.0.1:8080/upload"), FeatureStatusState::ready,
         "Export can upload to QUILLORBIT_UPLOAD_ENDPOINT"},
        {QByteArray("http://localhost/upload"), FeatureStatusState::ready,
         "Export can upload to QUILLORBIT_UPLOAD_ENDPOINT"},
        {QByteArray("https://uploads.example.com/put"), FeatureStatusState::ready,
         "Export can upload to QUILLORBIT_UPLOAD_ENDPOINT"},
    };
    // Saved by hand and put back after the loop. The loop uses EXPECT and not ASSERT, so a failing
    // case still reaches the lines that restore the variable.
    const QByteArray saved = qgetenv("QUILLORBIT_UPLOAD_ENDPOINT");
    const bool wasSet = qEnvironmentVariableIsSet("QUILLORBIT_UPLOAD_ENDPOINT");
    for (const Case& c : cases) {
        // Names the case in a failure message, with a readable word where there is no variable to
        // print.
        SCOPED_TRACE(c.variable.value_or("(unset)").toStdString());
        if (c.variable) {
            qputenv("QUILLORBIT_UPLOAD_ENDPOINT", *c.variable);
        } else {
            qunsetenv("QUILLORBIT_UPLOAD_ENDPOINT");
        }
        SmartFeatureInputs in;
        // The configuration is read again on each pass, after the variable has changed. Reading it
        // once before the loop would give all the cases the same endpoint.
        in.uploadEndpoint = CloudShareService::Config::environment().uploadEndpoint;
        // Cloud Link is the last status row, which the title check below confirms.
        const FeatureStatusRowSpec cloud = SmartFeatureTable::statusRows(in).last();
        EXPECT_EQ(cloud.title, "Cloud Link");
        EXPECT_EQ(cloud.state, c.state);
        EXPECT_EQ(cloud.chip, c.state == FeatureStatusState::ready ? "Ready" : "Setup Needed");
        // Just the start of the detail is compared, which is enough to tell the three texts apart.
        EXPECT_TRUE(cloud.detail.startsWith(c.detailStart)) << cloud.detail.toStdString();
    }
    if (wasSet) {
        qputenv("QUILLORBIT_UPLOAD_ENDPOINT", saved);
    } else {
        qunsetenv("QUILLORBIT_UPLOAD_ENDPOINT");
    }
}

// Runs the table on three inputs: a recording that has a movie to transcribe and nothing else, one
// with nothing at all, and one with everything.
TEST(SmartFeatureTableTest, RowsFollowWhatTheRecordingHas) {
    using S = FeatureStatusState;
    // A bare recording with a movie to transcribe.
    SmartFeatureInputs bare;
    // Sets this one input and leaves the rest at their defaults, so no captions, keys, webcam,
    // music or endpoint are present.
    bare.canGenerateCaptions = true;
    const auto rows = SmartFeatureTable::statusRows(bare);
    ASSERT_EQ(rows.size(), 6);
    QStringList titles;
    QStringList chips;
    QList<S> states;
    for (const auto& r : rows) {
        titles << r.title;
        chips << r.chip;
        states << r.state;
    }
    EXPECT_EQ(titles, (QStringList{"Captions", "Keyboard Badges", "Webcam", "Music", "Local Share",
                                   "Cloud Link"}));
    EXPECT_EQ(chips, (QStringList{"Can Generate", "Needs Keys", "Needs Camera", "Optional", "Ready",
                                  "Setup Needed"}));
    // The state and the chip text are separate: Captions and Music are both available, yet one
    // chip says "Can Generate" and the other "Optional". Local Share is ready without any input.
    EXPECT_EQ(states, (QList<S>{S::available, S::missing, S::missing, S::available, S::ready,
                                S::setupNeeded}));
    // Being able to generate captions does not unlock the captions switch. It stays disabled until
    // captions exist, which is what its subtitle says.
    for (const auto& e : SmartFeatureTable::essentialRows(bare)) {
        EXPECT_FALSE(e.enabled) << e.title.toStdString();
    }
    EXPECT_EQ(SmartFeatureTable::essentialRows(bare)[0].subtitle, "Generate or import first");

    // Nothing to transcribe.
    SmartFeatureInputs silent;
    // Without a source for captions the same row drops from available to missing.
    EXPECT_EQ(SmartFeatureTable::statusRows(silent)[0].chip, "Needs Audio");
    EXPECT_EQ(SmartFeatureTable::statusRows(silent)[0].state, S::missing);

    // Everything recorded: a captions file wins over generation.
    SmartFeatureInputs full{true, true, true, true, true, QUrl("https://u.example/x")};
    for (const auto& r : SmartFeatureTable::statusRows(full)) {
        EXPECT_EQ(r.state, S::ready) << r.title.toStdString();
        EXPECT_EQ(r.chip, "Ready");
    }
    const auto essentials = SmartFeatureTable::essentialRows(full);
    EXPECT_EQ(essentials[0].subtitle, "Show transcript on video");
    EXPECT_EQ(essentials[1].subtitle, "Show recorded shortcut badges");
    EXPECT_EQ(essentials[2].subtitle, "Use camera overlay");
    // With everything present all the switches are enabled, the reverse of the bare recording
    // above.
    for (const auto& e : essentials) {
        EXPECT_TRUE(e.enabled) << e.title.toStdString();
    }
}

}  // namespace
}  // namespace quillorbit
