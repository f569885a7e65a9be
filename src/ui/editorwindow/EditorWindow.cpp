/*
 * Assembles one editor window: it owns the model, the operations, the actions and the export
 * objects, and lays out views that refer to them. Time flows from the transport row through
 * currentTimeChanged to the preview and the toolbar; tool changes flow from the model to the
 * timeline and the tool panel. Toolbar signals, bus commands and keys end in the same show, open
 * and playback methods. Closing goes through shutdown, which sets shutDown_, ends or hands over a
 * running export and writes the document; methods that open sheets check that flag. The destructor
 * then deletes the views before the objects they use.
 */
#include "ui/editorwindow/EditorWindow.h"

#include "editor/EditorPreviewServices.h"
#include "editor/EditorVM.h"
#include "export/ExportDelivery.h"
#include "export/ExportVM.h"
#include "model/ProjectLibrary.h"
#include "platform/base/ExceptionBoundary.h"
#include "ui/commands/CommandPalette.h"
#include "ui/commands/EditorActionRegistry.h"
#include "ui/commands/KeyboardShortcutManager.h"
#include "ui/commands/ShortcutAction.h"
#include "ui/commands/ShortcutSettingsSheet.h"
#include "ui/common/CommandBus.h"
#include "ui/common/QtFilePanel.h"
#include "ui/common/Style.h"
#include "ui/editorwindow/EditorActionSet.h"
#include "ui/editorwindow/EditorKeyFilter.h"
#include "ui/editorwindow/EditorOperations.h"
#include "ui/editorwindow/EditorToolbar.h"
#include "ui/editorwindow/ExportKeeper.h"
#include "ui/editorwindow/ExportSheet.h"
#include "ui/editorwindow/FullPreviewSheet.h"
#include "ui/editorwindow/PreviewArea.h"
#include "ui/editorwindow/ToolPanelArea.h"
#include "ui/editorwindow/TransportRow.h"
#include "ui/inspector/EditorInspectorView.h"
#include "ui/timeline/TimelineView.h"
#include "ui/tools/CaptionEditorView.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quillorbit {

namespace {
// Whether a sheet is on screen; a closed one still waiting for deletion is not.
template <class T>
bool isOpen(const QPointer<T>& sheet) {
    return sheet && sheet->isVisible();
}

// A plain child widget lets its parent show through, so the palette colour has an effect only with
// automatic filling switched on.
void paintBackground(QWidget* widget, NamedColor color) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Style::color(color));
    widget->setPalette(palette);
}
}  // namespace

// The order of construction matters: model, operations and actions come first because the views
// take references to them, and the starting state is applied once the views exist.
EditorWindow::EditorWindow(const RecordingProject& project, SettingsStore& settings,
                           CommandBus& bus, KeyboardShortcutManager& shortcuts,
                           EditorWindowServices services, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      bus_(bus),
      shortcuts_(shortcuts),
      filePanel_(services.filePanel ? std::move(services.filePanel)
                                    : std::make_shared<QtFilePanel>()),
      exportSheetServices_(std::move(services.exportSheetServices)),
      previewClock_(std::move(services.previewClock)),
      documentPath_(services.editor.documentPath),
      exportKeeper_(services.exportKeeper) {
    setWindowTitle(project.title);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // Has to happen before the services are moved into the model. The warm-up window switches it
    // off, so its absent services stay absent.
    if (services.fillPreviewServices) {
        EditorPreviewServices::fillAbsent(services.editor);
    }
    // This moves services.editor away, which is why documentPath_ was copied from it in the
    // initializer list.
    editor_ =
        std::make_unique<EditorVM>(project, std::move(services.editor), services.mediaLoading);
    exportVM_ = services.makeExportController ? services.makeExportController()
                                              : std::make_unique<ExportVM>();
    exportVM_->setProject(project);
    // Held by a unique_ptr and given no QObject parent, so it has one owner; `this` is merely the
    // widget its file panels open over.
    operations_ = std::make_unique<EditorOperations>(*editor_, *filePanel_, this);
    actions_ = std::make_unique<EditorActionRegistry>();
    // The callbacks are for what the operations cannot do themselves: opening the window's sheets
    // and reading its time. They run later, so it does not matter that the transport row is not
    // built yet.
    EditorActionSet::install(*actions_, *operations_,
                             {[this] { showCaptionEditor(); }, [this] { openExportSheet(); },
                              [this] { showFullPreview(); }, [this] { return currentTime(); }});
    // What the inspector started, the inspector shows.
    connect(actions_.get(), &EditorActionRegistry::statusReported, operations_.get(),
            [this](const QString&, const QString& status, ActionSurface from) {
                // Runs from other surfaces are left out, so that a result is not reported in two
                // places.
                if (from == ActionSurface::window) {
                    operations_->setStatusMessage(status);
                }
            });
    // Only created here; showEvent installs it and hideEvent removes it. The last function lets
    // the filter know when the shortcut settings are recording a key, which must not run an action
    // then.
    keyFilter_ = std::make_unique<EditorKeyFilter>(
        this,
        [this](int key, Qt::KeyboardModifiers modifiers) {
            return actions_->triggerKey(key, modifiers);
        },
        [this] { return shortcuts_.isCapturingShortcut(); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The toolbar spans the window: its picker and buttons need more than the left column
    // has at the smallest window size.
    auto* toolbarRow = new QWidget(this);
    paintBackground(toolbarRow, NamedColor::windowBackground);
    auto* toolbarLayout = new QHBoxLayout(toolbarRow);
    toolbarLayout->setContentsMargins(16, 12, 16, 12);
    toolbarLayout->setSpacing(12);
    // The toolbar reads the time while it is being constructed, before the transport row exists;
    // currentTime answers 0 until then.
    toolbar_ = new EditorToolbar(
        *editor_, *operations_, *actions_, [this] { return currentTime(); }, toolbarRow);
    toolbarLayout->addWidget(toolbar_);
    column->addWidget(toolbarRow);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    column->addWidget(rule);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    // The stretch gives extra window width to the left column, and the inspector keeps its own.
    body->addWidget(buildLeftColumn(), 1);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    // A hairline. At the smallest width the left column's 720 and the inspector's 320 fill the
    // window's 1040 whole, and the divider lies over the left column's last pixel.
    divider->setFixedWidth(1);
    divider->setObjectName(QStringLiteral("editorDivider"));
    body->addWidget(divider);
    inspector_ = new EditorInspectorView(*editor_, *filePanel_, this, nullptr, actions_.get());
    body->addWidget(inspector_);
    column->addLayout(body, 1);

    connect(toolbar_, &EditorToolbar::commandPaletteRequested, this,
            &EditorWindow::showCommandPalette);
    connect(toolbar_, &EditorToolbar::shortcutSettingsRequested, this,
            &EditorWindow::showShortcutSettings);
    connect(toolbar_, &EditorToolbar::fullPreviewRequested, this, &EditorWindow::showFullPreview);
    connect(toolbar_, &EditorToolbar::exportRequested, this, &EditorWindow::openExportSheet);
    connect(inspector_, &EditorInspectorView::exportRequested, this,
            &EditorWindow::openExportSheet);
    // The bus carries commands for others as well, so handleCommand sorts out the names that
    // concern this window.
    connect(&bus_, &CommandBus::posted, this,
            [this](const QString& name, const QVariantMap&) { handleCommand(name); });
    connect(editor_.get(), &EditorVM::selectedToolChanged, this,
            &EditorWindow::selectedToolChanged);
    connect(editor_.get(), &EditorVM::projectChanged, this,
            [this] { setWindowTitle(editor_->project().title); });
    // The targets are made in buildLeftColumn, so this cannot move up to where the filter is
    // created.
    keyFilter_->setArrowTargets({timeline_, previewArea_});
    // The signals connected above report changes only; these two calls bring the timeline, tool
    // panel, preview and readout to the starting tool and time.
    selectedToolChanged();
    currentTimeChanged(transport_->currentTime());
}

EditorWindow::~EditorWindow() {
    // First, because the filter's functions reach into this window and its actions, which are
    // about to go.
    keyFilter_->remove();
    // The views observe the model and the operations: they go first.
    const QObjectList kids = children();
    for (QObject* child : kids) {
        if (child->isWidgetType()) {
            delete child;
        }
    }
}

// Makes the preview over the transport row, timeline and tool panel. It sets the pointers that
// currentTimeChanged and selectedToolChanged use unchecked, so it must run before either of them.
QWidget* EditorWindow::buildLeftColumn() {
    leftColumn_ = new QWidget(this);
    leftColumn_->setObjectName(QStringLiteral("editorLeftColumn"));
    leftColumn_->setMinimumWidth(kMinimumLeftColumnWidth);
    auto* column = new QVBoxLayout(leftColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    previewArea_ = new PreviewArea(*editor_, previewClock_, leftColumn_);
    connect(previewArea_, &PreviewArea::clicked, this, &EditorWindow::togglePlayback);
    // The preview takes the spare height; the area below it keeps the height its contents ask for.
    column->addWidget(previewArea_, 1);

    auto* timelineArea = new QWidget(leftColumn_);
    paintBackground(timelineArea, NamedColor::windowBackground);
    auto* stack = new QVBoxLayout(timelineArea);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(10);
    transport_ = new TransportRow(*editor_, 48, timelineArea);
    connect(transport_, &TransportRow::currentTimeChanged, this, &EditorWindow::currentTimeChanged);
    stack->addWidget(transport_);
    timeline_ = new TimelineView(*editor_, settings_, false, timelineArea);
    stack->addWidget(timeline_);
    toolPanel_ = new ToolPanelArea(*editor_, timelineArea);
    stack->addWidget(toolPanel_);
    column->addWidget(timelineArea);
    return leftColumn_;
}

double EditorWindow::currentTime() const {
    // Zero while the window is still being built and has no transport row.
    return transport_ ? transport_->currentTime() : 0;
}

// This accessor and the four after it give null before the first opening and again once the closed
// sheet has been deleted. Between closing and deletion the pointer is still set, which is why
// isOpen also asks for visibility.
ExportSheet* EditorWindow::exportSheet() const {
    return exportSheet_;
}

CaptionEditorView* EditorWindow::captionEditor() const {
    return captionEditor_;
}

CommandPalette* EditorWindow::commandPalette() const {
    return commandPalette_;
}

ShortcutSettingsSheet* EditorWindow::shortcutSettings() const {
    return shortcutSettings_;
}

FullPreviewSheet* EditorWindow::fullPreview() const {
    return fullPreview_;
}

std::optional<QString> EditorWindow::statusMessage() const {
    return operations_->statusMessage();
}

// The one place that passes the time on, so the preview and the readout show the same moment.
void EditorWindow::currentTimeChanged(double seconds) {
    previewArea_->setTime(seconds);
    toolbar_->setCurrentTime(seconds);
}

void EditorWindow::selectedToolChanged() {
    const EditorTool tool = editor_->selectedTool();
    // The timeline has its full form with the timeline tool alone; with Cut or Zoom, for example,
    // it is compact and the tool panel shows that tool.
    timeline_->setCompact(tool != EditorTool::timeline);
    toolPanel_->showTool(tool);
}

void EditorWindow::togglePlayback() {
    transport_->togglePlayback();
}

// Shows the sheet without waiting for it: open() returns at once and the sheet deletes itself when
// closed. It must therefore be made with new, and be remembered only in a pointer that clears
// itself.
void EditorWindow::present(QDialog* sheet) {
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

void EditorWindow::openExportSheet() {
    if (shutDown_) {
        return;
    }
    // Handed over before saving, so the export works on the current edits even when the save
    // fails.
    exportVM_->setProject(editor_->project());
    try {
        // A failed save is reported in the status line but does not hold up the export, which
        // takes its project from memory.
        editor_->saveProject();
    } catch (...) {
        operations_->setStatusMessage(QStringLiteral("Save failed: ") +
                                      errorMessage(std::current_exception()));
    }
    // Checked after the project was handed over and saved, so asking again with the sheet open
    // still refreshes what it will export.
    if (isOpen(exportSheet_)) {
        exportSheet_->raise();
        exportSheet_->activateWindow();
        return;
    }
    ExportSheetServices services =
        exportSheetServices_ ? exportSheetServices_() : ExportSheetServices{};
    // Made once and shared by later sheets, so an export whose sheet was closed is still known to
    // the next one. The services are passed here before they are moved into the sheet below.
    if (!exportDelivery_) {
        exportDelivery_ = std::make_unique<ExportDelivery>(*exportVM_, services);
        // Tied to the creation of the delivery: connecting again for each sheet would report every
        // step more than once.
        followExports();
    }
    exportSheet_ = new ExportSheet(*exportVM_, std::move(services), this, exportDelivery_.get());
    present(exportSheet_);
}

void EditorWindow::followExports() {
    ExportDelivery* delivery = exportDelivery_.get();
    if (exportKeeper_) {
        exportKeeper_->watch(delivery);
    }
    // The status line follows every export: its progress while it runs (the sheet may be
    // closed meanwhile), then its outcome, which replaces what the line said before.
    connect(delivery, &ExportDelivery::progressChanged, this, [this](int value) {
        const QString text = ExportSheetLogic::progressText(value);
        // Compared with what the line says now, not with the last progress value. A repeated value
        // causes no redraw, yet if another message came in between, the next report puts the
        // progress back.
        if (!shutDown_ && operations_->statusMessage() != text) {
            operations_->setStatusMessage(text);
        }
    });
    connect(delivery, &ExportDelivery::ended, this,
            [this](ExportDestination destination, const QFuture<ExportDelivery::Result>& future) {
                // Once the window has shut down its status line is no longer written to; an
                // adopted export is reported through the keeper.
                if (shutDown_) {
                    return;
                }
                const ExportSheetLogic::DeliveryOutcome outcome =
                    ExportSheetLogic::deliveryOutcome(future);
                // An open sheet reports a failure on standard output itself.
                operations_->setStatusMessage(
                    isOpen(exportSheet_) ? ExportSheetLogic::outcomeText(destination, outcome)
                                         : ExportSheet::outcomeText(outcome, destination));
            });
}

void EditorWindow::showFullPreview() {
    if (shutDown_) {
        return;
    }
    if (!isOpen(fullPreview_)) {
        // Shares the clock given to the embedded preview, so a clock supplied with the services
        // drives both.
        fullPreview_ = new FullPreviewSheet(*editor_, previewClock_, this);
        present(fullPreview_);
    }
}

void EditorWindow::showCommandPalette() {
    // A palette that is already open is left as it is; a second request does not stack another on
    // top.
    if (shutDown_ || isOpen(commandPalette_)) {
        return;
    }
    commandPalette_ = new CommandPalette(*actions_, this);
    present(commandPalette_);
}

void EditorWindow::showShortcutSettings() {
    if (shutDown_ || isOpen(shortcutSettings_)) {
        return;
    }
    shortcutSettings_ = new ShortcutSettingsSheet(shortcuts_, this);
    present(shortcutSettings_);
}

void EditorWindow::showCaptionEditor() {
    if (shutDown_ || isOpen(captionEditor_)) {
        return;
    }
    captionEditor_ = new CaptionEditorView(*editor_, *filePanel_, this);
    present(captionEditor_);
}

void EditorWindow::handleCommand(const QString& name) {
    if (shutDown_ || !name.startsWith(QLatin1String("Shortcut."))) {
        return;
    }
    // The prefix "Shortcut." is 9 characters long, so mid(9) leaves the title. A title that
    // matches no action is ignored.
    const auto action = ShortcutActions::fromTitle(name.mid(9));
    if (!action) {
        return;
    }
    switch (*action) {
        case ShortcutAction::playPause:
            togglePlayback();
            break;
        case ShortcutAction::fullPreview:
            showFullPreview();
            break;
        // An editor window has no recording to stop, so this command pauses playback.
        case ShortcutAction::stopRecording:
            editor_->pausePlayback();
            break;
        case ShortcutAction::deleteSelection:
            // Runs the registered action, so the deletion is reported in the status line as it is
            // from the toolbar; undo and redo go straight to the model.
            actions_->trigger(QStringLiteral("selection.delete"));
            break;
        case ShortcutAction::undo:
            editor_->undo();
            break;
        case ShortcutAction::redo:
            editor_->redo();
            break;
        case ShortcutAction::seekForward:
            // Jumps are 5 seconds from the playhead: at 12 s, forward asks for 17 and backward for
            // 7.
            editor_->seek(editor_->playheadTime() + 5);
            break;
        case ShortcutAction::seekBackward:
            editor_->seek(editor_->playheadTime() - 5);
            break;
        case ShortcutAction::exportVideo:
            openExportSheet();
            break;
        case ShortcutAction::commandMenu:
            showCommandPalette();
            break;
        case ShortcutAction::showShortcuts:
            showShortcutSettings();
            break;
        // Starting a recording is not this window's business; the cases are listed so that the
        // switch names these actions openly.
        case ShortcutAction::newRecording:
        case ShortcutAction::toggleRecording:
            break;
    }
}

// A path function given with the services comes first; otherwise the project library decides from
// the project's id.
QString EditorWindow::documentPath() const {
    const QUuid id = editor_->project().id;
    return documentPath_ ? documentPath_(id) : ProjectLibrary::documentPath(id);
}

// Winds the window down once and returns the text of a failed save, or nothing. A second call
// returns nothing whatever the first one met, so the caller of the first has to keep its answer.
std::optional<QString> EditorWindow::shutdown() {
    if (shutDown_) {
        return std::nullopt;
    }
    // Set before anything else, because the steps below can set off signals and commands, whose
    // handlers check this flag before they open a sheet or write to the status line.
    shutDown_ = true;
    editor_->pausePlayback();
    editor_->cancelBackgroundWork();
    // A sheet that was not opened, or is already deleted, is null here. Rejecting closes the
    // others as if the user had cancelled them.
    for (QDialog* sheet : std::initializer_list<QDialog*>{
             exportSheet_, captionEditor_, commandPalette_, shortcutSettings_, fullPreview_}) {
        if (sheet) {
            sheet->reject();
        }
    }
    // The closed sheet goes now: it follows the delivery, which may leave with the keeper.
    delete exportSheet_.data();
    // A finished or idle delivery needs nothing and goes with the window. A running one is either
    // handed to the keeper or cancelled.
    if (exportDelivery_ && exportDelivery_->isRunning()) {
        if (exportKeeper_) {
            // The export goes on beyond the window and reports at the application's level.
            disconnect(exportDelivery_.get(), nullptr, this, nullptr);
            // The two move together because the delivery was built on this ExportVM and must not
            // outlive it. Both members are null from here on, so nothing after this may use them.
            exportKeeper_->adopt(std::move(exportDelivery_), std::move(exportVM_));
        } else if (auto running = exportDelivery_->running()) {
            // It goes with the window: a cancelled export removes its partial files.
            running->future.cancel();
        }
    }
    std::optional<QString> failure;
    try {
        // Sanitizing works on a copy, so the project held by the model stays as the user left it.
        RecordingProject copy = editor_->project();
        copy.sanitizeForUse();
        copy.writeFile(documentPath());
    } catch (...) {
        // Kept rather than returned at once: the key filter must still come off and closed() must
        // still be emitted.
        failure = QStringLiteral("Save failed: ") + errorMessage(std::current_exception());
    }
    // Removal is also asked for on hiding and in the destructor, so remove() has to bear being
    // called when the filter is already gone.
    keyFilter_->remove();
    // Comes after the write attempt, so a listener that reads the document does not get there
    // before it. The guard at the top makes this a single emission per window.
    emit closed();
    return failure;
}

void EditorWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window shown again after shutdown gets no key handling, since its actions should no longer
    // run.
    if (!shutDown_) {
        keyFilter_->install();
    }
    // The preview takes the keyboard first, so the arrows move the playhead from the start
    // (a toolbar button would otherwise get it).
    if (!focusWidget() || toolbar_->isAncestorOf(focusWidget())) {
        previewArea_->setFocus(Qt::OtherFocusReason);
    }
}

void EditorWindow::hideEvent(QHideEvent* event) {
    // While the window is hidden its keys must not run actions; showEvent puts the filter back.
    keyFilter_->remove();
    QWidget::hideEvent(event);
}

void EditorWindow::closeEvent(QCloseEvent* event) {
    // Does nothing if the owner has already called shutdown. The close is accepted in either case,
    // so it is not held up by the outcome of the save.
    shutdown();
    event->accept();
}

}  // namespace quillorbit
