/*
 * Edits one effect segment at a time through the editor, which holds the data. Each control's
 * handler hands a small change to write, which applies it to a copy of the selected segment and
 * commits the copy only if it differs. The editor's signals then run refresh, which fills the
 * controls from the stored segment or shows a hint when none is selected. Override pickers and
 * volume controls are built from tables in EffectsToolRules and matched to them again by position.
 * The chosen preset is kept apart from all this and matters only when a segment is added.
 */
#include "ui/tools/SegmentEffectsTool.h"

#include "editor/EditorVM.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/tools/DeferredFloatSliderRow.h"
#include "ui/tools/EffectsToolRules.h"
#include "ui/tools/ToolCommit.h"
#include "ui/tools/ToolWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>

namespace quillorbit {

namespace {
// This is the order of the choices in each picker. Every item carries its enum value as data and
// is found by it, so reordering the list does not change what is stored.
constexpr EffectOverride kOverrides[] = {EffectOverride::inherit, EffectOverride::on,
                                         EffectOverride::off};

// Uses the default locale, as commitTime does when parsing, so the text shown can be read back.
// Six significant digits are kept: 12.34567 shows as 12.3457 with a decimal point locale.
QString localeNumber(double v) {
    return QLocale().toString(v, 'g', 6);
}
}  // namespace

SegmentEffectsTool::SegmentEffectsTool(EditorVM& editor, EffectSegmentPreset preset,
                                       QWidget* parent)
    : ToolPanel(parent), editor_(editor), firstPreset_(preset), preset_(preset) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(14);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(Symbols::icon(QStringLiteral("slider.horizontal.3")).pixmap(16, 16));
    header->addWidget(icon);
    header->addWidget(ToolWidgets::headline(QStringLiteral("Segment Effects"), this));
    presetPicker_ = new QComboBox(this);
    presetPicker_->setAccessibleName(QStringLiteral("Preset"));
    presetPicker_->setFixedWidth(170);
    for (const auto& [value, name] : kEffectSegmentPresetNames) {
        presetPicker_->addItem(EffectsToolRules::presetTitle(value), int(value));
    }
    header->addWidget(presetPicker_);
    add_ = ToolWidgets::button(QStringLiteral("Add Segment"), true, this,
                               QStringLiteral("plus.rectangle.on.rectangle"));
    header->addWidget(add_);
    description_ = ToolWidgets::caption({}, this);
    description_->setWordWrap(false);
    // An explicit minimum replaces the one a label derives from its unwrapped text. A long
    // description can therefore be squeezed to 40 instead of forcing the whole panel wider.
    description_->setMinimumWidth(40);
    header->addWidget(description_, 1);
    layout->addLayout(header);

    hint_ = ToolWidgets::caption(
        QStringLiteral("Drag a range on the ruler, then add a segment. Segment overrides affect "
                       "only that time range in preview and export."),
        this);
    hint_->setWordWrap(true);
    hint_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // The hint and the selected segment's controls take turns in one place as high as the
    // taller of them: "Add Segment" turning the panel to the controls moves nothing above.
    auto* faces = new QWidget(this);
    faces_ = new QStackedLayout(faces);
    faces_->addWidget(hint_);

    // The selected segment.
    controls_ = new QWidget(faces);
    auto* controls = new QVBoxLayout(controls_);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(12);
    auto* timing = new QHBoxLayout;
    timing->setSpacing(10);
    name_ = new QLineEdit(controls_);
    name_->setPlaceholderText(QStringLiteral("Name"));
    name_->setFixedWidth(190);
    timing->addWidget(name_);
    // Iterates over the addresses of the two members, so that each new field is stored in its
    // member and the address tells which placeholder it gets.
    for (QLineEdit** field : {&start_, &end_}) {
        *field = new QLineEdit(controls_);
        (*field)->setPlaceholderText(field == &start_ ? QStringLiteral("Start")
                                                      : QStringLiteral("End"));
        (*field)->setFixedWidth(74);
        (*field)->setValidator(new QDoubleValidator(*field));
        timing->addWidget(*field);
    }
    auto* remove = new QToolButton(controls_);
    remove->setIcon(Symbols::icon(QStringLiteral("trash")));
    remove->setToolTip(QStringLiteral("Remove selected segment"));
    connect(remove, &QToolButton::clicked, this, &SegmentEffectsTool::removeSelected);
    timing->addWidget(remove);
    timing->addStretch(1);
    controls->addLayout(timing);

    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(10);
    grid_->setVerticalSpacing(10);
    // Cells and pickers are appended in the order of overrideRows(), and refresh walks the same
    // table with a running index. Skipping a row here would shift every later picker to the wrong
    // field.
    for (const auto& row : EffectsToolRules::overrideRows()) {
        auto* cellWidget = new QWidget(controls_);
        auto* cell = new QHBoxLayout(cellWidget);
        cell->setContentsMargins(0, 0, 0, 0);
        cell->setSpacing(8);
        auto* title = ToolWidgets::caption(QLatin1String(row.title), cellWidget);
        title->setFixedWidth(100);  // the longest title in our caption font
        cell->addWidget(title);
        auto* picker = new QComboBox(cellWidget);
        picker->setAccessibleName(QLatin1String(row.title));
        for (EffectOverride value : kOverrides) {
            picker->addItem(EffectsToolRules::overrideTitle(value), int(value));
        }
        // The choice is written on a later turn of the event loop, after the picker's own
        // update has finished.
        connect(picker, &QComboBox::activated, this, [this, field = row.field, picker](int i) {
            // QComboBox::activated reports only the user's choices, so refresh setting the index
            // does not come back here as an edit. The value is read before the delay, which keeps
            // it the chosen one even if a refresh resets the picker in between.
            const auto value = EffectOverride(picker->itemData(i).toInt());
            QTimer::singleShot(0, this, [this, field, value] {
                write([&](EffectSegment& s) { s.*field = value; });
            });
        });
        cell->addWidget(picker, 1);
        overrideCells_.append(cellWidget);
        overridePickers_.append(picker);
    }
    // A first arrangement, needed to put the cells into the grid at all; resizeEvent later picks
    // the column count from the real width.
    layOutOverrides(3);
    controls->addLayout(grid_);

    auto* volumes = new QHBoxLayout;
    volumes->setSpacing(18);
    for (const auto& column : EffectsToolRules::volumeColumns()) {
        auto* box = new QVBoxLayout;
        box->setSpacing(6);
        auto* toggle =
            new QCheckBox(QLatin1String(column.title) + QStringLiteral(" volume"), controls_);
        // Connected to clicked, which setChecked does not emit, so refresh can set the box without
        // writing to the segment. Switching it on copies the project's current volume into the
        // segment, so the level starts where it was; switching it off clears the field, and the
        // project's volume is shown again.
        connect(toggle, &QCheckBox::clicked, this, [this, column](bool on) {
            const float fallback = editor_.project().style.*column.fallback;
            write([&](EffectSegment& s) {
                s.*column.field = on ? std::optional(fallback) : std::nullopt;
            });
        });
        box->addWidget(toggle);
        // The getter has to work without a selection and without an own value, and shows the
        // project's volume in both cases. The column is captured by copy, so the row does not
        // depend on the loop variable.
        auto* row = new DeferredFloatSliderRow(
            {QString(), 0.f, 1.f, std::nullopt, 0, 42,
             [](float v) { return EffectsToolRules::volumeText(v); }},
            [this, column] {
                const auto s = selectedSegment();
                return float(
                    EffectsToolRules::shownVolume(s ? (*s).*column.field : std::nullopt,
                                                  editor_.project().style.*column.fallback));
            },
            [this, column](float v) { write([&](EffectSegment& s) { s.*column.field = v; }); },
            controls_);
        row->setMaximumWidth(190);
        box->addWidget(row);
        volumes->addLayout(box);
        volumeToggles_.append(toggle);
        volumeRows_.append(row);
    }
    volumes->addStretch(1);
    controls->addLayout(volumes);
    faces_->addWidget(controls_);
    layout->addWidget(faces);
    layout->addStretch(1);

    // Choosing a preset changes only the panel: it reaches the editor with the next added segment
    // and leaves existing segments alone.
    connect(presetPicker_, &QComboBox::activated, this,
            [this](int i) { showPreset(EffectSegmentPreset(presetPicker_->itemData(i).toInt())); });
    connect(add_, &QPushButton::clicked, this, &SegmentEffectsTool::addSegment);
    // The name is a draft until its edit finishes (Return or leaving the field).
    connect(name_, &QLineEdit::editingFinished, this, [this] {
        const auto s = selectedSegment();
        if (s && s->name != name_->text()) {
            const QString text = name_->text();
            write([&](EffectSegment& seg) { seg.name = text; });
        }
    });
    // As the fields have a validator, Return finishes the edit only when the text is acceptable.
    connect(start_, &QLineEdit::editingFinished, this, [this] { commitTime(start_, true); });
    connect(end_, &QLineEdit::editingFinished, this, [this] { commitTime(end_, false); });
    connect(&editor_, &EditorVM::projectChanged, this, &SegmentEffectsTool::refresh);
    connect(&editor_, &EditorVM::selectedTimelineItemChanged, this, &SegmentEffectsTool::refresh);
    // Both calls are needed for the first fill: showPreset sets the picker and description, which
    // refresh does not touch.
    showPreset(preset_);
    refresh();
}

void SegmentEffectsTool::beginVisit() {
    showPreset(firstPreset_);
    // Forgetting the shown segment makes refresh treat the selected one as new, so that drafts are
    // overwritten even in a field that has the focus.
    shownSegment_.reset();
    refresh();
}

void SegmentEffectsTool::showPreset(EffectSegmentPreset preset) {
    preset_ = preset;
    // The index is looked up by enum value, not assumed to equal it. Setting it here does not emit
    // activated, so the picker's handler is not called in turn.
    presetPicker_->setCurrentIndex(presetPicker_->findData(int(preset_)));
    description_->setText(EffectsToolRules::presetDescription(preset_));
}

// In the formula below, 24 is the left and right margins of 12 each, and the added 10 makes up for
// the last column having no gap after it. A width of 614 gives 600 / 200 = 3 columns, 613 gives 2,
// and a very narrow panel still gets 1.
void SegmentEffectsTool::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // As many columns of at least 190 points, 10 apart, as the width holds.
    layOutOverrides(std::max(1, (width() - 24 + 10) / (190 + 10)));
}

void SegmentEffectsTool::layOutOverrides(int columns) {
    // Most steps of a resize keep the column count, and then the grid is left alone. The count
    // starts at 0, so the constructor's call gets past this check.
    if (columns == overrideColumns_) {
        return;
    }
    overrideColumns_ = columns;
    // All cells leave the grid before any is placed again, so none occupies two positions.
    // removeWidget only takes a cell out of the layout; it stays a child of the controls.
    for (QWidget* cell : std::as_const(overrideCells_)) {
        grid_->removeWidget(cell);
    }
    for (int i = 0; i < overrideCells_.size(); ++i) {
        // Fills row by row: with 3 columns, cell 4 goes to row 1, column 1, and with 2 columns to
        // row 2, column 0.
        grid_->addWidget(overrideCells_[i], i / columns, i % columns, Qt::AlignLeading);
    }
}

// Gives a copy of the selected effect segment, or nothing when the timeline selection is empty, is
// of another kind or has an id that no segment matches. Changing the copy does not affect the
// editor until it is handed back.
std::optional<EffectSegment> SegmentEffectsTool::selectedSegment() const {
    const auto item = editor_.selectedTimelineItem();
    if (!item || item->kind != TimelineSelection::Kind::effectSegment) {
        return std::nullopt;
    }
    for (const EffectSegment& s : editor_.effectSegments()) {
        if (s.id == item->id) {
            return s;
        }
    }
    return std::nullopt;
}

// Updates no widget itself; the panel follows through the editor's signals.
void SegmentEffectsTool::addSegment() {
    const auto request =
        EffectsToolRules::addRequest(editor_.selectedRangeStart(), editor_.selectedRangeEnd(),
                                     editor_.playheadTime(), editor_.duration());
    (void)editor_.addEffectSegment(request.start, request.end, preset_);
}

// The common path for edits of the selected segment. The change runs on a copy and should only
// modify that copy; with no selection it is not called at all.
void SegmentEffectsTool::write(const std::function<void(EffectSegment&)>& change) {
    auto s = selectedSegment();
    if (!s) {
        return;
    }
    const EffectSegment before = *s;
    change(*s);
    // An edit that leaves the segment equal, such as choosing the current override again, ends
    // here without an undo step.
    if (*s == before) {
        return;
    }
    ToolCommit::asOneStep(editor_, [&] { editor_.updateEffectSegment(*s); });
}

// Finishes an edit of a time field: a number is written to the start or end time, and the field is
// then filled from the segment either way.
void SegmentEffectsTool::commitTime(QLineEdit* field, bool start) {
    const auto s = selectedSegment();
    if (!s) {
        return;
    }
    bool ok = false;
    // Parses with the same locale that formats the field, so with a German locale "1,5" is read as
    // 1.5.
    const double value = QLocale().toDouble(field->text(), &ok);
    if (ok) {
        write([&](EffectSegment& seg) { (start ? seg.startTime : seg.endTime) = value; });
    }
    // Text that is not a number never reaches the segment: show the stored time again.
    if (const auto now = selectedSegment()) {
        // The segment is read again because s was copied before the write and may hold the old
        // time. The text must be set here: after Return the field still has the focus, and refresh
        // skips a focused field.
        field->setText(localeNumber(start ? now->startTime : now->endTime));
    }
}

void SegmentEffectsTool::removeSelected() {
    if (const auto s = selectedSegment()) {
        editor_.removeEffectSegment(s->id);
    }
}

// The accessible name set in the constructor doubles as the key, so changing it there changes what
// this finds. An unknown title gives null.
QComboBox* SegmentEffectsTool::overridePicker(const QString& title) const {
    for (QComboBox* picker : overridePickers_) {
        if (picker->accessibleName() == title) {
            return picker;
        }
    }
    return nullptr;
}

void SegmentEffectsTool::refresh() {
    const auto s = selectedSegment();
    faces_->setCurrentWidget(s ? controls_ : static_cast<QWidget*>(hint_));
    if (!s) {
        // Without this, selecting the same segment again would count as no change, and a focused
        // field could keep an old draft.
        shownSegment_.reset();
        return;
    }
    // An empty shownSegment_ differs from every id, so the first fill after a reset also counts as
    // another segment.
    const bool another = shownSegment_ != s->id;
    shownSegment_ = s->id;
    // A field being edited keeps its draft; the others show what is stored.
    if (another || !name_->hasFocus()) {
        name_->setText(s->name);
    }
    if (another || !start_->hasFocus()) {
        start_->setText(localeNumber(s->startTime));
    }
    if (another || !end_->hasFocus()) {
        end_->setText(localeNumber(s->endTime));
    }
    // Relies on the pickers having been appended in this table's order; the volume loop below does
    // the same with its toggles and rows.
    int i = 0;
    for (const auto& row : EffectsToolRules::overrideRows()) {
        QComboBox* picker = overridePickers_[i++];
        picker->setCurrentIndex(picker->findData(int((*s).*row.field)));
    }
    i = 0;
    for (const auto& column : EffectsToolRules::volumeColumns()) {
        const bool own = ((*s).*column.field).has_value();
        volumeToggles_[i]->setChecked(own);
        // Without a volume of its own the slider is disabled, yet it is still refreshed so that it
        // shows the project's value.
        volumeRows_[i]->setEnabled(own);
        volumeRows_[i]->refresh();
        ++i;
    }
}

}  // namespace quillorbit
