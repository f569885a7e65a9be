// The editor window over a real editor model and export controller: layout, preview while the
// media load, the scrub protocol, the tool panel, export hand-over, an export outliving its
// sheet, and shutting down.
#include "EditorWindowHarness.h"

#include "editor/EditorVM.h"
#include "ui/commands/CommandPalette.h"
#include "ui/commands/CommandRowButton.h"
#include "ui/editorwindow/EditorActionsMenu.h"
#include "ui/editorwindow/EditorKeyFilter.h"
#include "ui/editorwindow/EditorOperations.h"
#include "ui/editorwindow/EditorToolbar.h"
#include "ui/editorwindow/ExportKeeper.h"
#include "ui/editorwindow/ExportSheet.h"
#include "ui/editorwindow/FullPreviewSheet.h"
#include "ui/editorwindow/PreviewArea.h"
#include "ui/editorwindow/ToolPanelArea.h"
#include "ui/editorwindow/TransportRow.h"
#include "ui/editorwindow/VideoPreviewView.h"
#include "ui/inspector/EditorInspectorView.h"
#include "ui/timeline/TimelineView.h"
#include "ui/tools/CutStrip.h"
#include "ui/tools/CutTool.h"
#include "ui/tools/DeferredDoubleSliderRow.h"
#include "ui/tools/ManualZoomTool.h"
#include "ui/tools/SegmentEffectsTool.h"
#include "ui/tools/SpeedTool.h"

#include "../export/ExportTestSupport.h"
#include "GlobalPoolHold.h"
#include "ToolFixtures.h"
#include "support/SliderGeometry.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

using namespace quillorbit;
using namespace quillorbit::testing;

TEST(EditorWindowTest, NeverLaysOutBelowItsMinimumAndAClickAnywhereInThePreviewToggles) {
    WindowHarness h;
    h.window->resize(600, 400);
    settle();
    EXPECT_GE(h.window->width(), EditorWindow::kMinimumWidth);
    EXPECT_GE(h.window->height(), EditorWindow::kMinimumHeight);
    EXPECT_GE(h.window->leftColumn()->width(), EditorWindow::kMinimumLeftColumnWidth);
    EXPECT_EQ(h.window->inspector()->width(), EditorInspectorView::kWidth);
    EXPECT_EQ(h.window->toolbar()->toolPicker()->width(), EditorToolbar::kPickerWidth);

    PreviewArea* area = h.window->previewArea();
    ASSERT_NE(area->preview(), nullptr);
    // The black margin around the picture, then the picture itself.
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(h.editor().isPlaying());
    QTest::mouseClick(area->preview(), Qt::LeftButton, {}, area->preview()->rect().center());
    EXPECT_FALSE(h.editor().isPlaying());
}

TEST(EditorWindowTest, WhileTheMediaLoadTheBadgeShowsAndNoFrameIsAskedFor) {
    auto held = std::make_shared<HeldLoad>();
    WindowHarness h(WindowHarness::Options::loadingInBackground(held));
    ASSERT_TRUE(h.editor().isLoadingProjectMedia());
    PreviewArea* area = h.window->previewArea();
    EXPECT_TRUE(area->isShowingPlaceholder());
    EXPECT_EQ(area->preview(), nullptr);  // nothing exists that could ask for a frame
    EXPECT_EQ(area->badgeText(),
              h.editor().editorLoadStatusMessage().value_or(QStringLiteral("Preparing editor...")));
    EXPECT_FALSE(area->badgeText().isEmpty());
    renderToPng(*h.window, QStringLiteral("editor-window-loading"));
    h.editor().seek(2);  // time changes while loading ask for nothing either
    spin(100);
    EXPECT_EQ(area->preview(), nullptr);

    // The turn that applies the loaded media composes no frame, even when it also announces a
    // new render revision: the first frame has a turn of its own.
    int composedInTheLoadsTurn = 0;
    const auto watch = [&] {
        if (area->preview()) {
            composedInTheLoadsTurn =
                std::max(composedInTheLoadsTurn, area->preview()->gate().renderCount());
        }
    };
    QObject::connect(&h.editor(), &EditorVM::isLoadingProjectMediaChanged, area, watch);
    QObject::connect(&h.editor(), &EditorVM::renderRevisionChanged, area, watch);
    held->release();
    ASSERT_TRUE(waitFor([&] { return !h.editor().isLoadingProjectMedia(); }));
    ASSERT_NE(area->preview(), nullptr);
    EXPECT_EQ(area->badgeText(), QString());
    EXPECT_EQ(composedInTheLoadsTurn, 0);
    // The new preview asks for the current time.
    ASSERT_TRUE(waitFor([&] { return area->preview()->gate().renderCount() >= 1; }));
    EXPECT_DOUBLE_EQ(area->preview()->gate().newestTime(), 2.0);
}

// The scrub protocol, in the window's transport and in the full preview's.
struct ScrubCase {
    bool fullPreview;
    bool playing;
};

class ScrubTest : public ::testing::TestWithParam<ScrubCase> {};

TEST_P(ScrubTest, PressPausesMovePreviewsReleaseSeeksAndResumes) {
    const ScrubCase c = GetParam();
    WindowHarness h;
    EditorVM& editor = h.editor();
    editor.seek(2);
    TransportRow* transport = h.window->transport();
    VideoPreviewView* preview = h.window->previewArea()->preview();
    if (c.fullPreview) {
        h.window->showFullPreview();
        ASSERT_TRUE(waitFor([&] { return h.window->fullPreview() != nullptr; }));
        transport = h.window->fullPreview()->transport();
        preview = h.window->fullPreview()->preview();
        EXPECT_DOUBLE_EQ(transport->currentTime(), 2.0);  // it opens at the playhead
        EXPECT_EQ(transport->timeLabel()->text(), "0:02");
    }
    if (c.playing) {
        editor.startPlayback();
    }
    QSlider* slider = transport->slider();

    slider->setSliderDown(true);  // press
    EXPECT_FALSE(editor.isPlaying());
    const double playhead = editor.playheadTime();
    slider->setValue(6500);  // move
    EXPECT_DOUBLE_EQ(transport->currentTime(), 6.5);
    EXPECT_EQ(transport->timeLabel()->text(), "0:06");
    EXPECT_DOUBLE_EQ(preview->gate().newestTime(), 6.5);
    EXPECT_DOUBLE_EQ(editor.playheadTime(), playhead);  // the model stays
    slider->setSliderDown(false);                       // release
    EXPECT_NEAR(editor.playheadTime(), 6.5, 0.1);
    EXPECT_EQ(editor.isPlaying(), c.playing);

    // A change without a press (keys, a click on the groove) is all three at once.
    slider->setValue(3000);
    EXPECT_NEAR(editor.playheadTime(), 3.0, 0.1);
    EXPECT_EQ(editor.isPlaying(), c.playing);
    EXPECT_DOUBLE_EQ(preview->gate().newestTime(), 3.0);

    // A click on the groove lands on the clicked time (within a frame), never a page away; a
    // click on the handle where it stands leaves the time alone.
    settle();
    const double frame = 1.0 / 30;
    for (const double fraction : {0.85, 0.1, 0.55}) {
        const int x = xAtFraction(*slider, fraction);
        const double clicked = valueUnder(*slider, x) / 1000;
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(x, slider->height() / 2));
        EXPECT_NEAR(editor.playheadTime(), clicked, frame) << fraction;
        EXPECT_NEAR(transport->currentTime(), clicked, frame) << fraction;
        EXPECT_EQ(editor.isPlaying(), c.playing);
        const double landed = editor.playheadTime();
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(x, slider->height() / 2));
        EXPECT_NEAR(editor.playheadTime(), landed, frame) << fraction;
    }

    if (c.fullPreview) {
        h.window->fullPreview()->closeButton()->click();
        EXPECT_FALSE(editor.isPlaying());  // closing always leaves playback paused
    }
}

INSTANTIATE_TEST_SUITE_P(BothViews, ScrubTest,
                         ::testing::Values(ScrubCase{false, false}, ScrubCase{false, true},
                                           ScrubCase{true, false}, ScrubCase{true, true}),
                         [](const auto& info) {
                             return std::string(info.param.fullPreview ? "FullPreview" : "Window") +
                                    (info.param.playing ? "Playing" : "Paused");
                         });

// While playing, the preview shows the frames the playhead passes, not the one playback
// started on; paused, the frame at the playhead. The stand-in compositor numbers its frames on
// the 24 fps grid.
TEST(EditorWindowTest, WhilePlayingThePreviewFollowsThePlayhead) {
    WindowHarness h;
    EditorVM& editor = h.editor();
    VideoPreviewView* preview = h.window->previewArea()->preview();
    ASSERT_NE(preview, nullptr);
    const auto shownNumber = [&] { return NumberedPreviewCompositor::number(preview->image()); };
    const auto playheadNumber = [&] {
        return static_cast<int>(std::lround(editor.playheadTime() * 24));
    };
    editor.seek(1.0);
    ASSERT_TRUE(waitFor([&] { return shownNumber() == 24 && preview->imageIsExact(); }));

    std::vector<int> shown{24};  // each number the preview went on to show
    QObject::connect(&editor.previewSession(), &PreviewSession::frameReady, preview, [&] {
        if (shown.back() != shownNumber()) {
            shown.push_back(shownNumber());
        }
    });
    editor.startPlayback();
    ASSERT_TRUE(waitFor([&] { return shown.size() >= 12; }, 20000));
    editor.pausePlayback();
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    ASSERT_TRUE(waitFor([&] {
        return shownNumber() == playheadNumber() && preview->imageIsExact() &&
               !preview->gate().pendingTime();
    }));
}

// Paused, the preview shows the frame scaled smoothly on black, as Qt's smooth scaling draws it
// (within rounding), and painting it waits on nothing of Qt's global pool.
TEST(EditorWindowTest, APausedFrameIsScaledSmoothlyOnBlackWithoutWaitingOnQtsPool) {
    WindowHarness h;
    EditorVM& editor = h.editor();
    VideoPreviewView* preview = h.window->previewArea()->preview();
    ASSERT_NE(preview, nullptr);
    editor.seek(1.0);
    ASSERT_TRUE(waitFor([&] {
        return NumberedPreviewCompositor::number(preview->image()) == 24 && preview->imageIsExact();
    }));
    const QImage frame = preview->image();
    const QSize fitted = frame.size().scaled(preview->size(), Qt::KeepAspectRatio);
    ASSERT_NE(fitted, frame.size());
    QImage shown;
    {
        GlobalPoolHold hold;
        shown = preview->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_FALSE(hold.stalled());
    }
    QImage expected(preview->size(), QImage::Format_RGB32);
    expected.fill(Qt::black);
    {
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint((preview->width() - fitted.width()) / 2,
                                       (preview->height() - fitted.height()) / 2),
                                fitted),
                          frame);
    }
    ASSERT_EQ(shown.size(), expected.size());
    double total = 0;
    int worst = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            total += d;
            worst = std::max(worst, d);
        }
    }
    const double mean = total / (double(shown.width()) * shown.height());
    EXPECT_LT(mean, 1.0);
    EXPECT_LE(worst, 40);
}

TEST(EditorWindowTest, AToolOpensItsKeptPanelUnderACompactTimelineAtMost180High) {
    WindowHarness h;
    EditorToolbar* toolbar = h.window->toolbar();
    ToolPanelArea* area = h.window->toolPanel();
    EXPECT_FALSE(area->isVisible());
    EXPECT_FALSE(h.window->timeline()->isCompact());

    const struct {
        EditorTool tool;
        std::function<bool(QWidget*)> isPanel;
    } tools[] = {
        {EditorTool::cut, [](QWidget* w) { return qobject_cast<CutTool*>(w) != nullptr; }},
        {EditorTool::effects,
         [](QWidget* w) { return qobject_cast<SegmentEffectsTool*>(w) != nullptr; }},
        {EditorTool::speed, [](QWidget* w) { return qobject_cast<SpeedTool*>(w) != nullptr; }},
        {EditorTool::zoom, [](QWidget* w) { return qobject_cast<ManualZoomTool*>(w) != nullptr; }},
    };
    for (const auto& t : tools) {
        toolbar->toolButton(t.tool)->click();
        settle();
        EXPECT_EQ(h.editor().selectedTool(), t.tool);
        EXPECT_TRUE(h.window->timeline()->isCompact());
        EXPECT_TRUE(area->isVisible());
        ASSERT_TRUE(t.isPanel(area->currentPanel())) << toString(t.tool).toStdString();
        EXPECT_TRUE(area->currentPanel()->isVisible());
        EXPECT_LE(area->height(), ToolPanelArea::kMaximumHeight);
        EXPECT_GT(area->height(), 40);
    }
    QWidget* zoomPanel = area->panel(EditorTool::zoom);
    toolbar->toolButton(EditorTool::timeline)->click();
    settle();
    EXPECT_FALSE(area->isVisible());
    EXPECT_FALSE(h.window->timeline()->isCompact());
    // A change from elsewhere (the palette, the inspector) does the same; the panel is kept.
    h.editor().setSelectedTool(EditorTool::zoom);
    EXPECT_TRUE(toolbar->toolButton(EditorTool::zoom)->isChecked());
    EXPECT_EQ(area->currentPanel(), zoomPanel);
}

// The selection row that a drag on the cut strip shows grows the tool area with it: the texts
// show whole, not cut off at the area's lower edge.
TEST(EditorWindowTest, TheCutSelectionRowShowsWholeInTheToolArea) {
    WindowHarness h;
    h.editor().setSelectedTool(EditorTool::cut);
    settle();
    ToolPanelArea* area = h.window->toolPanel();
    auto* cut = static_cast<CutTool*>(area->currentPanel());
    ASSERT_TRUE(cut->selectionRow()->isHidden());
    const int w = cut->strip()->width();
    QTest::mousePress(cut->strip(), Qt::LeftButton, {}, QPoint(w / 5, 30));
    QTest::mouseMove(cut->strip(), QPoint(w * 3 / 5, 30));
    QTest::mouseRelease(cut->strip(), Qt::LeftButton, {}, QPoint(w * 3 / 5, 30));
    settle();
    ASSERT_TRUE(cut->selectionRow()->isVisible());
    EXPECT_EQ(cut->selectionLabel()->text(), QStringLiteral("Selection: 0:04"));
    for (QLabel* label : cut->selectionRow()->findChildren<QLabel*>()) {
        SCOPED_TRACE(label->text().toStdString());
        const QRect shown(label->mapTo(area->viewport(), QPoint(0, 0)), label->size());
        EXPECT_TRUE(area->viewport()->rect().contains(shown));
        EXPECT_GE(label->width(), label->sizeHint().width());
        EXPECT_GE(label->height(), label->fontMetrics().height());
    }
    renderToPng(*area, QStringLiteral("editor-cut-selection"));
}

// The window keeps each tool's panel, and every showing of a kept panel starts a visit as a
// fresh panel would: the cut strip has no selection, the speed range comes from the timeline's
// selection at 1x, the new zoom's values and the effects preset start over.
TEST(EditorWindowTest, AKeptToolPanelStartsEachVisitAfresh) {
    WindowHarness h;
    EditorVM& e = h.editor();
    ToolPanelArea* area = h.window->toolPanel();
    const struct {
        EditorTool tool;
        EditorTool between;  // the tool shown in between
        std::function<void(ToolPanel*)> change;
        std::function<void(ToolPanel*)> expectFresh;
    } cases[] = {
        {EditorTool::speed, EditorTool::timeline,
         [&](ToolPanel* p) {
             auto* speed = static_cast<SpeedTool*>(p);
             speed->presetButton(false, QStringLiteral("2x"))->click();
             speed->button(QStringLiteral("Use Playhead"))->click();
             ASSERT_EQ(speed->multiplier(), 2);
             e.setSelectedRangeStart(8);  // chosen on the ruler while the panel is away
             e.setSelectedRangeEnd(3);
         },
         [&](ToolPanel* p) {
             auto* speed = static_cast<SpeedTool*>(p);
             EXPECT_EQ(speed->multiplier(), 1);
             EXPECT_EQ(speed->speedLabel()->text(), QStringLiteral("Speed: 1.00x"));
             EXPECT_TRUE(
                 speed->presetButton(false, QStringLiteral("1x"))->property("prominent").toBool());
             EXPECT_DOUBLE_EQ(speed->range().lower(), 3);
             EXPECT_DOUBLE_EQ(speed->range().upper(), 8);
             EXPECT_FALSE(speed->button(QStringLiteral("Apply"))->isEnabled());
         }},
        {EditorTool::cut, EditorTool::speed,
         [&](ToolPanel* p) {
             auto* cut = static_cast<CutTool*>(p);
             const int w = cut->strip()->width();
             QTest::mousePress(cut->strip(), Qt::LeftButton, {}, QPoint(w / 4, 30));
             QTest::mouseMove(cut->strip(), QPoint(w / 2, 30));
             QTest::mouseRelease(cut->strip(), Qt::LeftButton, {}, QPoint(w / 2, 30));
             ASSERT_TRUE(cut->cutButton()->isEnabled());
         },
         [&](ToolPanel* p) {
             auto* cut = static_cast<CutTool*>(p);
             EXPECT_EQ(cut->selection().start(), 0);
             EXPECT_EQ(cut->selection().end(), 0);
             EXPECT_FALSE(cut->selection().isSelecting());
             EXPECT_FALSE(cut->cutButton()->isEnabled());
             EXPECT_FALSE(cut->resetButton()->isEnabled());
             EXPECT_TRUE(cut->selectionRow()->isHidden());
             EXPECT_TRUE(e.selectedRangeStart().has_value());  // leaving keeps the editor's range
         }},
        {EditorTool::zoom, EditorTool::timeline,
         [&](ToolPanel* p) {
             auto* zoom = static_cast<ManualZoomTool*>(p);
             tool_fixtures::dragTo(zoom->row(QStringLiteral("new"), QStringLiteral("Center X")), 0,
                                   1, 0.8);
             tool_fixtures::dragTo(zoom->row(QStringLiteral("new"), QStringLiteral("Duration")),
                                   0.5, 5, 3);
             ASSERT_NE(zoom->newZoom(), ZoomFractions{});
             ASSERT_EQ(zoom->newZoomLength(), 3);
         },
         [&](ToolPanel* p) {
             auto* zoom = static_cast<ManualZoomTool*>(p);
             EXPECT_EQ(zoom->newZoom(), ZoomFractions{});
             EXPECT_EQ(zoom->newZoomLength(), 1.5);
             EXPECT_EQ(zoom->row(QStringLiteral("new"), QStringLiteral("Center X"))->valueText(),
                       QStringLiteral("0.50"));
         }},
        {EditorTool::effects, EditorTool::zoom,
         [&](ToolPanel* p) {
             auto* effects = static_cast<SegmentEffectsTool*>(p);
             effects->presetPicker()->setCurrentIndex(2);
             emit effects->presetPicker()->activated(2);
             ASSERT_NE(effects->selectedPreset(), EffectSegmentPreset::quiet);
         },
         [&](ToolPanel* p) {
             auto* effects = static_cast<SegmentEffectsTool*>(p);
             EXPECT_EQ(effects->selectedPreset(), EffectSegmentPreset::quiet);
             EXPECT_EQ(effects->presetPicker()->currentText(), QStringLiteral("Quiet Section"));
             EXPECT_EQ(effects->descriptionLabel()->text(),
                       QStringLiteral("No music, no click sounds, no key sounds."));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.tool).toStdString());
        e.setSelectedTool(c.tool);
        settle();
        ToolPanel* panel = area->currentPanel();
        ASSERT_NE(panel, nullptr);
        c.change(panel);
        e.setSelectedTool(c.between);
        settle();
        e.setSelectedTool(c.tool);
        settle();
        ASSERT_EQ(area->currentPanel(), panel);  // kept
        c.expectFresh(panel);
    }
}

TEST(EditorWindowTest, ShuttingDownWhilePlayingPausesCancelsSavesUnstampedAndRemovesTheFilter) {
    auto held = std::make_shared<HeldLoad>();
    WindowHarness h(WindowHarness::Options::loadingInBackground(held));
    ASSERT_TRUE(h.editor().isLoadingProjectMedia());
    ASSERT_TRUE(h.window->keyFilter().isInstalled());
    // A change stamps the document once; the save on shutdown keeps that stamp.
    h.editor().changeProject([](RecordingProject& d) { d.title = QStringLiteral("Renamed"); });
    // The document keeps whole seconds; the stamp's second is let pass so that a fresh stamp
    // made by the save would show.
    const qint64 stamp = h.editor().project().modifiedAt.toSecsSinceEpoch();
    ASSERT_TRUE(waitUntil([&] { return QDateTime::currentSecsSinceEpoch() > stamp; },
                          std::chrono::seconds(2)));
    ASSERT_FALSE(QFileInfo::exists(h.documentPath()));
    h.editor().startPlayback();
    ASSERT_TRUE(h.editor().isPlaying());

    EXPECT_EQ(h.window->shutdown(), std::nullopt);
    EXPECT_FALSE(h.editor().isPlaying());
    EXPECT_FALSE(h.editor().isLoadingProjectMedia());
    EXPECT_FALSE(h.window->keyFilter().isInstalled());
    const RecordingProject saved = RecordingProject::readFile(h.documentPath());
    EXPECT_EQ(saved.title, "Renamed");
    EXPECT_EQ(saved.modifiedAt.toSecsSinceEpoch(), stamp);
    // The load's late result is dropped: nothing changes after the close.
    held->release();
    spin(200);
    EXPECT_FALSE(h.editor().isLoadingProjectMedia());
    EXPECT_EQ(h.window->shutdown(), std::nullopt);  // once only
    EXPECT_EQ(RecordingProject::readFile(h.documentPath()).modifiedAt.toSecsSinceEpoch(), stamp);
}

TEST(EditorWindowTest, AFailedSaveOnShutdownIsReturnedAndTheOldDocumentStays) {
    WindowHarness h(WindowHarness::Options::unwritableDocument());
    h.window->show();
    const auto failure = h.window->shutdown();
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->startsWith("Save failed: ")) << failure->toStdString();
    EXPECT_GT(failure->size(), QStringLiteral("Save failed: ").size());
    EXPECT_FALSE(h.window->keyFilter().isInstalled());
}

// Every way to the export sheet hands the current project over and saves it first.
enum class ExportRoute { toolbar, menu, palette, shortcut, inspector };

class ExportHandOverTest : public ::testing::TestWithParam<ExportRoute> {};

TEST_P(ExportHandOverTest, TheSheetOpensWithTheCurrentProjectSaved) {
    WindowHarness h;
    h.editor().addTitleCard(TitleCardKind::section, 2.0);
    const qsizetype cards = h.editor().titleCards().size();
    ASSERT_GT(cards, 0);
    switch (GetParam()) {
        case ExportRoute::toolbar:
            h.window->toolbar()->exportButton()->click();
            break;
        case ExportRoute::menu:
            h.window->toolbar()->actionsMenu()->action("Export")->trigger();
            break;
        case ExportRoute::palette: {
            h.window->showCommandPalette();
            ASSERT_NE(h.window->commandPalette(), nullptr);
            CommandRowButton* row = nullptr;
            for (CommandRowButton* r : h.window->commandPalette()->shownRows()) {
                if (r->title() == "Export") {
                    row = r;
                }
            }
            ASSERT_NE(row, nullptr);
            row->click();
            break;
        }
        case ExportRoute::shortcut:
            h.bus.post(QStringLiteral("Shortcut.Export"));
            break;
        case ExportRoute::inspector:
            emit h.window->inspector()->exportRequested();
            break;
    }
    ASSERT_TRUE(
        waitFor([&] { return h.window->exportSheet() && h.window->exportSheet()->isVisible(); }));
    ASSERT_TRUE(h.window->exportVM().project().has_value());
    ASSERT_TRUE(h.window->exportVM().project()->titleCardSegments.has_value());
    EXPECT_EQ(h.window->exportVM().project()->titleCardSegments->size(), cards);
    const RecordingProject saved = RecordingProject::readFile(h.documentPath());
    ASSERT_TRUE(saved.titleCardSegments.has_value());
    EXPECT_EQ(saved.titleCardSegments->size(), cards);
    EXPECT_EQ(h.status(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(EveryRoute, ExportHandOverTest,
                         ::testing::Values(ExportRoute::toolbar, ExportRoute::menu,
                                           ExportRoute::palette, ExportRoute::shortcut,
                                           ExportRoute::inspector));

// A movie export goes on when its sheet is closed and tells the window's status line how it
// ended. Closing the window stops a running export, which leaves nothing in the export folder.
// Their exports take longer than the rest of the window's cases: a suite of its own, run in a
// process of its own.
namespace {
// Lets an export's first frames through and holds the rest until it is opened, so that an
// export is still running, however fast the machine, when a test closes its sheet or window.
class ExportFrameGate {
  public:
    void open() {
        {
            const std::scoped_lock lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    // Holds the frames after the next few again.
    void close() {
        const std::scoped_lock lock(mutex_);
        open_ = false;
        passed_ = 0;
    }
    void pass() {
        std::unique_lock lock(mutex_);
        if (++passed_ <= kFreeFrames) {
            return;
        }
        // A bound, so that a test that fails before it opens the gate still ends.
        opened_.wait_for(lock, std::chrono::minutes(2), [this] { return open_; });
    }

  private:
    static constexpr int kFreeFrames = 12;  // the progress is told every sixth frame at 60 fps
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;  // guarded by mutex_
    int passed_ = 0;     // guarded by mutex_
};

// The real compositor behind the gate.
class GatedCompositor final : public ExportFrameCompositor {
  public:
    explicit GatedCompositor(std::shared_ptr<ExportFrameGate> gate) : gate_(std::move(gate)) {}
    void compose(const ExportFrameAssembler::Frame& frame, QImage& target) override {
        gate_->pass();
        inner_.compose(frame, target);
    }

  private:
    std::shared_ptr<ExportFrameGate> gate_;
    RendererFrameCompositor inner_;
};

// A window over a 2-second recording whose export sheet proposes a 640 × 360, 60 fps movie;
// its exports' frames pass the gate, which starts closed.
struct ExportingWindow {
    explicit ExportingWindow(ExportKeeper* keeper) : h(options(keeper)) {
        h.window->exportVM().setSelectedProfile(movieProfile());
    }
    static ExportProfile movieProfile() {
        ExportProfile profile = ExportProfile::custom4K();
        profile.width = 640;
        profile.height = 360;
        profile.fps = 60;
        return profile;
    }
    WindowHarness::Options options(ExportKeeper* keeper) {
        makeRecording(movie, 2, QStringLiteral("320x180"));
        WindowHarness::Options o;
        o.configure = [this](RecordingProject& p) {
            p.videoFileURL = QUrl::fromLocalFile(movie);
            p.duration = MediaTime::fromSeconds(2);
            p.sourceRect = Rect(0, 0, 320, 180);
        };
        o.exportKeeper = keeper;
        o.makeExportController = [gate = gate] {
            ExportServices services;
            services.makeCompositor = [gate] { return std::make_unique<GatedCompositor>(gate); };
            return std::make_unique<ExportVM>(std::move(services));
        };
        return o;
    }
    // Starts an export from the sheet and closes the sheet with Escape once it runs; returns
    // the movie's path.
    QString startThenEscape() {
        ExportVM& vm = h.window->exportVM();
        h.window->openExportSheet();
        ExportSheet* sheet = h.window->exportSheet();
        EXPECT_TRUE(sheet && sheet->canStartExport());
        sheet->exportButton()->click();
        const QString path = vm.outputURL()->toLocalFile();
        EXPECT_TRUE(waitFor([&] { return vm.progress() > 0; }, 120000));
        QTest::keyClick(sheet, Qt::Key_Escape);
        EXPECT_TRUE(waitFor([&] { return h.window->exportSheet() == nullptr; }));
        EXPECT_TRUE(vm.isExporting());
        return path;
    }

    std::shared_ptr<ExportFrameGate> gate = std::make_shared<ExportFrameGate>();
    QTemporaryDir media;
    QString movie = media.filePath(QStringLiteral("raw_video.mov"));
    WindowHarness h;
};
}  // namespace

// A movie export goes on when its sheet closes: the status line shows its progress, then its
// outcome; a later export run with the sheet open replaces that outcome with its own. An export
// still running when the window shuts down goes on with the keeper, which reports its progress
// and outcome; the movie is whole.
TEST(EditorWindowExportTest, AnExportOutlivesItsSheetAndItsWindow) {
    ExportKeeper keeper;
    ExportingWindow w(&keeper);
    WindowHarness& h = w.h;
    const QString whole = w.startThenEscape();
    EXPECT_TRUE(waitFor([&] { return h.status().value_or("").startsWith("Exporting… "); }))
        << h.status().value_or("(none)").toStdString();
    EXPECT_TRUE(keeper.isExporting());  // the open window's export counts too
    w.gate->open();
    const QString completed = QStringLiteral("Export completed: ") + QFileInfo(whole).fileName();
    ASSERT_TRUE(waitFor([&] { return h.status() == completed; }, 240000))
        << h.status().value_or("(none)").toStdString();
    EXPECT_NEAR(number(ffprobe(whole).value(QStringLiteral("format")).toObject(), "duration"), 2.0,
                0.2);
    EXPECT_FALSE(keeper.isExporting());

    // A GIF exported with the sheet open: its outcome replaces the movie's.
    h.window->openExportSheet();
    ExportSheet* sheet = h.window->exportSheet();
    ASSERT_TRUE(sheet);
    const int gifIndex = sheet->formatPicker()->findText(QStringLiteral("GIF"));
    sheet->formatPicker()->setCurrentIndex(gifIndex);
    emit sheet->formatPicker()->activated(gifIndex);  // as a choice in the list does
    sheet->exportButton()->click();
    const QString gif = h.window->exportVM().outputURL()->toLocalFile();
    ASSERT_TRUE(waitFor([&] { return !sheet->isBusy(); }, 240000));
    EXPECT_TRUE(gif.endsWith(QLatin1String(".gif"))) << gif.toStdString();
    EXPECT_EQ(h.status(), QStringLiteral("Export completed: ") + QFileInfo(gif).fileName());
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return h.window->exportSheet() == nullptr; }));

    // The window shuts down while a movie export runs: the keeper takes it over.
    sheet = nullptr;
    h.window->exportVM().setSelectedProfile(ExportingWindow::movieProfile());
    QStringList reported;
    QObject::connect(&keeper, &ExportKeeper::statusChanged,
                     [&](const QString& text) { reported << text; });
    w.gate->close();
    const QString kept = w.startThenEscape();
    h.window->shutdown();
    EXPECT_EQ(keeper.keptCount(), 1);
    EXPECT_TRUE(keeper.isExporting());
    h.window.reset();
    w.gate->open();
    ASSERT_TRUE(waitFor([&] { return keeper.keptCount() == 0; }, 240000));
    EXPECT_FALSE(keeper.isExporting());
    ASSERT_FALSE(reported.isEmpty());
    EXPECT_TRUE(reported.first().startsWith("Exporting… ")) << reported.first().toStdString();
    EXPECT_EQ(reported.last(), QStringLiteral("Export completed: ") + QFileInfo(kept).fileName());
    const QJsonObject probe = ffprobe(kept);
    EXPECT_NEAR(number(probe.value(QStringLiteral("format")).toObject(), "duration"), 2.0, 0.2);
    EXPECT_EQ(streamOfType(probe, QStringLiteral("video")).value("nb_frames").toString(), "120");
}

// Without a keeper an export running at shutdown stops with the window and leaves no file.
TEST(EditorWindowExportTest, WithoutAKeeperAnExportStopsWithItsWindow) {
    ExportingWindow w(nullptr);
    const QString stopped = w.startThenEscape();
    ExportVM& vm = w.h.window->exportVM();
    w.h.window->shutdown();
    w.gate->open();  // the held frame returns to a cancelled export
    ASSERT_TRUE(waitFor([&] { return !vm.isExporting(); }, 60000));
    EXPECT_FALSE(QFileInfo::exists(stopped));
    EXPECT_EQ(QDir(QFileInfo(stopped).absolutePath())
                  .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{});
    w.h.window.reset();
}

TEST(EditorWindowTest, AFailedSaveBeforeTheExportSheetIsReportedAndTheSheetStillOpens) {
    WindowHarness h(WindowHarness::Options::unwritableDocument());
    // "Save Project" does not report a failed write as saved either.
    h.window->toolbar()->actionsMenu()->action("Save Project")->trigger();
    ASSERT_TRUE(h.status().has_value());
    EXPECT_TRUE(h.status()->startsWith("Save failed: ")) << h.status()->toStdString();
    h.window->operations().setStatusMessage(QStringLiteral("Before."));

    h.window->openExportSheet();
    ASSERT_TRUE(h.status().has_value());
    EXPECT_TRUE(h.status()->startsWith("Save failed: ")) << h.status()->toStdString();
    EXPECT_EQ(h.window->toolbar()->statusText(), *h.status());
    EXPECT_NE(h.window->exportSheet(), nullptr);
    EXPECT_TRUE(h.window->exportVM().project().has_value());
}
