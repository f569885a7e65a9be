#include "GlobalPoolHold.h"
#include "MemoryDefaults.h"
#include "TimelineTestSupport.h"
#include "UiTestSupport.h"
#include "support/NonFinite.h"

#include "platform/desktop/UserDefaults.h"
#include "platform/media/AudioFile.h"
#include "ui/common/SettingsStore.h"
#include "ui/timeline/AudioTimelineTrackView.h"
#include "ui/timeline/AudioWaveformView.h"
#include "ui/timeline/TimelinePanelRules.h"
#include "ui/timeline/TimelineResizeDivider.h"
#include "ui/timeline/TimelineTrackRow.h"
#include "ui/timeline/TimelineView.h"

#include <QBackingStore>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillorbit {
namespace {

using namespace timeline_testing;
using Rules = TimelinePanelRules;

using testing::MemoryDefaults;

TEST(TimelinePanelRules, ZoomStepsAndEffectiveScale) {
    struct Case {
        double stored, effective, in, out;
        const char* label;
    };
    const QList<Case> cases{
        {1, 1, 1.25, 1, "1.0x"},
        {1.25, 1.25, 1.5625, 1, "1.3x"},
        {1.5625, 1.5625, 1.953125, 1.25, "1.6x"},
        {8, 8, 8, 6.4, "8.0x"},
        {12, 8, 8, 6.4, "8.0x"},
        {kNaN, 1, 1.25, 1, "1.0x"},
        {0.3, 1, 1.25, 1, "1.0x"},
        {6.4, 6.4, 8, 5.12, "6.4x"},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(Rules::effectiveZoomScale(c.stored), c.effective) << c.stored;
        EXPECT_DOUBLE_EQ(Rules::zoomedIn(c.stored), c.in) << c.stored;
        EXPECT_DOUBLE_EQ(Rules::zoomedOut(c.stored), c.out) << c.stored;
        EXPECT_EQ(Rules::zoomLabel(c.stored), QString::fromLatin1(c.label)) << c.stored;
    }
    EXPECT_EQ(Rules::sliderZoomScale(kNaN), 1);
    EXPECT_EQ(Rules::sliderZoomScale(9), 8);
}

TEST(TimelinePanelRules, HeightStepsAndPanelHeights) {
    const QList<std::tuple<double, double, double>> drags{
        {320, -50, 370}, {320, -1000, 520}, {320, 1000, 220}, {370, 20, 350}, {kNaN, 0, 320}};
    for (const auto& [start, dy, stored] : drags) {
        EXPECT_DOUBLE_EQ(Rules::draggedHeight(start, dy), stored) << start << " " << dy;
    }
    EXPECT_EQ(Rules::effectiveHeight(kNaN), 320);
    EXPECT_EQ(Rules::effectiveHeight(100), 220);
    EXPECT_EQ(Rules::effectiveHeight(900), 520);

    const Rules::Rows none;
    Rules::Rows all{true, true, true, true, true, true, true};
    EXPECT_EQ(Rules::contentHeight(none, false), 226);
    EXPECT_EQ(Rules::contentHeight(none, true), 190);
    EXPECT_EQ(Rules::contentHeight(all, false), 548);
    EXPECT_EQ(Rules::scrollHeight(548, false, 320), 320);
    EXPECT_EQ(Rules::viewportHeight(320, false), 368);
    EXPECT_EQ(Rules::scrollHeight(548, true, 320), 190);
    EXPECT_EQ(Rules::viewportHeight(190, true), 190);
    // The stored height is a maximum.
    EXPECT_EQ(Rules::scrollHeight(226, false, 520), 226);
    EXPECT_EQ(Rules::scrollHeight(548, false, kNaN), 320);
}

TEST(TimelinePanelRules, AudioRowTexts) {
    RecordingProject p;
    EXPECT_EQ(Rules::mainAudioTitle(p), "Audio");
    EXPECT_EQ(Rules::mainAudioTrailingText(p), std::nullopt);
    p.micAudioFileURL = QUrl::fromLocalFile("/tmp/mic.m4a");
    EXPECT_EQ(Rules::mainAudioTitle(p), "Screen");
    EXPECT_EQ(Rules::mainAudioTrailingText(p), "no system audio");
    EditAction cut;
    EditAction speed;
    speed.type = EditAction::EditType::speedChange;
    EditAction hide;
    hide.type = EditAction::EditType::hideCursor;
    p.editActions = {cut, cut, hide};
    EXPECT_EQ(Rules::mainAudioTrailingText(p), "no system audio / 2 cuts");
    p.systemAudioEnabled = true;
    EXPECT_EQ(Rules::mainAudioTitle(p), "System");
    EXPECT_EQ(Rules::mainAudioTrailingText(p), "system audio / 2 cuts");
    p.systemAudioEnabled = false;
    EXPECT_EQ(Rules::mainAudioTitle(p), "Screen");

    const QList<std::pair<QList<EditAction>, std::optional<QString>>> summaries{
        {{}, std::nullopt},
        {{hide}, std::nullopt},
        {{cut}, "1 cut"},
        {{cut, cut, speed}, "2 cuts / 1 speed"},
        {{speed, speed}, "2 speed"},
        {{cut, speed, speed}, "1 cut / 2 speed"},
    };
    for (const auto& [actions, text] : summaries) {
        EXPECT_EQ(Rules::editSummary(actions), text);
    }

    p.style.backgroundMusicLoop = true;
    EXPECT_EQ(Rules::musicTrailingText(p, 95), "1:35 loop");
    EXPECT_EQ(Rules::musicTrailingText(p, 0), "loop");
    p.style.backgroundMusicLoop = false;
    EXPECT_EQ(Rules::musicTrailingText(p, 0), std::nullopt);
    EXPECT_EQ(Rules::musicTrailingText(p, 3725), "62:05");
}

QString writeTone(const QString& path, double seconds, double frequency, double level) {
    PcmBuffer pcm;
    pcm.sampleRate = 48000;
    const auto frames = static_cast<size_t>(seconds * pcm.sampleRate);
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / pcm.sampleRate;
        // A tone under a slow swell, so the bars vary along the row.
        const double swell = 0.1 + 0.9 * std::abs(std::sin(t * frequency / 150.0));
        samples[i] = static_cast<float>(level * swell * std::sin(2 * M_PI * frequency * t));
    }
    pcm.channels.push_back(samples);
    AudioFile::writeWav(path, pcm);
    return path;
}

struct PanelFixture {
    TimelineFixture f;
    MemoryDefaults defaults;
    SettingsStore settings{defaults};
};

TEST(TimelineView, ShowsTheAlwaysRowsAndFollowsTheToolAndTheSharedSettings) {
    PanelFixture p;
    KeyPressEvent::writeFile(p.f.folder->path("key_events.json"), {});
    p.f.editor = openSynchronously(p.f.editor->project(), p.f.folder->services());
    EditorVM& e = *p.f.editor;
    ASSERT_FALSE(e.hasKeyboardEvents());
    TimelineView view(e, p.settings, false);
    view.resize(800, 400);
    view.show();
    auto shown = [&view] {
        int n = 0;
        for (QWidget* row : view.rows()) {
            n += row->isVisibleTo(&view) ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(shown(), 4);  // ruler, zoom, edit regions, main audio
    EXPECT_EQ(view.timelineHeight(), 226);
    EXPECT_EQ(view.height(), 226 + 48);
    EXPECT_TRUE(view.divider()->isVisibleTo(&view));
    EXPECT_EQ(view.audioRows()[0]->title(), "Audio");

    // Selecting the effects tool shows the effects row; the window makes the panel compact.
    e.setSelectedTool(EditorTool::effects);
    view.setCompact(true);
    EXPECT_EQ(shown(), 5);
    EXPECT_EQ(view.timelineHeight(), 190 + 42);
    EXPECT_EQ(view.height(), 190);
    EXPECT_FALSE(view.divider()->isVisibleTo(&view));
    EXPECT_FALSE(view.controls()->isVisibleTo(&view));
    view.setCompact(false);

    // Two panels on one store follow each other's zoom and height.
    TimelineView other(e, p.settings, false);
    other.resize(800, 400);
    view.zoomInButton()->click();
    view.zoomInButton()->click();
    EXPECT_DOUBLE_EQ(p.settings.number(Rules::kZoomScaleKey, 0), 1.5625);
    EXPECT_EQ(other.zoomLabel()->text(), "1.6x");
    EXPECT_EQ(other.zoomSlider()->value(), 156);
    EXPECT_EQ(view.contentWidth(), std::lround(view.scrollArea()->viewport()->width() * 1.5625));
    other.zoomSlider()->setValue(800);
    EXPECT_EQ(view.zoomLabel()->text(), "8.0x");
    view.zoomOutButton()->click();
    EXPECT_DOUBLE_EQ(p.settings.number(Rules::kZoomScaleKey, 0), 6.4);

    // A height drag works from the height at its start.
    e.addTitleCard(TitleCardKind::intro);
    e.addOverlay(OverlayType::blur, 1);
    emit view.divider()->dragChanged(-30);
    emit view.divider()->dragChanged(-50);
    emit view.divider()->dragEnded();
    EXPECT_EQ(p.settings.number(Rules::kHeightKey, 0), 370);
    // Cards, overlays and the effects row (the tool is selected): 352 points, below the stored
    // height, which is only a maximum.
    EXPECT_EQ(other.timelineHeight(), 352);
    EXPECT_EQ(other.scrollHeight(), 352);
    emit view.divider()->dragChanged(60);
    emit view.divider()->dragEnded();
    EXPECT_EQ(p.settings.number(Rules::kHeightKey, 0), 310);
    EXPECT_EQ(other.scrollHeight(), 310);
    EXPECT_EQ(other.height(), 310 + 48);
    emit view.divider()->dragChanged(-1000);
    emit view.divider()->dragEnded();
    EXPECT_EQ(p.settings.number(Rules::kHeightKey, 0), 520);
}

TEST(TimelineView, ModifierModesReachTheRowsAndTheLabel) {
    PanelFixture p;
    TimelineView view(*p.f.editor, p.settings, false);
    view.show();
    auto* zooms = qobject_cast<TimelineTrackRow*>(view.rows()[2]);
    ASSERT_NE(zooms, nullptr);
    EXPECT_EQ(view.modeText(), TimelineModifierModes::hintText());
    auto key = [&view](QEvent::Type type, int key, Qt::KeyboardModifiers held) {
        QKeyEvent event(type, key, held);
        QApplication::sendEvent(&view, &event);
    };
    key(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(view.modeText().contains("Delete"));
    EXPECT_TRUE(zooms->showsDeleteControls());
    EXPECT_FALSE(zooms->extendsWithShift());
    key(QEvent::KeyPress, Qt::Key_Shift, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(view.modeText().contains("Extend"));  // extend wins when both are held
    EXPECT_TRUE(zooms->extendsWithShift());
    key(QEvent::KeyRelease, Qt::Key_Shift, Qt::AltModifier);
    key(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_EQ(view.modeText(), TimelineModifierModes::hintText());
    key(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    view.hide();  // closing the panel while a key is held leaves both modes off
    EXPECT_EQ(view.modes(), TimelineModifierModes{});
    EXPECT_FALSE(zooms->showsDeleteControls());
}

// A project with every kind of item, key presses, captions and three audio rows, opened in
// `p`'s editor with the playhead at 4.6 s of 10 and a range selected.
EditorVM& openEveryKind(PanelFixture& p) {
    TimelineFixture& f = p.f;
    RecordingProject project = f.editor->project();
    project.webcamFileURL = QUrl::fromLocalFile(f.folder->path("webcam.mov"));
    project.systemAudioFileURL =
        QUrl::fromLocalFile(writeTone(f.folder->path("system.wav"), 10, 220, 0.8));
    project.micAudioFileURL =
        QUrl::fromLocalFile(writeTone(f.folder->path("mic.wav"), 9, 150, 0.5));
    project.style.backgroundMusicURL =
        QUrl::fromLocalFile(writeTone(f.folder->path("music.wav"), 4, 330, 0.4));
    project.style.backgroundMusicLoop = true;
    project.systemAudioEnabled = true;
    QList<KeyPressEvent> keys;
    const QStringList texts{"⌘S", "⌘C", "⌘V", "⇧⌘Z", "a", "Return"};
    for (int i = 0; i < 24; ++i) {
        KeyPressEvent k = key(0.4 + i * 0.37);
        k.displayString = texts[i % texts.size()];
        keys.append(k);
    }
    KeyPressEvent::writeFile(f.folder->path("key_events.json"), keys);
    f.editor = openSynchronously(project, f.folder->services());
    EditorVM& e = *f.editor;
    e.addTitleCard(TitleCardKind::intro);
    e.addTitleCard(TitleCardKind::section, 4);
    e.addTitleCard(TitleCardKind::outro);
    e.addCameraLayout(CameraLayoutMode::sideBySide, 1);
    e.addEffectSegment(2, 5, EffectSegmentPreset::quiet);
    e.addOverlay(OverlayType::highlight, 0.5);
    e.addOverlay(OverlayType::text, 5);
    e.cutRegion(1, 2);
    e.cutRegion(6.5, 7);
    e.setSpeed(3, 5, 2);
    e.hideCursorRegion(7.5, 8);
    e.addManualZoomSegment(8, 2, Rect(100, 100, 800, 450));
    e.addCaptionSegment(1);
    e.addCaptionSegment(5);
    e.setSelectedRangeStart(2.5);
    e.setSelectedRangeEnd(6);
    e.setPlayheadTime(4.6);
    e.clearTimelineSelection();
    p.settings.setValue(Rules::kHeightKey, 520.0);

    return e;
}

// Shows the panel at 1000 x 600 and waits for the three waveforms.
void showWithWaveforms(TimelineView& view) {
    view.resize(1000, 600);
    view.show();
    for (AudioTimelineTrackView* row : view.audioRows()) {
        ASSERT_TRUE(waitFor([row] { return !row->waveform().samples().isEmpty(); }, 20000))
            << row->title().toStdString();
    }
}

// The whole panel over a project with every kind of item, key presses, captions and three
// audio rows, at 1x and 4x zoom, in <build>/ui-snapshots/timeline-panel-*.png.
TEST(TimelineSnapshots, FullPanelAtOneAndFourTimesZoom) {
    PanelFixture p;
    EditorVM& e = openEveryKind(p);
    TimelineView view(e, p.settings, false);
    ASSERT_NO_FATAL_FAILURE(showWithWaveforms(view));
    EXPECT_EQ(view.timelineHeight(), 548);
    EXPECT_EQ(view.audioRows()[0]->title(), "System");
    EXPECT_EQ(view.audioRows()[0]->trailingText(), "system audio / 2 cuts / 1 speed");
    EXPECT_EQ(view.audioRows()[1]->title(), "Mic");
    EXPECT_EQ(view.audioRows()[2]->title(), "Music");
    EXPECT_EQ(view.audioRows()[2]->trailingText(), "loop");
    // The cut from 1 s to 2 s is silent on every audio row; the loud part around it is not.
    for (AudioTimelineTrackView* row : view.audioRows()) {
        const QList<float>& bars = row->waveform().samples();
        EXPECT_EQ(bars[144], 0);
        EXPECT_GT(*std::max_element(bars.begin() + 300, bars.begin() + 600), 0.5);
    }
    const QImage one = testing::renderToPng(view, "timeline-panel-1x");
    p.settings.setValue(Rules::kZoomScaleKey, 4.0);
    EXPECT_EQ(view.zoomLabel()->text(), "4.0x");
    // The playhead (at 46 % of the content) is brought to the middle of the visible width, by
    // an animation that starts on the next turn.
    const QScrollBar* bar = view.scrollArea()->horizontalScrollBar();
    const auto offCentre = [&] {
        const double playheadX = view.contentWidth() * 0.46 - bar->value();
        return std::abs(playheadX - view.scrollArea()->viewport()->width() / 2.0);
    };
    EXPECT_TRUE(waitFor([&] { return offCentre() <= 3; }, 10000)) << offCentre();
    const QImage four = testing::renderToPng(view, "timeline-panel-4x");
    EXPECT_NE(one, four);
    view.setCompact(true);
    testing::renderToPng(view, "timeline-panel-compact");
    EXPECT_EQ(view.height(), 190);
}

// The rows' blocks, waveforms and key badges are painted without waiting on Qt's global pool
// (see BandedPaint), even while every thread of that pool is busy.
TEST(TimelineView, RowsPaintWithoutWaitingOnQtsGlobalPool) {
    PanelFixture p;
    EditorVM& e = openEveryKind(p);
    e.selectTitleCard(e.titleCards()[1].id);
    TimelineView view(e, p.settings, false);
    ASSERT_NO_FATAL_FAILURE(showWithWaveforms(view));
    QCoreApplication::processEvents();
    testing::GlobalPoolHold hold;
    const QImage picture = view.scrollArea()->widget()->grab().toImage();
    EXPECT_FALSE(hold.stalled());
    EXPECT_FALSE(picture.isNull());
}

// The rectangles a widget is asked to repaint, united.
class PaintLog : public QObject {
  public:
    explicit PaintLog(QWidget& widget) { widget.installEventFilter(this); }
    QRect painted() const { return painted_; }
    void clear() { painted_ = {}; }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted_ |= static_cast<QPaintEvent*>(event)->rect();
        }
        return false;
    }

  private:
    QRect painted_;
};

// A playhead step repaints only narrow strips of the rows around the old and the new playhead,
// and the window then shows what a full repaint draws: no playhead line and no played colour
// left behind, at small steps as in playback, a jump back and seeks across the panel.
TEST(TimelineView, PlayheadStepsRepaintNarrowStripsAndLeaveNothingBehind) {
    PanelFixture p;
    EditorVM& e = openEveryKind(p);
    TimelineView view(e, p.settings, false);
    ASSERT_NO_FATAL_FAILURE(showWithWaveforms(view));
    QCoreApplication::processEvents();
    const auto* window = dynamic_cast<const QImage*>(view.backingStore()->paintDevice());
    ASSERT_NE(window, nullptr);
    const QList<QWidget*> rows = view.rows();
    QList<QWidget*> watched{rows[0], rows[1], rows[6], &view.audioRows()[0]->waveform(),
                            &view.audioRows()[2]->waveform()};
    std::vector<std::unique_ptr<PaintLog>> logs;
    for (QWidget* w : watched) {
        logs.push_back(std::make_unique<PaintLog>(*w));
    }
    struct Step {
        double time;
        bool small;  // 1/24 s from the previous one
    };
    const QList<Step> steps{
        {4.6 + 1 / 24.0, true}, {4.6 + 2 / 24.0, true}, {4.6 + 3 / 24.0, true}, {2.0, false},
        {9.95, false},          {0.0, false},           {1 / 24.0, true},       {5.3, false}};
    for (const Step& step : steps) {
        for (auto& log : logs) {
            log->clear();
        }
        e.setPlayheadTime(step.time);
        QCoreApplication::processEvents();
        for (qsizetype i = 0; i < watched.size(); ++i) {
            const QRect painted = logs[i]->painted();
            const double x = step.time / 10 * watched[i]->width();
            EXPECT_TRUE(painted.left() <= x && x <= painted.right() + 1)
                << watched[i]->metaObject()->className() << " at " << step.time;
            if (step.small) {
                EXPECT_LT(painted.width(), 40)
                    << watched[i]->metaObject()->className() << " at " << step.time;
            }
        }
        // A full repaint of the panel (not into the window) draws what the window shows.
        const QImage shown = window->copy(view.rect()).convertToFormat(QImage::Format_RGB32);
        const QImage full = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(shown == full) << "at " << step.time;
    }
}

// The rows keep pictures of themselves between changes: after each kind of change the panel
// draws what a panel built afresh on the same editor draws.
TEST(TimelineView, KeptRowPicturesFollowEveryChange) {
    PanelFixture p;
    EditorVM& e = openEveryKind(p);
    TimelineView view(e, p.settings, false);
    ASSERT_NO_FATAL_FAILURE(showWithWaveforms(view));
    auto expectAsFresh = [&](const char* change, TimelineModifierModes modes = {}) {
        QCoreApplication::processEvents();
        TimelineView fresh(e, p.settings, false);
        ASSERT_NO_FATAL_FAILURE(showWithWaveforms(fresh));
        fresh.setModes(modes);
        QCoreApplication::processEvents();
        EXPECT_TRUE(view.grab().toImage() == fresh.grab().toImage()) << change;
    };
    e.selectTitleCard(e.titleCards()[1].id);
    expectAsFresh("a selected card");
    e.setSelectedRangeStart(1.5);
    e.setSelectedRangeEnd(3.5);
    expectAsFresh("a new range");
    e.addOverlay(OverlayType::blur, 7.2);
    e.removeTitleCard(e.titleCards()[0].id);
    expectAsFresh("an added overlay and a removed card");
    const TimelineModifierModes deleting{true, false};
    view.setModes(deleting);
    expectAsFresh("delete mode", deleting);
}

}  // namespace
}  // namespace quillorbit
