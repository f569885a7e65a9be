/*
 * Edits clip speed from two sides: a pending range and multiplier that Apply sends to the editor,
 * and the existing speed change that is selected on the timeline. The pending values live in the
 * panel, while the selected change is looked up in the editor at each read or write, so no copy of
 * it can go stale. Controls write through small setter methods, and the editor's change signals
 * lead back to refresh, directly or by way of rebuildRegions. refresh draws from the current state
 * and needs the finished set of widgets, so the constructor connects those signals last.
 */
#include "ui/tools/SpeedTool.h"

#include "ui/timeline/TimelineSeek.h"

#include "editor/EditorVM.h"
#include "model/TimecodeFormatter.h"
#include "ui/common/Style.h"
#include "ui/tools/CutSelection.h"
#include "ui/tools/DeferredDoubleSliderRow.h"
#include "ui/tools/ToolCommit.h"
#include "ui/tools/ToolWidgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {
const QString kRange = QStringLiteral("range");
const QString kSpeed = QStringLiteral("speed");
const QString kSelectedSpeed = QStringLiteral("selected");

struct Preset {
    double value;
    const char* label;
};
// refresh pairs this table with both rows of preset buttons by index, so both rows must be built
// from it in this order.
constexpr Preset kPresets[] = {{0.5, "0.5x"}, {1, "1x"}, {1.5, "1.5x"}, {2, "2x"}};

QString positional(double v) {
    return TimecodeFormatter::positional(v);
}

// A preset keeps the width it has unselected: the style of the selected one would draw it
// narrower than its neighbours.
QPushButton* speedPresetButton(const Preset& preset, QWidget* parent) {
    auto* button = ToolWidgets::button(QLatin1String(preset.label), false, parent);
    button->setMinimumWidth(button->sizeHint().width());
    return button;
}
}  // namespace

SpeedTool::SpeedTool(EditorVM& editor, QWidget* parent) : ToolPanel(parent), editor_(editor) {
    // Runs before any widget exists: it sets the range and multiplier, and the sync inside it
    // skips refresh while there are no rows.
    beginVisit();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    // Only the first upper bound of the time rows; refresh sets it again from the project's
    // current duration.
    const double d = clipDuration();

    // Header.
    auto* header = new QHBoxLayout;
    header->addWidget(ToolWidgets::headline(QStringLiteral("Speed Tool"), this));
    header->addStretch(1);
    // The order counts: the buttons are reached by position below, and refresh enables Apply as
    // number 3.
    for (const QString& text : {QStringLiteral("Use Playhead"), QStringLiteral("Whole Clip"),
                                QStringLiteral("Reset"), QStringLiteral("Apply")}) {
        auto* b = ToolWidgets::button(text, text == QLatin1String("Apply"), this);
        header->addWidget(b);
        headerButtons_.append(b);
    }
    connect(headerButtons_[0], &QPushButton::clicked, this, [this] {
        // The raw duration will do here, since aroundPlayhead clips it itself. The multiplier is
        // left as it is.
        range_ = SpeedRange::aroundPlayhead(editor_.playheadTime(),
                                            editor_.project().duration.seconds());
        refresh();
    });
    connect(headerButtons_[1], &QPushButton::clicked, this, [this] {
        range_ = SpeedRange::wholeClip(clipDuration());
        refresh();
    });
    connect(headerButtons_[2], &QPushButton::clicked, this, [this] {
        // Only the pending values start over; speed changes already in the project are not
        // touched.
        multiplier_ = 1;
        range_ = SpeedRange::wholeClip(clipDuration());
        refresh();
    });
    connect(headerButtons_[3], &QPushButton::clicked, this, &SpeedTool::applySpeed);
    layout->addLayout(header);

    // The selected speed region.
    selectedSection_ = new QWidget(this);
    auto* selected = ToolWidgets::column(selectedSection_, 8);
    auto* titleRow = new QHBoxLayout;
    ToolWidgets::sectionTitle(QStringLiteral("speedometer"),
                              QStringLiteral("Selected Speed Segment"), titleRow, selectedSection_);
    titleRow->addStretch(1);
    selected->addLayout(titleRow);
    // One loop makes both time rows; `start` is captured by value and tells their callbacks which
    // end they read and write.
    for (bool start : {true, false}) {
        rows_.add(
            selected, kSelectedSpeed,
            {start ? QStringLiteral("Start") : QStringLiteral("End"), 0, d, std::nullopt, 48, 48,
             positional},
            [this, start] {
                // With no speed change selected the row reads 0, which nobody sees because refresh
                // hides the whole section then.
                const auto a = selectedSpeedAction();
                return a ? (start ? a->startTime : a->endTime) : 0.0;
            },
            [this, start](double v) { writeSegmentTiming(start, v); });
    }
    auto* segmentPresetRow = new QHBoxLayout;
    segmentPresetRow->setSpacing(8);
    for (const Preset& p : kPresets) {
        auto* b = speedPresetButton(p, selectedSection_);
        connect(b, &QPushButton::clicked, this, [this, v = p.value] { writeSegmentMultiplier(v); });
        segmentPresetRow->addWidget(b);
        segmentPresets_.append(b);
    }
    segmentPresetRow->addStretch(1);
    auto* remove =
        ToolWidgets::trashButton(QStringLiteral("Delete speed segment"), selectedSection_);
    connect(remove, &QToolButton::clicked, this, &SpeedTool::deleteSelected);
    segmentPresetRow->addWidget(remove);
    selected->addLayout(segmentPresetRow);
    // refresh recognises this row by its title "Speed" and leaves its range of 0.5 to 4 alone.
    rows_.add(
        selected, kSelectedSpeed,
        {QStringLiteral("Speed"), 0.5, 4, 0.25, 48, 48, &SpeedRange::multiplierText},
        [this] {
            const auto a = selectedSpeedAction();
            return a ? a->value.value_or(1) : 1.0;
        },
        [this](double v) { writeSegmentMultiplier(v); });
    selected->addWidget(ToolWidgets::divider(selectedSection_));
    layout->addWidget(selectedSection_);

    // The range.
    auto* rangeBox = new QWidget(this);
    auto* rangeLayout = ToolWidgets::column(rangeBox, 8);
    rangeLayout->addWidget(ToolWidgets::caption(QStringLiteral("Range"), rangeBox));
    rows_.add(
        rangeLayout, kRange, {QStringLiteral("Start"), 0, d, std::nullopt, 48, 48, positional},
        [this] { return range_.startTime; },
        [this](double v) {
            // Start may pass End: the two are stored as set and only sorted at Apply. Start 6 with
            // End 2 is sent to the editor as 2...6.
            range_.startTime = v;
            refresh();
        });
    rows_.add(
        rangeLayout, kRange, {QStringLiteral("End"), 0, d, std::nullopt, 48, 48, positional},
        [this] { return range_.endTime; },
        [this](double v) {
            range_.endTime = v;
            refresh();
        });
    layout->addWidget(rangeBox);

    // The multiplier.
    auto* speedBox = new QWidget(this);
    auto* speedLayout = ToolWidgets::column(speedBox, 8);
    speedLabel_ = new QLabel(speedBox);
    Style::apply(speedLabel_, TextStyle::subheadline);
    speedLayout->addWidget(speedLabel_);
    auto* presetRow = new QHBoxLayout;
    presetRow->setSpacing(8);
    for (const Preset& p : kPresets) {
        auto* b = speedPresetButton(p, speedBox);
        connect(b, &QPushButton::clicked, this, [this, v = p.value] { setMultiplier(v); });
        presetRow->addWidget(b);
        presets_.append(b);
    }
    presetRow->addStretch(1);
    speedLayout->addLayout(presetRow);
    // As with "Speed" above, the title "Value" keeps refresh from giving this row the clip's
    // duration as its range.
    rows_.add(
        speedLayout, kSpeed,
        {QStringLiteral("Value"), 0.5, 4, 0.25, 48, 48, &SpeedRange::multiplierText},
        [this] { return multiplier_; }, [this](double v) { setMultiplier(v); });
    auto* legend = new QHBoxLayout;
    legend->addWidget(ToolWidgets::caption(QStringLiteral("0.5x"), speedBox));
    legend->addStretch(1);
    legend->addWidget(ToolWidgets::caption(QStringLiteral("1x"), speedBox));
    legend->addStretch(1);
    legend->addWidget(ToolWidgets::caption(QStringLiteral("4x"), speedBox));
    speedLayout->addLayout(legend);
    layout->addWidget(speedBox);

    // The speed regions.
    regionsSection_ = ToolWidgets::listSection(QStringLiteral("Speed Regions"), this, regionsList_);
    layout->addWidget(regionsSection_);
    layout->addStretch(1);

    // Connected only now because the slots end in refresh, which touches widgets from every
    // section above.
    connect(&editor_, &EditorVM::selectedRangeStartChanged, this,
            &SpeedTool::syncRangeFromSelectionOrPlayhead);
    connect(&editor_, &EditorVM::selectedRangeEndChanged, this,
            &SpeedTool::syncRangeFromSelectionOrPlayhead);
    connect(&editor_, &EditorVM::editActionsChanged, this, &SpeedTool::rebuildRegions);
    connect(&editor_, &EditorVM::selectedTimelineItemChanged, this, &SpeedTool::refresh);
    connect(&editor_, &EditorVM::projectChanged, this, &SpeedTool::refresh);
    // Lists the regions already in the project and, through the refresh at its end, gives the
    // controls their first state.
    rebuildRegions();
}

double SpeedTool::clipDuration() const {
    return SpeedRange::clipDuration(editor_.project().duration.seconds());
}

// Finds the selected speed change afresh by its id. The result is empty when nothing is selected,
// when the selected item is not an edit action, when no action has the id, or when the action is
// of another type. It is a copy, so callers can go on using it while the editor changes its list.
std::optional<EditAction> SpeedTool::selectedSpeedAction() const {
    const auto item = editor_.selectedTimelineItem();
    if (!item || item->kind != TimelineSelection::Kind::editAction) {
        return std::nullopt;
    }
    for (const EditAction& a : editor_.editActions()) {
        if (a.id == item->id) {
            return a.type == EditAction::EditType::speedChange ? std::optional(a) : std::nullopt;
        }
    }
    return std::nullopt;
}

void SpeedTool::beginVisit() {
    multiplier_ = 1;
    syncRangeFromSelectionOrPlayhead();  // shows both once the rows exist
}

// Without two selected ends at least 0.25 s apart the range becomes the whole clip; the playhead
// is not consulted. Since both selection signals lead here, a change of the timeline's selection
// replaces a range set with the sliders.
void SpeedTool::syncRangeFromSelectionOrPlayhead() {
    range_ = SpeedRange::fromSelection(editor_.selectedRangeStart(), editor_.selectedRangeEnd(),
                                       editor_.project().duration.seconds());
    // The rows are missing only while the constructor runs beginVisit; refresh would then reach
    // for widgets that are not made yet.
    if (!rows_.rows().isEmpty()) {
        refresh();
    }
}

void SpeedTool::applySpeed() {
    // The same rule enables the Apply button in refresh, so the button and the action agree.
    if (!SpeedRange::canApply(range_, multiplier_)) {
        return;
    }
    editor_.setSpeed(range_.lower(), range_.upper(), multiplier_);
}

// Shared by the preset buttons and the slider. The value stays pending; refresh moves the slider,
// marks a matching preset and decides whether Apply is enabled.
void SpeedTool::setMultiplier(double multiplier) {
    multiplier_ = multiplier;
    refresh();
}

// Changes one end of the selected speed change and passes the other on as it was: a start of 3 on
// a change of 2...8 sends 3 and 8. A value equal to the stored one returns early, so it makes no
// undo step.
void SpeedTool::writeSegmentTiming(bool start, double value) {
    const auto a = selectedSpeedAction();
    if (!a || (start ? a->startTime : a->endTime) == value) {
        return;
    }
    // The lambda captures locals by reference, so it has to run before this method returns.
    ToolCommit::asOneStep(editor_, [&] {
        editor_.updateEditActionTiming(a->id, start ? value : a->startTime,
                                       start ? a->endTime : value);
    });
}

void SpeedTool::writeSegmentMultiplier(double value) {
    const auto a = selectedSpeedAction();
    // A change with no stored value counts as 1, the same as in the displays, so choosing 1x for
    // it does nothing.
    if (!a || a->value.value_or(1) == value) {
        return;
    }
    ToolCommit::asOneStep(editor_, [&] { editor_.updateSpeedActionMultiplier(a->id, value); });
}

void SpeedTool::deleteSelected() {
    // `a` is a copy, so its id stays valid while the editor removes the original.
    if (const auto a = selectedSpeedAction()) {
        editor_.removeEditAction(a->id);
    }
}

// Brings the controls in line with the editor and the pending values. It only reads state, so it
// can be called after any change, and more than once.
void SpeedTool::refresh() {
    const double d = clipDuration();
    for (const auto& [name, row] : rows_.rows()) {
        // Rows with other titles hold times and follow the clip's length; these two hold
        // multipliers with a fixed range. A new row that is not a time has to be excepted here
        // too. The range is set before the row's own refresh, so that the value is shown against
        // the current length.
        if (row->title() != QLatin1String("Speed") && row->title() != QLatin1String("Value")) {
            row->setRange(0, d);
        }
        row->refresh();
    }
    const auto selected = selectedSpeedAction();
    selectedSection_->setVisible(selected.has_value());
    const double segmentValue = selected ? selected->value.value_or(1) : 1;
    // Both lists were filled from kPresets, so one index serves the button pairs and the table.
    for (int i = 0; i < segmentPresets_.size(); ++i) {
        ToolWidgets::setProminent(segmentPresets_[i],
                                  SpeedRange::isCurrent(segmentValue, kPresets[i].value));
        ToolWidgets::setProminent(presets_[i],
                                  SpeedRange::isCurrent(multiplier_, kPresets[i].value));
    }
    speedLabel_->setText(QStringLiteral("Speed: ") + SpeedRange::multiplierText(multiplier_));
    headerButtons_[3]->setEnabled(SpeedRange::canApply(range_, multiplier_));
}

// Makes the list of regions again from the editor's actions. A row's own trash button can lead
// here while its click is still being handled, through removeEditAction and editActionsChanged,
// which is why the old rows are discarded with a delayed deletion.
void SpeedTool::rebuildRegions() {
    ToolWidgets::discardRows(regionRows_);
    for (const EditAction& action : editor_.editActions()) {
        if (action.type != EditAction::EditType::speedChange) {
            continue;
        }
        QHBoxLayout* row = nullptr;
        QWidget* rowWidget = ToolWidgets::listRow(regionsSection_, row);
        // eventFilter reads this property to learn which region was tapped; a widget without it is
        // ignored there.
        rowWidget->setProperty("actionId", action.id);
        rowWidget->setCursor(Qt::PointingHandCursor);
        // A plain QWidget has no clicked signal, so the panel watches the row and takes a
        // left-button release as the tap.
        rowWidget->installEventFilter(this);
        auto* range =
            new QLabel(CutSelection::rangeText(action.startTime, action.endTime), rowWidget);
        Style::apply(range, TextStyle::caption);
        // listedRegions finds the two labels by these object names, so they must match there.
        range->setObjectName(QStringLiteral("range"));
        row->addWidget(range);
        row->addStretch(1);
        auto* value = new QLabel(SpeedRange::multiplierText(action.value.value_or(1)), rowWidget);
        Style::apply(value, TextStyle::caption, NamedColor::accent);
        value->setObjectName(QStringLiteral("value"));
        row->addWidget(value);
        auto* remove = ToolWidgets::trashButton(QStringLiteral("Delete speed region"), rowWidget);
        // Copied for the lambda, because the reference `action` is gone by the time the button is
        // clicked.
        const QUuid id = action.id;
        connect(remove, &QToolButton::clicked, this, [this, id] { editor_.removeEditAction(id); });
        row->addWidget(remove);
        regionsList_->addWidget(rowWidget);
        rowWidget->show();  // at once, not on the next turn
        regionRows_.append(rowWidget);
    }
    regionsSection_->setVisible(!regionRows_.isEmpty());
    // The selected speed change may have been altered or removed along with the list, so its
    // section is brought up to date as well.
    refresh();
}

// Turns a left-button release on a listed region into selecting it and moving the timeline to its
// start. Other events, and a release on a row whose action is no longer in the editor, go on to
// QWidget.
bool SpeedTool::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QVariant id = watched->property("actionId");
        if (id.isValid()) {
            for (const EditAction& a : editor_.editActions()) {
                if (a.id == id.toUuid()) {
                    // Read before the call into the editor, so that the seek does not depend on
                    // `a` afterwards.
                    const double start = a.startTime;
                    editor_.selectEditAction(a.id);
                    // A start that is not finite seeks to 0.
                    seekTimeline(editor_, std::isfinite(start) ? start : 0.0);
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Compares with the text on the button and gives null when none matches.
QPushButton* SpeedTool::button(const QString& text) const {
    for (QPushButton* b : headerButtons_) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

// The same labels occur in both rows of presets, so `segment` chooses which row is searched.
QPushButton* SpeedTool::presetButton(bool segment, const QString& label) const {
    for (QPushButton* b : segment ? segmentPresets_ : presets_) {
        if (b->text() == label) {
            return b;
        }
    }
    return nullptr;
}

DeferredDoubleSliderRow* SpeedTool::row(const QString& section, const QString& title) const {
    return rows_.find(section, title);
}

// Reads the texts back from the labels, so it reports what is shown; a region at one and a half
// speed ends in "|1.50x".
QStringList SpeedTool::listedRegions() const {
    QStringList texts;
    for (QWidget* row : regionRows_) {
        texts.append(row->findChild<QLabel*>(QStringLiteral("range"))->text() + QLatin1Char('|') +
                     row->findChild<QLabel*>(QStringLiteral("value"))->text());
    }
    return texts;
}

// Hands a made-up release straight to eventFilter, so selection and seek have happened when it
// returns. `index` must be that of a listed row.
void SpeedTool::tapListedRegion(int index) {
    QWidget* row = regionRows_.value(index);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    eventFilter(row, &release);
}

void SpeedTool::deleteListedRegion(int index) {
    // The trash button is the row's only QToolButton. The click removes the region at once, while
    // the row itself lives on until the event loop deletes it.
    regionRows_.value(index)->findChild<QToolButton*>()->click();
}

}  // namespace quillorbit
