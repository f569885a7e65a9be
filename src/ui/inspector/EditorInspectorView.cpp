/*
 * Builds the column of setting cards and keeps it in step with the editor. setMode is the hub: it
 * makes a mode's list on first use through buildList, shows that list alone and refreshes its
 * controls. Editor signals arrive through scheduleRefresh, which folds a burst into one refresh,
 * while a change of timeline selection goes through focusOn, which picks tool and mode and then
 * scrolls to the card. Save, import and export report through setStatusMessage, and import
 * finishes in finishImport once its background read ends.
 */
#include "ui/inspector/EditorInspectorView.h"

#include "editor/EditorVM.h"
#include "model/JsonFile.h"
#include "platform/base/Error.h"
#include "platform/desktop/SettingsUserDefaults.h"
#include "ui/common/FilePanel.h"
#include "ui/common/FutureCallbacks.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/common/WheelFocusGuard.h"
#include "ui/inspector/finish/ProjectSettingsImport.h"
#include "ui/inspector/finish/ProjectSettingsSnapshot.h"
#include "ui/inspector/finish/SmartFinishPanel.h"
#include "ui/inspector/look/BackgroundImageChoices.h"
#include "ui/inspector/rows/InspectorColorWell.h"
#include "ui/inspector/rows/InspectorSectionCard.h"
#include "ui/tools/CaptionEditorView.h"

#include <QButtonGroup>
#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillorbit {

namespace {

QToolButton* headerButton(const QString& symbol, const QString& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(Symbols::icon(symbol));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(help);
    return button;
}

}  // namespace

EditorInspectorView::EditorInspectorView(EditorVM& editor, FilePanel& files, QWidget* parent,
                                         UserDefaults* defaults, EditorActionRegistry* actions)
    : QWidget(parent), editor_(editor), files_(files), actions_(actions), bindings_(editor) {
    // The column scrolls under the wheel; its controls take the wheel only when focused.
    WheelFocusGuard::install();
    // The fallback store is held in a member because backgroundImages_ is given a reference to it,
    // which a local object would leave dangling once the constructor returns.
    if (defaults == nullptr) {
        ownDefaults_ = std::make_unique<SettingsUserDefaults>();
        defaults = ownDefaults_.get();
    }
    backgroundImages_ = new BackgroundImageChoices(
        editor_, *defaults, [this](const QString& message) { setStatusMessage(message); }, this);
    colorChooser_ = &InspectorColorWell::askDialog;
    setFixedWidth(kWidth);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Style::color(NamedColor::controlBackground));
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;")
                               .arg(Style::color(NamedColor::separator).name()));
    column->addWidget(divider);

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(18);
    stack->addWidget(buildModeSwitch());
    listsColumn_ = new QVBoxLayout;
    listsColumn_->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(listsColumn_);
    stack->addStretch();
    scroll_->setWidget(content);
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);

    // Has to come after everything above: it builds the first list, which takes backgroundImages_
    // and goes into listsColumn_, and it checks a button of modeGroup_.
    setMode(InspectorMode::smart);

    connect(&editor_, &EditorVM::projectChanged, this, &EditorInspectorView::scheduleRefresh);
    connect(&editor_, &EditorVM::renderRevisionChanged, this,
            &EditorInspectorView::scheduleRefresh);
    // Caption generation, zooms and the side files' load change what the smart cards show.
    for (auto changed :
         {&EditorVM::isGeneratingCaptionsChanged, &EditorVM::captionStatusMessageChanged,
          &EditorVM::zoomSegmentsChanged, &EditorVM::isLoadingProjectMediaChanged}) {
        connect(&editor_, changed, this, &EditorInspectorView::scheduleRefresh);
    }
    // Connected last and not run once by hand, so a selection that already exists when the panel
    // is made moves nothing until it changes.
    connect(&editor_, &EditorVM::selectedTimelineItemChanged, this,
            [this] { focusOn(editor_.selectedTimelineItem()); });
}

// Members such as cardLists_ are destroyed after this body but before the QWidget base deletes its
// children. Left to the base, the cards would therefore outlive their controls.
EditorInspectorView::~EditorInspectorView() {
    // The cards go first, while their controls still exist: a field that loses the focus as it
    // goes still reaches its controls.
    qDeleteAll(lists_);
    lists_.clear();
}

QWidget* EditorInspectorView::buildHeader() {
    auto* header = new QWidget(this);
    auto* block = new QVBoxLayout(header);
    block->setContentsMargins(16, 14, 16, 14);
    block->setSpacing(8);

    auto* row = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("Customize"), header);
    Style::apply(title, TextStyle::headline);
    auto* subtitle = new QLabel(QStringLiteral("Local project settings"), header);
    Style::apply(subtitle, TextStyle::caption, NamedColor::secondary);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    row->addLayout(titles);
    row->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    importButton_ = headerButton(QStringLiteral("square.and.arrow.down"),
                                 QStringLiteral("Import settings"), header);
    exportButton_ = headerButton(QStringLiteral("square.and.arrow.up"),
                                 QStringLiteral("Export settings"), header);
    saveButton_ =
        headerButton(QStringLiteral("tray.and.arrow.down"), QStringLiteral("Save project"), header);
    connect(saveButton_, &QToolButton::clicked, this, &EditorInspectorView::saveProject);
    connect(importButton_, &QToolButton::clicked, this, &EditorInspectorView::importSettings);
    connect(exportButton_, &QToolButton::clicked, this, &EditorInspectorView::exportSettings);
    buttons->addWidget(importButton_);
    buttons->addWidget(exportButton_);
    buttons->addWidget(saveButton_);
    row->addLayout(buttons);
    row->setAlignment(buttons, Qt::AlignTop);
    block->addLayout(row);

    statusLabel_ = new QLabel(header);
    // Messages can carry error text, so characters that look like markup must show literally.
    // Wrapping is off because twoLines has already put in the line break.
    statusLabel_->setTextFormat(Qt::PlainText);
    statusLabel_->setWordWrap(false);
    Style::apply(statusLabel_, TextStyle::caption, NamedColor::secondary);
    statusLabel_->hide();
    block->addWidget(statusLabel_);
    return header;
}

QWidget* EditorInspectorView::buildModeSwitch() {
    auto* host = new QWidget(this);
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    modeGroup_ = new QButtonGroup(host);
    modeGroup_->setExclusive(true);
    const std::pair<InspectorMode, const char*> segments[] = {
        {InspectorMode::smart, "Smart"}, {InspectorMode::advanced, "Advanced"}};
    for (const auto& [mode, text] : segments) {
        auto* segment = new QPushButton(QLatin1String(text), host);
        segment->setCheckable(true);
        segment->setAccessibleName(QStringLiteral("Inspector"));
        // The enum value is the button's id here, the key in lists_ and the index into cardLists_.
        // That vector has two entries, so a further mode needs it enlarged as well as a segment
        // added.
        modeGroup_->addButton(segment, static_cast<int>(mode));
        row->addWidget(segment, 1);
    }
    // idClicked comes from the user's clicks, not from setChecked, so setMode can move the switch
    // itself without being called again from here.
    connect(modeGroup_, &QButtonGroup::idClicked, this,
            [this](int id) { setMode(static_cast<InspectorMode>(id)); });
    return host;
}

QWidget* EditorInspectorView::buildList(InspectorMode mode) {
    auto* list = new QWidget(this);
    auto* stack = new QVBoxLayout(list);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(18);
    QHash<QString, InspectorSectionCard*>& cards =
        mode == InspectorMode::smart ? smartCards_ : advancedCards_;
    CardList& controls = cardLists_[static_cast<size_t>(mode)];
    // The context lives on the heap, so the reference handed to each card's controls below keeps
    // its address for as long as cardLists_ holds it.
    controls.context = std::make_unique<InspectorCardContext>(
        InspectorCardContext{editor_, bindings_, files_, mode,
                             [this](const QString& message) { setStatusMessage(message); },
                             [this] { emit exportRequested(); }});
    // Looks up colorChooser_ at each call instead of copying it, so a chooser set after this list
    // was built still takes effect.
    controls.context->chooseColor = [this](const QColor& initial, QWidget* parent) {
        return colorChooser_(initial, parent);
    };
    controls.context->backgroundImages = backgroundImages_;
    controls.context->showCaptionEditor = [this] { showCaptionEditor(); };
    controls.context->actions = actions_;
    if (mode == InspectorMode::smart) {
        smartFinish_ = new SmartFinishPanel(
            editor_, [this](const QString& message) { setStatusMessage(message); }, list);
        stack->addWidget(smartFinish_);
    }
    // Every title the mode may show; the webcam's cards are shown or hidden on refresh.
    for (const QString& title : InspectorSections::cardTitles(mode, true)) {
        // The toggle goes into the stack just before the card of the same title, so it stays on
        // screen as that card's heading while refresh hides or shows the card beneath it.
        if (title == QLatin1String("Feature Status")) {
            featureStatusToggle_ = new QToolButton(list);
            featureStatusToggle_->setText(QStringLiteral("Feature Status"));
            featureStatusToggle_->setCheckable(true);
            featureStatusToggle_->setAutoRaise(true);
            featureStatusToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            featureStatusToggle_->setArrowType(Qt::RightArrow);
            connect(featureStatusToggle_, &QToolButton::toggled, this,
                    &EditorInspectorView::setFeatureStatusExpanded);
            stack->addWidget(featureStatusToggle_);
        }
        auto* card = new InspectorSectionCard(title, list);
        // Cards are found by title later, so titles must be unique within a mode: a second card of
        // the same title would push the first out of the hash, though it would remain in the
        // layout.
        cards.insert(title, card);
        stack->addWidget(card);
        // make may return null for a card; such a card is still shown but has nothing for refresh
        // to update.
        if (auto made = InspectorCardControls::make(*card, *controls.context)) {
            controls.controls.push_back(std::move(made));
        }
    }
    return list;
}

// Works for the mode already shown too: nothing is built and the call amounts to an immediate
// refresh. The refresh at the end is also what brings a list up to date after it was skipped while
// hidden.
void EditorInspectorView::setMode(InspectorMode mode) {
    mode_ = mode;
    const int key = static_cast<int>(mode);
    if (!lists_.contains(key)) {
        QWidget* list = buildList(mode);
        lists_.insert(key, list);
        listsColumn_->addWidget(list);
    }
    for (auto it = lists_.cbegin(); it != lists_.cend(); ++it) {
        it.value()->setVisible(it.key() == key);
    }
    {
        // focusOn and the constructor also come through here, so the switch has to be moved in
        // code; the group's own signals stay quiet while that happens.
        const QSignalBlocker blocker(modeGroup_);
        modeGroup_->button(key)->setChecked(true);
    }
    refresh();
}

// Reached both from the toggle's signal and from direct calls. The refresh sets the toggle, its
// arrow and the card from the stored flag, so all three agree either way.
void EditorInspectorView::setFeatureStatusExpanded(bool expanded) {
    featureStatusExpanded_ = expanded;
    refresh();
}

// Order comes from cardTitles, since a QHash has none. isHidden() tests the card's own state;
// isVisible() would also be false for each card while the panel itself is not on screen.
QStringList EditorInspectorView::visibleCardTitles() const {
    const QHash<QString, InspectorSectionCard*>& cards =
        mode_ == InspectorMode::smart ? smartCards_ : advancedCards_;
    QStringList titles;
    for (const QString& title : InspectorSections::cardTitles(mode_, true)) {
        const InspectorSectionCard* c = cards.value(title);
        if (c && !c->isHidden()) {
            titles << title;
        }
    }
    return titles;
}

// A hidden card gives null just as an unknown title does. With the webcam off, for example,
// "Layouts" in the smart list yields null, and scrollTo then does nothing.
InspectorSectionCard* EditorInspectorView::card(const QString& title) const {
    const QHash<QString, InspectorSectionCard*>& cards =
        mode_ == InspectorMode::smart ? smartCards_ : advancedCards_;
    InspectorSectionCard* c = cards.value(title);
    return c && !c->isHidden() ? c : nullptr;
}

// The first signal of a burst queues a zero-delay timer and later ones return early:
// projectChanged followed by renderRevisionChanged in the same turn costs one refresh. With this
// panel as the timer's context, a queued call is dropped if the panel is destroyed.
void EditorInspectorView::scheduleRefresh() {
    if (refreshPending_) {
        return;
    }
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void EditorInspectorView::refresh() {
    // Cleared before the work, so a signal raised during the refresh queues another one instead of
    // being lost. A direct call does not cancel a timer already queued; that one simply refreshes
    // again.
    refreshPending_ = false;
    const bool webcam = bindings_.webcamEnabled();
    for (const char* title : {"Layouts", "Camera Polish"}) {
        // value() gives null while the smart list has not been built, as the lookup must also work
        // when only the advanced list exists.
        if (InspectorSectionCard* c = smartCards_.value(QLatin1String(title))) {
            c->setVisible(webcam);
        }
    }
    if (featureStatusToggle_) {
        // Without the blocker, setChecked could emit toggled, which runs setFeatureStatusExpanded
        // and so enters refresh again from within itself.
        const QSignalBlocker blocker(featureStatusToggle_);
        featureStatusToggle_->setChecked(featureStatusExpanded_);
        featureStatusToggle_->setArrowType(featureStatusExpanded_ ? Qt::DownArrow : Qt::RightArrow);
    }
    if (InspectorSectionCard* c = smartCards_.value(QStringLiteral("Feature Status"))) {
        c->setVisible(featureStatusExpanded_);
    }
    if (smartFinish_ && mode_ == InspectorMode::smart) {
        smartFinish_->refresh();
    }
    // Only the list on screen is refreshed; the other catches up when it is shown.
    for (const auto& controls : cardLists_[static_cast<size_t>(mode_)].controls) {
        controls->refresh();
    }
}

void EditorInspectorView::setStatusMessage(const QString& message) {
    status_ = message;
    showStatus();
}

// The panel is fixed at 320 and the header has margins of 16 on both sides, so the text gets 320 -
// 32 = 288 pixels. The tooltip keeps the whole message for when twoLines has to cut it.
void EditorInspectorView::showStatus() {
    if (!status_) {
        statusLabel_->hide();
        return;
    }
    // The header's width less its insets.
    const int width = kWidth - 32;
    statusLabel_->setText(twoLines(*status_, statusLabel_->font(), width));
    statusLabel_->setToolTip(*status_);
    statusLabel_->show();
}

void EditorInspectorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    showStatus();
}

QString EditorInspectorView::twoLines(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    int consumed = 0;
    for (int i = 0; i < 2; ++i) {
        QTextLine line = layout.createLine();
        // Text that fits on one line ends here on the second pass, so the result then holds no
        // line break.
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        // Marks where the laid-out text ends. If 100 characters break after 44 and again after 86,
        // consumed finishes at 86, and 86 < 100 shows that text was left out; at 100 the lines are
        // returned uncut.
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (consumed < text.size() && !lines.isEmpty()) {
        // Text remains: the second line takes the rest, cut with an ellipsis.
        const QFontMetrics metrics(font);
        const int last = static_cast<int>(lines.size()) - 1;
        const int start = last == 0 ? 0 : static_cast<int>(text.indexOf(lines[last]));
        lines[last] = metrics.elidedText(text.mid(start).simplified(), Qt::ElideRight, width);
    }
    return lines.join(QLatin1Char('\n'));
}

// A selection without a route, which includes any case where route returns nothing, leaves tool,
// mode and scroll position as they were.
void EditorInspectorView::focusOn(const std::optional<TimelineSelection>& selection) {
    const std::optional<InspectorRoute> route =
        InspectorSections::route(selection, editor_.project().editActions);
    if (!route) {
        return;
    }
    editor_.setSelectedTool(route->tool);
    setMode(route->mode);
    const QString title = route->cardTitle;
    // Waits one turn of the event loop so that a list setMode has just built or shown can settle
    // first. The title is carried instead of a card pointer, so scrollTo checks afresh whether the
    // card is shown.
    QTimer::singleShot(0, this, [this, title] { scrollTo(title); });
}

void EditorInspectorView::scrollTo(const QString& title) {
    InspectorSectionCard* target = card(title);
    if (!target) {
        return;
    }
    QWidget* content = scroll_->widget();
    // Applies any pending layout change now; otherwise the position measured next could be from
    // before cards were shown or hidden.
    content->layout()->activate();
    // Measured from the top of the scrolled content, which is the scroll bar's own scale: a card
    // 640 pixels down gives the value 640. The bar limits values to its maximum, so a card near
    // the end stops below the top edge.
    const int y = target->mapTo(content, QPoint(0, 0)).y();
    // No start value is set, so the movement begins from wherever the bar stands. The animation
    // deletes itself when it stops, and the panel as parent covers being destroyed midway.
    auto* animation = new QPropertyAnimation(scroll_->verticalScrollBar(), "value", this);
    animation->setDuration(200);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setEndValue(y);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void EditorInspectorView::showCaptionEditor() {
    if (captionEditor_) {
        captionEditor_->raise();
        return;
    }
    auto* sheet = new CaptionEditorView(editor_, files_, this);
    // Closing deletes the sheet, and captionEditor_ is a QPointer that turns null with it, so the
    // check at the top lets a new sheet be made next time.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    captionEditor_ = sheet;
    sheet->open();
}

void EditorInspectorView::saveProject() {
    try {
        editor_.saveProject();
        setStatusMessage(QStringLiteral("Project saved."));
    } catch (const Error& error) {
        setStatusMessage(QStringLiteral("Save failed: ") + error.userMessage());
    }
}

void EditorInspectorView::exportSettings() {
    const std::optional<QString> path = files_.saveFile(this, QString(), FileKind::json(),
                                                        QStringLiteral("quillorbit-settings.json"));
    // No path means no file was chosen; the status line then keeps its earlier message.
    if (!path) {
        return;
    }
    try {
        // The snapshot is taken after the file panel returns, so it holds the project as it stands
        // at the moment of writing.
        JsonFile::write(*path, ProjectSettingsSnapshot::of(editor_.project()).encoded());
        setStatusMessage(QStringLiteral("Settings exported."));
    } catch (const Error& error) {
        setStatusMessage(QStringLiteral("Export failed: ") + error.userMessage());
    }
}

void EditorInspectorView::importSettings() {
    // The disabled button alone would not stop a direct call, as this method is public.
    if (importingSettings_) {
        return;
    }
    const std::optional<QString> path = files_.openFile(this, QString(), {FileKind::json()});
    if (!path) {
        return;
    }
    // Set only once a file is chosen, so the early return above has no state to restore. From here
    // on, finishImport is what resets the flag and the button.
    importingSettings_ = true;
    importButton_->setEnabled(false);
    setStatusMessage(QStringLiteral("Importing settings..."));
    // Carries the result from the background read to finishImport: bytes on success, otherwise a
    // message. An empty failure is what counts as success.
    struct Read {
        QByteArray bytes;
        QString failure;
    };
    // Dropped when the panel is gone by the time the read ends.
    runInBackground(
        this,
        [path = *path]() -> Read {
            // Uses only its own copy of the path and never the panel, which may be destroyed while
            // the read runs. An Error is turned into text here so that it travels back as data.
            try {
                return {ProjectSettingsImport::readData(path), {}};
            } catch (const Error& error) {
                return {{}, error.userMessage()};
            }
        },
        [this](const Read& read) { finishImport(read.bytes, read.failure); });
}

void EditorInspectorView::finishImport(const QByteArray& bytes, const QString& failure) {
    // Reset before anything can return or throw, so another import is possible after a failed one
    // as well.
    importingSettings_ = false;
    importButton_->setEnabled(true);
    if (!failure.isEmpty()) {
        setStatusMessage(QStringLiteral("Import failed: ") + failure);
        return;
    }
    try {
        // Applied to the project as it is now: edits made during the read are kept.
        const ProjectSettingsImport::Outcome outcome =
            ProjectSettingsImport::apply(bytes, editor_.project());
        editor_.changeProject([&](RecordingProject& p) { p = outcome.project; });
        setStatusMessage(ProjectSettingsImport::importedStatus(outcome.droppedFiles));
    } catch (const Error& error) {
        setStatusMessage(QStringLiteral("Import failed: ") + error.userMessage());
    }
}

}  // namespace quillorbit
