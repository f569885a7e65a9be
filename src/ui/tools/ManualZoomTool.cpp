/*
 * Builds a panel of slider rows over two sets of values: those of the zoom selected in the editor,
 * and those of a zoom still to be added, which stay in the panel until its button is clicked. Each
 * row has a getter and a setter. Setters for the selected zoom only call the editor; its change
 * signals then run refresh, which reloads the rows through their getters, so the editor remains
 * the one source of what is shown.
 */
#include "ui/tools/ManualZoomTool.h"

#include "editor/EditorVM.h"
#include "model/TimecodeFormatter.h"
#include "ui/common/Style.h"
#include "ui/tools/DeferredDoubleSliderRow.h"
#include "ui/tools/ToolCommit.h"
#include "ui/tools/ToolWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {
// Rows are stored and looked up under these section keys, which keeps the focus rows of both
// sections apart although their titles are the same.
const QString kSelectedZoom = QStringLiteral("selected");
const QString kNew = QStringLiteral("new");
}  // namespace

ManualZoomTool::ManualZoomTool(EditorVM& editor, QWidget* parent)
    : ToolPanel(parent), editor_(editor) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->addWidget(ToolWidgets::headline(QStringLiteral("Zoom"), this));
    header->addStretch(1);
    autoDetect_ = ToolWidgets::button(QStringLiteral("Auto Detect"), false, this,
                                      QStringLiteral("cursorarrow.click.2"));
    autoDetect_->setToolTip(
        QStringLiteral("Regenerate click-driven zooms from recorded cursor clicks"));
    add_ = ToolWidgets::button(QStringLiteral("Add At Playhead"), true, this);
    header->addWidget(autoDetect_);
    header->addWidget(add_);
    layout->addLayout(header);

    // The selected zoom.
    selectedSection_ = new QWidget(this);
    auto* selected = ToolWidgets::column(selectedSection_, 8);
    auto* titleRow = new QHBoxLayout;
    selectedTitle_ = ToolWidgets::sectionTitle(QStringLiteral("plus.magnifyingglass"), QString(),
                                               titleRow, selectedSection_);
    titleRow->addStretch(1);
    auto* remove =
        ToolWidgets::trashButton(QStringLiteral("Delete selected zoom"), selectedSection_);
    connect(remove, &QToolButton::clicked, this, &ManualZoomTool::deleteSelected);
    titleRow->addWidget(remove);
    selected->addLayout(titleRow);

    const auto positional = [](double v) { return TimecodeFormatter::positional(v); };
    // Copied into each focus row's getter and evaluated anew on every read, so that a row follows
    // the current selection and source rectangle. The default fractions stand in when nothing is
    // selected, since refreshAll reads the rows of the hidden section too.
    const auto fractionsOfSelected = [this] {
        const auto s = selectedSegment();
        return s ? ManualZoomMath::fractions(s->zoomRect,
                                             ManualZoomMath::sourceRect(editor_.project()))
                 : ZoomFractions{};
    };
    struct FocusRow {
        QString title;
        double lower;
        double (*get)(const ZoomFractions&);
        void (*set)(ZoomFractions&, double);
    };
    // This table lives only as long as the constructor, so the rows below copy its function
    // pointers instead of referring to it. The lower bounds of 0 and 0.1 repeat the limits in
    // ManualZoomMath::fractions; change them together, or a row could offer a value that is read
    // back differently.
    const FocusRow focusRows[] = {
        {QStringLiteral("Center X"), 0, [](const ZoomFractions& f) { return f.centerX; },
         [](ZoomFractions& f, double v) { f.centerX = v; }},
        {QStringLiteral("Center Y"), 0, [](const ZoomFractions& f) { return f.centerY; },
         [](ZoomFractions& f, double v) { f.centerY = v; }},
        {QStringLiteral("Width"), 0.1, [](const ZoomFractions& f) { return f.width; },
         [](ZoomFractions& f, double v) { f.width = v; }},
        {QStringLiteral("Height"), 0.1, [](const ZoomFractions& f) { return f.height; },
         [](ZoomFractions& f, double v) { f.height = v; }},
    };

    // This is only the starting range; refresh sets it again whenever the project changes.
    const double scale = clipScale();
    for (bool start : {true, false}) {
        const QString title = start ? QStringLiteral("Start") : QStringLiteral("End");
        rows_.add(
            selected, kSelectedZoom, {title, 0, scale, std::nullopt, 56, 48, positional},
            [this, start] {
                const auto s = selectedSegment();
                return s ? (start ? s->startTime : s->endTime) : 0.0;
            },
            [this, start](double v) { writeTiming(start, v); });
    }
    for (const FocusRow& f : focusRows) {
        rows_.add(
            selected, kSelectedZoom,
            {f.title, f.lower, 1, std::nullopt, 56, 42, &ManualZoomMath::fractionText},
            [fractionsOfSelected, get = f.get] { return get(fractionsOfSelected()); },
            [this, set = f.set](double v) { writeFocus(set, v); });
    }
    selected->addWidget(ToolWidgets::divider(selectedSection_));
    layout->addWidget(selectedSection_);

    // The new zoom.
    auto* fresh = new QWidget(this);
    auto* freshLayout = ToolWidgets::column(fresh, 8);
    freshLayout->addWidget(ToolWidgets::caption(QStringLiteral("New Manual Zoom"), fresh));
    // The same four fields as above, but these setters change newZoom_ alone: no editor call and
    // no undo step until the zoom is added.
    for (const FocusRow& f : focusRows) {
        rows_.add(
            freshLayout, kNew,
            {f.title, f.lower, 1, std::nullopt, 64, 48, &ManualZoomMath::fractionText},
            [this, get = f.get] { return get(newZoom_); },
            [this, set = f.set](double v) { set(newZoom_, v); });
    }
    rows_.add(
        freshLayout, kNew,
        {QStringLiteral("Duration"), 0.5, 5, 0.25, 64, 48, &ManualZoomMath::secondsText},
        [this] { return duration_; }, [this](double v) { duration_ = v; });
    layout->addWidget(fresh);

    auto* hint = ToolWidgets::caption(
        QStringLiteral("Click a zoom block in the timeline to edit its timing and focus here."),
        this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addStretch(1);

    connect(autoDetect_, &QPushButton::clicked, this,
            [this] { editor_.regenerateAutomaticZooms(true); });
    connect(add_, &QPushButton::clicked, this, &ManualZoomTool::addZoomAtPlayhead);
    connect(&editor_, &EditorVM::zoomSegmentsChanged, this, &ManualZoomTool::refresh);
    connect(&editor_, &EditorVM::selectedZoomSegmentIDChanged, this, &ManualZoomTool::refresh);
    connect(&editor_, &EditorVM::projectChanged, this, &ManualZoomTool::refresh);
    // The signals report later changes only, so the first fill needs a direct call. It must come
    // after the rows are added, because refresh looks up Start and End and uses them without a
    // null check.
    refresh();
}

void ManualZoomTool::beginVisit() {
    newZoom_ = ZoomFractions{};
    duration_ = kNewZoomLength;
    // Assigning the members sends no signal, so the rows have to be told to read them again.
    rows_.refreshAll();
}

DeferredDoubleSliderRow* ManualZoomTool::row(const QString& section, const QString& title) const {
    return rows_.find(section, title);
}

// Returns a copy, which stays valid while the editor changes its list. The result is empty both
// when nothing is selected and when the selected id no longer matches a zoom, so callers need a
// single check.
std::optional<ZoomSegment> ManualZoomTool::selectedSegment() const {
    const auto id = editor_.selectedZoomSegmentID();
    if (!id) {
        return std::nullopt;
    }
    for (const ZoomSegment& z : editor_.zoomSegments()) {
        if (z.id == *id) {
            return z;
        }
    }
    return std::nullopt;
}

double ManualZoomTool::clipScale() const {
    const double d = editor_.project().duration.seconds();
    // A duration that is not finite or is negative counts as 0, and 0 is raised to 0.001 so that
    // the timing rows never get an empty range. A 12.5 s clip gives 12.5.
    return std::max(std::isfinite(d) ? std::max(d, 0.0) : 0.0, 0.001);
}

void ManualZoomTool::addZoomAtPlayhead() {
    editor_.addManualZoomSegment(
        editor_.playheadTime(), duration_,
        ManualZoomMath::newZoomRect(newZoom_, ManualZoomMath::sourceRect(editor_.project())));
}

// Changes one fraction by reading all four from the stored rectangle, replacing one and converting
// back. focusRect may move the result: on a 1920 pixel source at 0, a 480 pixel wide zoom set to
// centre 1 lands at x = 1440, which fractions reads back as (1440 + 240) / 1920 = 0.875.
void ManualZoomTool::writeFocus(void (*set)(ZoomFractions&, double), double value) {
    const auto s = selectedSegment();
    if (!s) {
        return;
    }
    const Rect source = ManualZoomMath::sourceRect(editor_.project());
    // The three untouched fractions pass through the limits as well. A zoom 100 pixels wide on a
    // 1920 pixel source reads as 0.1 and so becomes 192 wide, even if only its centre is edited.
    ZoomFractions f = ManualZoomMath::fractions(s->zoomRect, source);
    set(f, value);
    // updateZoomSegment takes its own undo step.
    editor_.updateZoomSegment(s->id, ManualZoomMath::focusRect(f, source));
}

void ManualZoomTool::writeTiming(bool start, double value) {
    const auto s = selectedSegment();
    // Releasing a slider on the stored value ends here, so it adds no undo step.
    if (!s || (start ? s->startTime : s->endTime) == value) {
        return;
    }
    // The lambda captures locals by reference, so it relies on asOneStep running it before
    // returning. The end that is not edited is passed along with its stored value.
    ToolCommit::asOneStep(editor_, [&] {
        editor_.updateZoomSegmentTiming(s->id, start ? value : s->startTime,
                                        start ? s->endTime : value);
    });
}

void ManualZoomTool::deleteSelected() {
    if (const auto s = selectedSegment()) {
        editor_.removeZoomSegment(s->id);
    }
}

void ManualZoomTool::refresh() {
    const auto s = selectedSegment();
    selectedSection_->setVisible(s.has_value());
    if (s) {
        selectedTitle_->setText(s->source == ZoomSource::automatic
                                    ? QStringLiteral("Selected Auto Zoom")
                                    : QStringLiteral("Selected Manual Zoom"));
    }
    const double scale = clipScale();
    // The ranges are set before the values are reloaded, so that each time is shown against the
    // clip's current length.
    row(kSelectedZoom, QStringLiteral("Start"))->setRange(0, scale);
    row(kSelectedZoom, QStringLiteral("End"))->setRange(0, scale);
    rows_.refreshAll();
}

}  // namespace quillorbit
