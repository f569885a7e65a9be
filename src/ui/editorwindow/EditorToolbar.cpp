/*
 * Builds the editor's top row and keeps it in step with the model and the status line. The
 * constructor makes the widgets, connects them, and then runs each refresh method once to show the
 * starting state. From then on signals drive the refreshes, while clicks go to the model, to the
 * action registry, or out as signals that the window answers. The time is pulled through the
 * currentTime_ function, so a time change is merely a prompt to redraw.
 */
#include "ui/editorwindow/EditorToolbar.h"

#include "editor/EditorVM.h"
#include "ui/commands/EditorActionRegistry.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/editorwindow/EditorActionsMenu.h"
#include "ui/editorwindow/EditorOperations.h"
#include "ui/editorwindow/EditorWindowTexts.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillorbit {

namespace {
// One button of the tool picker. Plain character pointers let the table be constexpr; buildPicker
// turns them into QStrings, reading them as Latin-1.
struct ToolSegment {
    EditorTool tool;
    const char* title;
    const char* symbol;
};
// The order here is the order of the buttons from left to right. A tool missing from the table has
// no button, which refreshPicker allows for.
constexpr ToolSegment kSegments[] = {
    {EditorTool::timeline, "Timeline", "timeline.selection"},
    {EditorTool::cut, "Cut", "scissors"},
    {EditorTool::effects, "Effects", "slider.horizontal.3"},
    {EditorTool::speed, "Speed", "speedometer"},
    {EditorTool::zoom, "Zoom", "plus.magnifyingglass"},
};

// One line cut to the label's width; the whole text, wrapped, in the tooltip when it was cut.
void setElided(QLabel* label, const QString& text) {
    // At least one pixel, so the elision gets a positive width even when the label has been
    // squeezed to nothing.
    const int width = std::max(label->width(), 1);
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, width));
    // Shown text equal to the full text means nothing was cut. The paragraph tag makes Qt treat
    // the tooltip as rich text, which wraps; escaping keeps a title such as "A < B" from being
    // read as markup.
    label->setToolTip(label->text() == text
                          ? QString()
                          : QStringLiteral("<p>") + text.toHtmlEscaped() + QStringLiteral("</p>"));
}
}  // namespace

// The editor, the operations and the action registry are held by reference, the registry inside
// the click handlers, so they must outlive the toolbar.
EditorToolbar::EditorToolbar(EditorVM& editor, EditorOperations& operations,
                             EditorActionRegistry& actions, std::function<double()> currentTime,
                             QWidget* parent)
    : QWidget(parent),
      editor_(editor),
      operations_(operations),
      currentTime_(std::move(currentTime)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(2);
    title_ = new QLabel(this);
    Style::apply(title_, TextStyle::headline);
    status_ = new QLabel(this);
    Style::apply(status_, TextStyle::caption, NamedColor::secondary);
    for (QLabel* label : {title_, status_}) {
        // Ignoring the width hint keeps a long title or message from widening the row or the
        // window. The labels take the space that is left, down to 60 pixels, and setElided cuts
        // the text to fit.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setMinimumWidth(60);
        titleBlock->addWidget(label);
    }
    row->addLayout(titleBlock, 1);

    row->addWidget(buildPicker());

    // Must exist before the first addIconButton call, which makes its buttons children of this
    // widget and adds them to its layout.
    iconRow_ = new QWidget(this);
    auto* icons = new QHBoxLayout(iconRow_);
    icons->setContentsMargins(0, 0, 0, 0);
    icons->setSpacing(2);
    row->addWidget(iconRow_);
    connect(addIconButton(QStringLiteral("command"), QStringLiteral("Command menu")),
            &QToolButton::clicked, this, &EditorToolbar::commandPaletteRequested);
    connect(addIconButton(QStringLiteral("keyboard"), QStringLiteral("Keyboard shortcuts")),
            &QToolButton::clicked, this, &EditorToolbar::shortcutSettingsRequested);
    connect(addIconButton(QStringLiteral("arrow.up.left.and.arrow.down.right"),
                          QStringLiteral("Open full preview")),
            &QToolButton::clicked, this, &EditorToolbar::fullPreviewRequested);
    // The help texts double as lookup keys: refreshButtons finds Undo, Redo and the delete button
    // by them, so a changed wording here must be changed there too.
    connect(addIconButton(QStringLiteral("arrow.uturn.backward"), QStringLiteral("Undo")),
            &QToolButton::clicked, &editor_, &EditorVM::undo);
    connect(addIconButton(QStringLiteral("arrow.uturn.forward"), QStringLiteral("Redo")),
            &QToolButton::clicked, &editor_, &EditorVM::redo);
    // Goes through the registry, so the button runs the same action as the delete shortcut that
    // the window receives.
    connect(addIconButton(QStringLiteral("trash"), QStringLiteral("Delete selected timeline item")),
            &QToolButton::clicked, this,
            [&actions] { actions.trigger(QStringLiteral("selection.delete")); });

    more_ = new QToolButton(this);
    more_->setIcon(Symbols::icon(QStringLiteral("ellipsis.circle")));
    more_->setToolTip(QStringLiteral("More actions"));
    // A click opens the menu at once; the button has no action of its own.
    more_->setPopupMode(QToolButton::InstantPopup);
    more_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    more_->setFixedSize(40, 30);
    more_->setFocusPolicy(Qt::TabFocus);
    menu_ = new EditorActionsMenu(actions, more_);
    more_->setMenu(menu_);
    row->addWidget(more_);

    smartFinish_ = new QPushButton(Symbols::icon(QStringLiteral("wand.and.stars")),
                                   QStringLiteral("Smart Finish"), this);
    smartFinish_->setToolTip(QStringLiteral("Prepare project settings without rendering a file"));
    connect(smartFinish_, &QPushButton::clicked, this,
            [&actions] { actions.trigger(QStringLiteral("finish.smartFinish")); });
    row->addWidget(smartFinish_);

    export_ = new QPushButton(Symbols::icon(QStringLiteral("square.and.arrow.up")),
                              QStringLiteral("Export"), this);
    export_->setDefault(true);
    export_->setToolTip(QStringLiteral(
        "Render the current project to a video file, share page, clipboard reference, or cloud "
        "link"));
    connect(export_, &QPushButton::clicked, this, &EditorToolbar::exportRequested);
    row->addWidget(export_);
    for (QPushButton* button : {smartFinish_, export_}) {
        // Tab reaches these buttons, but a click does not take the keyboard from the preview or
        // timeline, where the arrow keys act.
        button->setFocusPolicy(Qt::TabFocus);
        button->setAutoDefault(false);
    }

    connect(&operations_, &EditorOperations::statusMessageChanged, this,
            &EditorToolbar::refreshStatus);
    // A project change can alter the title and also the duration, which is part of the status
    // line's time readout.
    connect(&editor_, &EditorVM::projectChanged, this, [this] {
        refreshTitle();
        refreshStatus();
    });
    // The three signals share one signature, so one loop can connect them to the same slot.
    for (auto signal : {&EditorVM::undoStackChanged, &EditorVM::redoStackChanged,
                        &EditorVM::selectedTimelineItemChanged}) {
        connect(&editor_, signal, this, &EditorToolbar::refreshButtons);
    }
    connect(&editor_, &EditorVM::selectedToolChanged, this, &EditorToolbar::refreshPicker);
    // Signals tell of later changes only, so the present state is drawn here. This has to come
    // last: the refresh methods use the labels, buttons and picker without checking that they were
    // made.
    refreshTitle();
    refreshStatus();
    refreshButtons();
    refreshPicker();
}

// Makes both the picker widget and the button group tools_, on which toolButton and refreshPicker
// depend.
QWidget* EditorToolbar::buildPicker() {
    picker_ = new QWidget(this);
    picker_->setFixedWidth(kPickerWidth);
    auto* row = new QHBoxLayout(picker_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* caption = new QLabel(QStringLiteral("Tool"), picker_);
    row->addWidget(caption);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    row->addLayout(segments, 1);
    tools_ = new QButtonGroup(this);
    // Checking one button unchecks the previous one, so refreshPicker has just the new one to set.
    tools_->setExclusive(true);
    for (const ToolSegment& segment : kSegments) {
        auto* button = new QToolButton(picker_);
        button->setText(QString::fromLatin1(segment.title));
        button->setIcon(Symbols::icon(QString::fromLatin1(segment.symbol)));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setFocusPolicy(Qt::TabFocus);
        // The enum value serves as the button's id; toolButton casts the same way to find it, and
        // the click handler casts back.
        tools_->addButton(button, static_cast<int>(segment.tool));
        segments->addWidget(button);
    }
    // idClicked comes from user clicks and not from setChecked, so refreshPicker can follow the
    // model without setting the tool a second time.
    connect(tools_, &QButtonGroup::idClicked, this,
            [this](int id) { editor_.setSelectedTool(static_cast<EditorTool>(id)); });
    return picker_;
}

QToolButton* EditorToolbar::addIconButton(const QString& symbol, const QString& help) {
    auto* button = new QToolButton(iconRow_);
    button->setIcon(Symbols::icon(symbol));
    button->setToolTip(help);
    button->setAutoRaise(true);
    button->setFixedSize(30, 30);
    button->setFocusPolicy(Qt::TabFocus);
    iconRow_->layout()->addWidget(button);
    return button;
}

// Null when the picker has no button for the tool.
QAbstractButton* EditorToolbar::toolButton(EditorTool tool) const {
    return tools_->button(static_cast<int>(tool));
}

// Searches the icon row for an exact match of the tooltip and gives null when there is none. The
// "More actions" button sits outside that row and is not found here.
QToolButton* EditorToolbar::iconButton(const QString& help) const {
    for (auto* button : iconRow_->findChildren<QToolButton*>()) {
        if (button->toolTip() == help) {
            return button;
        }
    }
    return nullptr;
}

// The value passed in is not used: refreshStatus asks currentTime_, so the readout has a single
// source for the time.
void EditorToolbar::setCurrentTime(double) {
    refreshStatus();
}

void EditorToolbar::refreshStatus() {
    // Without a time function the model's playhead stands in.
    const double time = currentTime_ ? currentTime_() : editor_.playheadTime();
    // The uncut text is kept, so that a resize can shorten it afresh instead of cutting an already
    // shortened one.
    statusText_ =
        EditorWindowTexts::statusLine(operations_.statusMessage(), time, editor_.duration());
    setElided(status_, statusText_);
}

void EditorToolbar::refreshTitle() {
    setElided(title_, editor_.project().title);
}

// The lookups are not checked for null because the constructor has made these three buttons under
// the same texts.
void EditorToolbar::refreshButtons() {
    iconButton(QStringLiteral("Undo"))->setEnabled(!editor_.undoStack().isEmpty());
    iconButton(QStringLiteral("Redo"))->setEnabled(!editor_.redoStack().isEmpty());
    iconButton(QStringLiteral("Delete selected timeline item"))
        ->setEnabled(editor_.selectedTimelineItem().has_value());
}

void EditorToolbar::refreshPicker() {
    // A tool without a button leaves the previous one checked.
    if (QAbstractButton* button = toolButton(editor_.selectedTool())) {
        button->setChecked(true);
    }
}

void EditorToolbar::resizeEvent(QResizeEvent* event) {
    // The texts were cut for the old width, so both are cut again. The status reuses the stored
    // text, as its content has not changed.
    QWidget::resizeEvent(event);
    refreshTitle();
    setElided(status_, statusText_);
}

}  // namespace quillorbit
