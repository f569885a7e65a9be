/*
 * Builds the timeline panel and keeps it in step with the editor and the settings store. Most
 * editor signals lead to refresh(), which picks the visible rows, fills the audio rows and ends in
 * refreshSettings(); that sets the heights and calls layoutContent() to place the rows. Zoom and
 * height travel in a loop: a control or the divider writes the setting, and the store's change
 * signal brings the new value back into the widgets. Range and playhead changes take a shorter way
 * without a layout. The editor is held weakly, so code that runs later checks it first.
 */
#include "ui/timeline/TimelineView.h"

#include "editor/EditorVM.h"
#include "ui/common/BandedPaint.h"
#include "ui/common/BusyBar.h"
#include "ui/common/SettingsStore.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/timeline/AudioTimelineTrackView.h"
#include "ui/timeline/EditRegionsTrackView.h"
#include "ui/timeline/ItemTrackView.h"
#include "ui/timeline/PaintOverlay.h"
#include "ui/timeline/RangeSelection.h"
#include "ui/timeline/ShortcutTimelineTrackView.h"
#include "ui/timeline/TimelineColors.h"
#include "ui/timeline/TimelinePanelRules.h"
#include "ui/timeline/TimelineResizeDivider.h"
#include "ui/timeline/TimelineRuler.h"
#include "ui/timeline/ZoomTrackView.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {

using Rules = TimelinePanelRules;

// The slider works in hundredths of the scale.
constexpr int kSliderSteps = 100;

// The controls bar: the control background with a divider line over its top edge.
class ControlsBar : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Style::color(NamedColor::controlBackground));
        // Painted after the background, which would otherwise cover the line.
        painter.fillRect(QRect(0, 0, width(), 1), Style::color(NamedColor::separator));
    }
};

}  // namespace

// The order matters: the band is made after the rows so that it starts above them, and rows and
// controls must exist before setModes() and refresh() at the end, which use them without null
// checks.
TimelineView::TimelineView(EditorVM& editor, SettingsStore& settings, bool compact, QWidget* parent)
    : QWidget(parent), editor_(&editor), settings_(settings), compact_(compact) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    divider_ = new TimelineResizeDivider(this);
    column->addWidget(divider_);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The scroll area must not resize the content, because layoutContent() gives it a width that
    // depends on the zoom.
    scroll_->setWidgetResizable(false);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette palette = scroll_->palette();
    palette.setColor(QPalette::Window, Style::color(NamedColor::controlBackground));
    scroll_->setPalette(palette);
    scroll_->viewport()->setAutoFillBackground(true);
    scroll_->viewport()->setPalette(palette);
    // A resize of the viewport, also one caused by a scroll bar coming or going, changes the width
    // the rows are laid out from; eventFilter() catches it.
    scroll_->viewport()->installEventFilter(this);
    content_ = new QWidget;
    content_->setPalette(palette);
    content_->setAutoFillBackground(true);
    scroll_->setWidget(content_);
    column->addWidget(scroll_);

    ruler_ = new TimelineRuler(editor, content_);
    cards_ = new ItemTrackView(ItemTrackKind::titleCards, editor, content_);
    zooms_ = new ZoomTrackView(editor, content_);
    regions_ = new EditRegionsTrackView(editor, content_);
    segments_ = new ItemTrackView(ItemTrackKind::effectSegments, editor, content_);
    overlays_ = new ItemTrackView(ItemTrackKind::overlays, editor, content_);
    keys_ = new ShortcutTimelineTrackView(editor, content_);
    layouts_ = new ItemTrackView(ItemTrackKind::cameraLayouts, editor, content_);
    mainAudio_ = new AudioTimelineTrackView(content_);
    micAudio_ = new AudioTimelineTrackView(content_);
    musicAudio_ = new AudioTimelineTrackView(content_);
    // layoutContent() stacks the rows in this order. A row left out of the list gets no place and
    // no share of the height.
    rows_ = {ruler_, cards_,   zooms_,     regions_,  segments_,  overlays_,
             keys_,  layouts_, mainAudio_, micAudio_, musicAudio_};
    band_ = new PaintOverlay(
        [this](QPainter& painter) {
            // The overlay may be painted after the editor is gone, hence the check.
            EditorVM* e = editor_.data();
            if (e == nullptr) {
                return;
            }
            const double h = timelineHeight();
            const auto rect = RangeSelection::band(e->selectedRangeStart(), e->selectedRangeEnd(),
                                                   RangeSelection::safeDuration(e->duration()),
                                                   content_->width(), h);
            if (!rect) {
                return;
            }
            // In bands: the band is as high as every row together.
            BandedPaint::paint(painter, rect->toAlignedRect(), [&] {
                painter.fillRect(*rect, TimelineColors::color(TimelineColor::red, 0.12));
                painter.setPen(QPen(TimelineColors::color(TimelineColor::red, 0.45), 1));
                // A pen one unit wide is centred on its path, so the outline is moved in by half a
                // unit: for a band from 10 to 50 it runs from 10.5 to 49.5 and stays inside the
                // band.
                painter.drawRect(rect->adjusted(0.5, 0.5, -0.5, -0.5));
            });
        },
        content_);

    buildControls();
    column->addWidget(controls_);

    tracker_ = new TimelineModifierTracker(this);
    connect(tracker_, &TimelineModifierTracker::modesChanged, this, &TimelineView::setModes);
    connect(divider_, &TimelineResizeDivider::dragChanged, this, [this](double dy) {
        // The first move of a drag fixes the height it started from, and every dy is applied to
        // that height. From 300, moves reported as 10 and then 15 are both worked out from 300;
        // starting from the stored height would count the first 10 twice.
        if (!resizeStartHeight_) {
            resizeStartHeight_ = Rules::effectiveHeight(storedHeight());
        }
        settings_.setValue(Rules::kHeightKey, Rules::draggedHeight(*resizeStartHeight_, dy));
    });
    // Forgets the start height, so that the next drag begins from the height stored by then.
    connect(divider_, &TimelineResizeDivider::dragEnded, this,
            [this] { resizeStartHeight_.reset(); });
    connect(&settings_, &SettingsStore::changed, this, [this](const QString& key) {
        if (key == Rules::kZoomScaleKey || key == Rules::kHeightKey) {
            // The new width is laid out first, as the playhead's x depends on it. A change of
            // height does not move the horizontal scroll position.
            refreshSettings();
            if (key == Rules::kZoomScaleKey) {
                centerOnPlayhead();
            }
        }
    });
    // These signals share the full refresh, which reads the state anew from the editor, so it does
    // not matter which of them fired or in what order.
    for (auto changed :
         {&EditorVM::projectChanged, &EditorVM::editActionsChanged, &EditorVM::selectedToolChanged,
          &EditorVM::renderRevisionChanged, &EditorVM::backgroundMusicDurationChanged,
          &EditorVM::isApplyingTimelineChangesChanged, &EditorVM::isLoadingProjectMediaChanged,
          &EditorVM::captionSegmentsChanged}) {
        connect(&editor, changed, this, &TimelineView::refresh);
    }
    for (auto changed :
         {&EditorVM::selectedRangeStartChanged, &EditorVM::selectedRangeEndChanged}) {
        // The range changes neither the rows nor their heights, so repainting the band is enough.
        // The empty qOverload picks the update() without arguments.
        connect(&editor, changed, band_, qOverload<>(&QWidget::update));
    }
    // Passes on just the time, so a moving playhead needs no new row content and no layout.
    connect(&editor, &EditorVM::playheadTimeChanged, this, [this] {
        if (editor_) {
            for (AudioTimelineTrackView* row : audioRows()) {
                row->setCurrentTime(editor_->playheadTime());
            }
        }
    });
    // Starts without modifier modes, which also gives the label its hint text; showEvent() takes
    // over the tracker's modes.
    setModes({});
    refresh();
}

void TimelineView::buildControls() {
    controls_ = new ControlsBar(this);
    controls_->setFixedHeight(static_cast<int>(Rules::kControlsHeight));
    auto* bar = new QHBoxLayout(controls_);
    bar->setContentsMargins(8, 0, 8, 0);
    bar->setSpacing(8);
    auto button = [this](const QString& symbol, const QString& help) {
        auto* b = new QToolButton(controls_);
        b->setIcon(Symbols::icon(symbol));
        b->setAutoRaise(true);
        b->setFixedWidth(18 + 6);
        b->setToolTip(help);
        return b;
    };
    zoomOut_ = button(QStringLiteral("minus.magnifyingglass"), QStringLiteral("Zoom timeline out"));
    connect(zoomOut_, &QToolButton::clicked, this,
            [this] { storeZoom(Rules::zoomedOut(storedZoom())); });
    slider_ = new QSlider(Qt::Horizontal, controls_);
    slider_->setRange(int(Rules::kMinZoomScale * kSliderSteps),
                      int(Rules::kMaxZoomScale * kSliderSteps));
    slider_->setFixedWidth(150);
    slider_->setToolTip(QStringLiteral("Timeline zoom"));
    // Connected after setRange(), which can move the value, so that building the bar writes no
    // zoom to the store. Position 150 is handed on as 1.5.
    connect(slider_, &QSlider::valueChanged, this,
            [this](int value) { storeZoom(Rules::sliderZoomScale(double(value) / kSliderSteps)); });
    zoomIn_ = button(QStringLiteral("plus.magnifyingglass"), QStringLiteral("Zoom timeline in"));
    connect(zoomIn_, &QToolButton::clicked, this,
            [this] { storeZoom(Rules::zoomedIn(storedZoom())); });
    scaleLabel_ = new QLabel(controls_);
    Style::apply(scaleLabel_, TextStyle::caption, NamedColor::secondary);
    // The fixed width keeps the busy bar beside it in place when the text changes length.
    scaleLabel_->setFixedWidth(38);
    scaleLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    busy_ = new BusyBar(controls_);
    busy_->setFixedSize(90, 8);
    modeLabel_ = new QLabel(controls_);
    for (QWidget* w : QList<QWidget*>{zoomOut_, slider_, zoomIn_, scaleLabel_, busy_}) {
        bar->addWidget(w);
    }
    bar->addStretch(1);
    bar->addWidget(modeLabel_);
}

// The value as stored, with no limits applied; layoutContent() and the slider pass it through
// Rules::effectiveZoomScale() first.
double TimelineView::storedZoom() const {
    return settings_.number(Rules::kZoomScaleKey, Rules::kDefaultZoomScale);
}

double TimelineView::storedHeight() const {
    return settings_.number(Rules::kHeightKey, Rules::kDefaultHeight);
}

// Touches no widget itself: the constructor's handler for SettingsStore::changed lays the rows out
// again and centres the playhead.
void TimelineView::storeZoom(double scale) {
    settings_.setValue(Rules::kZoomScaleKey, scale);
}

TimelineView::~TimelineView() {
    delete tracker_;
}

// The full refresh is needed because the row heights, the panel height and the visibility of
// divider and controls depend on this flag. Once the editor is gone, the panel keeps its look.
void TimelineView::setCompact(bool compact) {
    if (compact != compact_) {
        compact_ = compact;
        refresh();
    }
}

// Worked out from the project's rows and not from the widgets, so it does not depend on a layout
// having run. It is 0 once the editor is gone.
double TimelineView::timelineHeight() const {
    return editor_ ? Rules::contentHeight(Rules::Rows::of(*editor_), compact_) : 0;
}

double TimelineView::scrollHeight() const {
    return Rules::scrollHeight(timelineHeight(), compact_, storedHeight());
}

double TimelineView::viewportHeight() const {
    return Rules::viewportHeight(scrollHeight(), compact_);
}

int TimelineView::contentWidth() const {
    return content_->width();
}

QList<AudioTimelineTrackView*> TimelineView::audioRows() const {
    return {mainAudio_, micAudio_, musicAudio_};
}

QString TimelineView::modeText() const {
    return modeLabel_->text();
}

// The item rows get both flags as they are, but the label shows one mode: when both are set,
// Extend wins. The keys_ row gets the delete flag alone.
void TimelineView::setModes(TimelineModifierModes modes) {
    modes_ = modes;
    for (ItemTrackView* row : {cards_, segments_, overlays_, layouts_}) {
        row->setShowsDeleteControls(modes.deleteMode);
        row->setExtendsWithShift(modes.extendMode);
    }
    // The list's type is spelled out because the two pointers differ in type and have to be
    // converted to their common base.
    for (TimelineTrackRow* row : std::initializer_list<TimelineTrackRow*>{zooms_, regions_}) {
        row->setShowsDeleteControls(modes.deleteMode);
        row->setExtendsWithShift(modes.extendMode);
    }
    keys_->setShowsDeleteControls(modes.deleteMode);
    const QColor accent = Style::color(NamedColor::accent);
    const QColor red = Style::color(NamedColor::red);
    auto modeText = [](const QString& symbol, const QColor& color, const QString& text) {
        return QStringLiteral("<span style=\"color:%1\">%2&nbsp;%3</span>")
            .arg(color.name(), symbol, text);
    };
    if (modes.extendMode) {
        modeLabel_->setTextFormat(Qt::RichText);
        modeLabel_->setText(modeText(QStringLiteral("↔"), accent, QStringLiteral("Extend")));
        modeLabel_->setFont(Style::font(TextStyle::caption2Semibold));
    } else if (modes.deleteMode) {
        modeLabel_->setTextFormat(Qt::RichText);
        modeLabel_->setText(modeText(QStringLiteral("⊗"), red, QStringLiteral("Delete")));
        modeLabel_->setFont(Style::font(TextStyle::caption2Semibold));
    } else {
        // The format is set back too, as the label may still be in rich text from an earlier mode.
        modeLabel_->setTextFormat(Qt::PlainText);
        modeLabel_->setText(TimelineModifierModes::hintText());
        Style::apply(modeLabel_, TextStyle::caption, NamedColor::secondary);
    }
}

// Keeps nothing between calls, so it can run on any of the connected signals. Visibility is set
// first, because the layout at the end counts the visible rows.
void TimelineView::refresh() {
    EditorVM* e = editor_.data();
    if (e == nullptr) {
        return;
    }
    const Rules::Rows shown = Rules::Rows::of(*e);
    // The ruler, zooms_, regions_ and the main audio row are not switched here and stay shown
    // whatever the project holds.
    cards_->setVisible(shown.titleCards);
    segments_->setVisible(shown.effectSegments);
    overlays_->setVisible(shown.overlays);
    keys_->setVisible(shown.keyPresses);
    layouts_->setVisible(shown.cameraLayouts);
    micAudio_->setVisible(shown.microphone);
    musicAudio_->setVisible(shown.music);

    const RecordingProject& p = e->project();
    AudioTimelineTrackView::Content main;
    main.title = Rules::mainAudioTitle(p);
    main.systemImage = QStringLiteral("waveform");
    // Without a separate system audio file, the row uses the video file as its sound source.
    main.audioURL = p.systemAudioFileURL ? *p.systemAudioFileURL : p.videoFileURL;
    main.currentTime = e->playheadTime();
    main.duration = e->duration();
    main.editActions = p.editActions;
    main.trailingText = Rules::mainAudioTrailingText(p);
    mainAudio_->setContent(main);
    if (shown.microphone) {
        // Starts as a copy of the main content, so that time, duration and edits agree between the
        // rows, and replaces what differs. While the row is hidden it keeps its old content; the
        // refresh that shows it brings it up to date.
        AudioTimelineTrackView::Content mic = main;
        mic.title = QStringLiteral("Mic");
        mic.systemImage = QStringLiteral("mic");
        mic.audioURL = p.micAudioFileURL;
        mic.trailingText = Rules::editSummary(p.editActions);
        micAudio_->setContent(mic);
    }
    if (shown.music) {
        AudioTimelineTrackView::Content music = main;
        music.title = QStringLiteral("Music");
        music.systemImage = QStringLiteral("music.note");
        music.audioURL = p.style.backgroundMusicURL;
        music.loops = p.style.backgroundMusicLoop;
        music.trailingText = Rules::musicTrailingText(p, e->backgroundMusicDuration());
        musicAudio_->setContent(music);
    }
    const bool busy = e->isApplyingTimelineChanges() || e->isLoadingProjectMedia();
    busy_->setVisible(busy);
    // Both states can hold at once; the text for loading media then wins.
    busy_->setToolTip(e->isLoadingProjectMedia() ? QStringLiteral("Preparing editor media")
                                                 : QStringLiteral("Applying timeline changes"));
    refreshSettings();
}

// Runs on a settings change as well as at the end of refresh(). The heights are set before the
// layout, which reads the viewport's width; if that width changes later, eventFilter() lays the
// rows out again.
void TimelineView::refreshSettings() {
    divider_->setVisible(!compact_);
    controls_->setVisible(!compact_);
    const double zoom = storedZoom();
    {
        // Without the blocker, setValue() would emit valueChanged and write the rounded position
        // back to the store: a scale of 1.234 sits at position 123 and would return as 1.23.
        const QSignalBlocker block(slider_);
        slider_->setValue(int(std::lround(Rules::effectiveZoomScale(zoom) * kSliderSteps)));
    }
    scaleLabel_->setText(Rules::zoomLabel(zoom));
    scroll_->setFixedHeight(int(std::lround(scrollHeight())));
    setFixedHeight(int(std::lround(viewportHeight())));
    layoutContent();
}

void TimelineView::layoutContent() {
    const int visible = scroll_->viewport()->width();
    const double zoom = Rules::effectiveZoomScale(storedZoom());
    // The content is at least as wide as the viewport, so no bare strip is left beside it. A
    // visible width of 800 at zoom 1.5 gives 1200.
    const int width = std::max(visible, int(std::lround(visible * zoom)));
    const int height = int(std::lround(timelineHeight()));
    content_->setFixedSize(width, height);
    int natural = 0;
    for (QWidget* row : rows_) {
        // Asks whether the row would show if the content did. Plain isVisible() is false for every
        // row while the panel itself is hidden, as during construction, and the sum would be 0.
        natural += row->isVisibleTo(content_) ? row->height() : 0;
    }
    // Spare height is split above and below the rows: with a height of 300 and rows of 260 in
    // total, the first starts at 20. Rows that need more than the height start at 0.
    int y = std::max(0, (height - natural) / 2);
    for (QWidget* row : rows_) {
        if (row->isVisibleTo(content_)) {
            row->setGeometry(0, y, width, row->height());
            y += row->height();
        }
    }
    // The band's rectangle is worked out in content coordinates, so the overlay has to cover the
    // content exactly.
    band_->setGeometry(0, 0, width, height);
    band_->raise();
    band_->update();
}

void TimelineView::centerOnPlayhead() {
    if (compact_) {
        return;
    }
    // Put off to a later turn of the event loop, so that the scroll bar's range can catch up with
    // the new width. With the view as context, the call is dropped if the view goes first.
    QTimer::singleShot(0, this, [this] {
        if (!editor_) {
            return;
        }
        layoutContent();
        const double safe = RangeSelection::safeDuration(editor_->duration());
        // A playhead beyond the end is treated as standing at the end.
        const double x = content_->width() * std::clamp(editor_->playheadTime() / safe, 0.0, 1.0);
        QScrollBar* bar = scroll_->horizontalScrollBar();
        // With content 1200 wide, a viewport of 800 and the playhead halfway, x is 600 and the
        // target 200. Near either end the bar's limits win and the playhead ends up off centre.
        const int target = std::clamp(int(std::lround(x - scroll_->viewport()->width() / 2.0)),
                                      bar->minimum(), bar->maximum());
        // With no start value set, the animation runs from the bar's present position.
        auto* animation = new QPropertyAnimation(bar, "value", this);
        animation->setDuration(160);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setEndValue(target);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

// The resize is not consumed: it goes on to the base class, so the scroll area still handles it.
bool TimelineView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        layoutContent();
    }
    return QWidget::eventFilter(watched, event);
}

void TimelineView::showEvent(QShowEvent* event) {
    // hideEvent() cleared the modes, so the tracker's present ones are handed to the rows again.
    setModes(tracker_->modes());
    tracker_->requerySoon();
    QWidget::showEvent(event);
}

void TimelineView::hideEvent(QHideEvent* event) {
    // Keeps the rows from coming back with delete controls for a key released in the meantime.
    setModes({});
    QWidget::hideEvent(event);
}

}  // namespace quillorbit
