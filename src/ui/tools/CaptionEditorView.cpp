/*
 * Runs the sheet in which captions are listed, edited, cleaned, imported and exported. The editor
 * holds the stored captions: its change signals lead to syncRows(), which brings the model up to
 * date, and to refresh(), which sets labels and buttons. Row widgets are opened for the rows
 * within the viewport: showRowsOnScreen() has the view open them through the delegate, which calls
 * makeRow(), and closes those scrolled away after keeping their typed text as a draft in the
 * model. Finished edits return to the editor through applyRow().
 */
#include "ui/tools/CaptionEditorView.h"

#include "editor/EditorVM.h"
#include "ui/common/FilePanel.h"
#include "ui/common/FutureCallbacks.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/tools/CaptionListModel.h"
#include "ui/tools/CaptionListView.h"
#include "ui/tools/CaptionRowDelegate.h"
#include "ui/tools/CaptionSegmentRow.h"
#include "ui/tools/ToolCommit.h"
#include "ui/tools/ToolWidgets.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>

namespace quillorbit {

CaptionEditorView::CaptionEditorView(EditorVM& editor, FilePanel& panels, QWidget* parent)
    : QDialog(parent), editor_(editor), panels_(panels) {
    setWindowTitle(QStringLiteral("Captions"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(760, 560);
    // The signal connected below reports only later changes, so the message the editor already has
    // is taken over here.
    status_.editorChanged(editor_.captionStatusMessage());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(ToolWidgets::divider(this));
    content_ = new QStackedWidget(this);
    model_ = new CaptionListModel(this);
    delegate_ = new CaptionRowDelegate(
        *model_,
        [this](const QModelIndex& index, QWidget* parent) { return makeRow(index, parent); }, this);
    list_ = new CaptionListView(content_);
    list_->setItemDelegate(delegate_);
    list_->setModel(model_);
    // Resizes of the viewport reach eventFilter(), which measures the rows again and opens those
    // that came into view.
    list_->viewport()->installEventFilter(this);
    // A reset closes every row (the view releases its editors).
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { openRows_.clear(); });
    // Scrolling and a changed range can both bring other rows into the viewport, so each leads to
    // a new pass over the open rows.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &CaptionEditorView::showRowsOnScreen);
    connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &CaptionEditorView::showRowsOnScreen);
    // The order of the pages matters: refresh() and showsEmptyState() address the list as page 0
    // and the empty state as page 1.
    content_->addWidget(list_);
    content_->addWidget(makeEmptyState());
    layout->addWidget(content_, 1);
    layout->addWidget(ToolWidgets::divider(this));
    layout->addWidget(makeFooter());

    connect(&editor_, &EditorVM::captionSegmentsChanged, this, &CaptionEditorView::syncRows);
    connect(&editor_, &EditorVM::captionStatusMessageChanged, this, [this] {
        status_.editorChanged(editor_.captionStatusMessage());
        refresh();
    });
    connect(&editor_, &EditorVM::projectChanged, this, &CaptionEditorView::refresh);
    connect(&editor_, &EditorVM::isGeneratingCaptionsChanged, this, &CaptionEditorView::refresh);
    // Return belongs to the field that has the focus: no button of the sheet is its default,
    // so a Return the field passes on presses nothing ("Add" would add a caption).
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
    }
    // Comes last because it ends in refresh(), which writes to widgets created by makeHeader(),
    // makeEmptyState() and makeFooter().
    syncRows();
}

QWidget* CaptionEditorView::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(ToolWidgets::headline(QStringLiteral("Transcript"), header));
    count_ = ToolWidgets::caption({}, header);
    titles->addWidget(count_);
    row->addLayout(titles);
    row->addStretch(1);
    add_ = ToolWidgets::button(QStringLiteral("Add"), false, header, QStringLiteral("plus"));
    connect(add_, &QPushButton::clicked, this,
            [this] { editor_.addCaptionSegment(editor_.playheadTime()); });
    row->addWidget(add_);

    files_ = new QToolButton(header);
    files_->setText(QStringLiteral("Files"));
    files_->setIcon(Symbols::icon(QStringLiteral("doc.badge.gearshape")));
    files_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    files_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(files_);
    connect(menu->addAction(QStringLiteral("Clean Filler Words")), &QAction::triggered, this,
            [this] { cleanFillerWords(false); });
    connect(menu->addAction(QStringLiteral("Cut Filler Pauses")), &QAction::triggered, this,
            [this] { cleanFillerWords(true); });
    menu->addSeparator();
    importAction_ = menu->addAction(QStringLiteral("Import Captions"));
    connect(importAction_, &QAction::triggered, this, &CaptionEditorView::importCaptions);
    menu->addSeparator();
    const std::pair<const char*, ExportFormat> exports[] = {{"Export JSON", ExportFormat::json},
                                                            {"Export SRT", ExportFormat::srt},
                                                            {"Export VTT", ExportFormat::vtt}};
    for (const auto& [text, format] : exports) {
        // The format is copied into the lambda, which outlives the loop and its array.
        connect(menu->addAction(QLatin1String(text)), &QAction::triggered, this,
                [this, format = format] { exportCaptions(format); });
    }
    files_->setMenu(menu);
    row->addWidget(files_);
    auto* done = ToolWidgets::button(QStringLiteral("Done"), false, header);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(done);
    return header;
}

QWidget* CaptionEditorView::makeEmptyState() {
    auto* empty = new QWidget(content_);
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addStretch(1);
    auto* symbol = new QLabel(empty);
    symbol->setPixmap(Symbols::pixmap(QStringLiteral("captions.bubble"), 34,
                                      Style::color(NamedColor::secondary)));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    auto* title = ToolWidgets::headline(QStringLiteral("No captions yet"), empty);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* text = new QLabel(
        QStringLiteral(
            "Generate captions, import SRT/VTT, or add a caption at the current playhead."),
        empty);
    Style::apply(text, TextStyle::body, NamedColor::secondary);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setFixedWidth(360);
    // Reserves the height the wrapped text needs at its fixed width, so the layout cannot squeeze
    // out its lower lines.
    text->setMinimumHeight(text->heightForWidth(360));
    column->addWidget(text, 0, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    generate_ = ToolWidgets::button(QStringLiteral("Generate"), false, empty,
                                    QStringLiteral("waveform.and.magnifyingglass"));
    connect(generate_, &QPushButton::clicked, this, [this] { editor_.generateCaptions(); });
    buttons->addWidget(generate_);
    import_ = ToolWidgets::button(QStringLiteral("Import"), false, empty,
                                  QStringLiteral("square.and.arrow.down"));
    connect(import_, &QPushButton::clicked, this, &CaptionEditorView::importCaptions);
    buttons->addWidget(import_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    return empty;
}

QWidget* CaptionEditorView::makeFooter() {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(14, 14, 14, 14);
    statusLabel_ = ToolWidgets::caption({}, footer);
    statusLabel_->setWordWrap(true);
    // Room for two lines and a small margin; a longer message does not make the footer grow at the
    // list's expense.
    statusLabel_->setMaximumHeight(2 * statusLabel_->fontMetrics().lineSpacing() + 2);
    row->addWidget(statusLabel_, 1);
    row->addStretch(0);
    showCaptions_ = new QCheckBox(QStringLiteral("Show captions"), footer);
    // Listens to clicked, not toggled: refresh() calls setChecked(), which would otherwise write
    // the value straight back into the project.
    connect(showCaptions_, &QCheckBox::clicked, this, [this](bool on) {
        editor_.changeProject([on](RecordingProject& p) { p.subtitlesEnabled = on; });
    });
    row->addWidget(showCaptions_);
    return footer;
}

// Serves both filler entries of the Files menu. The editor does the work, and the count it returns
// becomes the sheet's own status, so 0 reads "No filler words found."
void CaptionEditorView::cleanFillerWords(bool cuttingPauses) {
    const int removed = editor_.cleanFillerWordsFromCaptions(cuttingPauses);
    setOwnStatus(CaptionEditorTexts::cleanedText(removed));
}

void CaptionEditorView::importCaptions() {
    // One import at a time. refresh() also disables both import controls while the flag is set.
    if (isImporting_) {
        return;
    }
    const auto path = panels_.openFile(this, QStringLiteral("Import Captions"),
                                       CaptionEditorTexts::importKinds());
    if (!path) {
        return;
    }
    const QString name = QFileInfo(*path).fileName();
    // The flag goes up only once a file has been chosen, so a cancelled panel leaves nothing to
    // undo.
    setImporting(true);
    setOwnStatus(CaptionEditorTexts::importingText(name));
    // The sheet stays usable while the import runs. The callback treats an empty failure message
    // as success and lowers the flag in both cases, without which no further import could start.
    // The name is captured by value because this method has returned by then.
    whenFinished(this, editor_.importCaptionsAsync(*path), [this, name](QFuture<void> done) {
        const QString failure = failureMessage(done);
        setOwnStatus(failure.isEmpty() ? CaptionEditorTexts::importedText(name)
                                       : CaptionEditorTexts::importFailedText(failure));
        setImporting(false);
    });
}

// The format decides only the panel's file kind and suggested name; the editor is given the chosen
// path alone.
void CaptionEditorView::exportCaptions(ExportFormat format) {
    const auto path = panels_.saveFile(this, QStringLiteral("Export Captions"),
                                       CaptionEditorTexts::exportKind(format),
                                       CaptionEditorTexts::exportFileName(format));
    if (!path) {
        return;
    }
    // Error is caught first for its own user message; other standard exceptions show their what()
    // text. Either way a failure ends as a status line and does not leave the slot.
    try {
        editor_.exportCaptions(*path);
        setOwnStatus(CaptionEditorTexts::exportedText(QFileInfo(*path).fileName()));
    } catch (const Error& e) {
        setOwnStatus(CaptionEditorTexts::exportFailedText(e.userMessage()));
    } catch (const std::exception& e) {
        setOwnStatus(CaptionEditorTexts::exportFailedText(QString::fromUtf8(e.what())));
    }
}

QString CaptionEditorView::statusText() const {
    return status_.shown().value_or(QString());
}

bool CaptionEditorView::showsEmptyState() const {
    return content_->currentIndex() == 1;
}

// Returns the open rows from top to bottom. It first lays out a sheet that is not visible and
// updates the open rows, then leaves out entries whose widget or caption is gone. Sorting by model
// position is needed because openRows_ is keyed by caption id.
QList<CaptionSegmentRow*> CaptionEditorView::rows() {
    layOutUnshown();
    showRowsOnScreen();
    QList<CaptionSegmentRow*> onScreen;
    for (const QPointer<CaptionSegmentRow>& row : std::as_const(openRows_)) {
        if (row && model_->rowOf(row->id()) >= 0) {
            onScreen.append(row);
        }
    }
    std::sort(onScreen.begin(), onScreen.end(), [this](CaptionSegmentRow* a, CaptionSegmentRow* b) {
        return model_->rowOf(a->id()) < model_->rowOf(b->id());
    });
    return onScreen;
}

// Scrolls to the caption before looking it up, since a caption off screen has no row widget. An
// index outside the list gives null.
CaptionSegmentRow* CaptionEditorView::row(int index) {
    if (index < 0 || index >= model_->rowCount()) {
        return nullptr;
    }
    layOutUnshown();
    list_->scrollTo(model_->index(index));
    showRowsOnScreen();
    return openRows_.value(model_->stored(index).id);
}

void CaptionEditorView::layOutUnshown() {
    if (isVisible() || !layout()) {
        return;
    }
    // A sheet not yet shown gets no resize events: the list learns its size here, so the rows
    // on screen are those of the sheet's own size.
    layout()->activate();
    list_->resize(content_->size());
    // Sent by hand because Qt holds back the resize event of a hidden widget until it is shown.
    QResizeEvent resized(list_->size(), list_->size());
    QCoreApplication::sendEvent(list_, &resized);
    // Uses the same remembered width as eventFilter(), so the rows are not measured twice for one
    // width.
    if (list_->viewport()->width() != listWidth_) {
        listWidth_ = list_->viewport()->width();
        list_->doItemsLayout();
    }
}

bool CaptionEditorView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport() && event->type() == QEvent::Resize) {
        // Captions wrap to the new width: their heights are measured again.
        if (list_->viewport()->width() != listWidth_) {
            // Stored before the layout is redone, so a further resize to the same width does not
            // start it again.
            listWidth_ = list_->viewport()->width();
            list_->doItemsLayout();
        }
        // Needed even when the width is unchanged: a taller viewport uncovers more rows.
        showRowsOnScreen();
    }
    return QDialog::eventFilter(watched, event);
}

void CaptionEditorView::syncRows() {
    // The model is updated first, because the loop below looks up positions and stored captions in
    // the new list. An open row whose caption is gone gets index -1 here and is dropped by
    // showRowsOnScreen().
    model_->sync(editor_.captionSegments());
    for (const QPointer<CaptionSegmentRow>& row : std::as_const(openRows_)) {
        const int index = row ? model_->rowOf(row->id()) : -1;
        // A row nobody is typing in follows the stored caption (a clean-up, an apply).
        if (index >= 0 && !row->isEdited() && !(row->segment() == model_->stored(index))) {
            row->seed(model_->stored(index));
        }
    }
    showRowsOnScreen();
    refresh();
}

// Called by the delegate when the view opens an editor for a row. The row reports edits and
// removal by caption id, not by position, because positions shift when captions are added or
// removed.
CaptionSegmentRow* CaptionEditorView::makeRow(const QModelIndex& index, QWidget* parent) {
    const CaptionSegment& stored = model_->stored(index.row());
    const QUuid id = stored.id;
    auto* row = new CaptionSegmentRow(
        stored, [this](const CaptionSegment& edited) { applyRow(edited); },
        [this, id] { editor_.removeCaptionSegment(id); }, parent);
    // A caption that was scrolled away while being edited gets its typed values back, next to the
    // stored caption they differ from.
    if (model_->hasDraft(index.row())) {
        row->show(stored, model_->shown(index.row()));
    }
    // Connected after the draft is shown, so that filling the fields above does not itself call
    // keepDraft().
    connect(row, &CaptionSegmentRow::fieldsChanged, this, [this, row] { keepDraft(row); });
    openRows_.insert(id, row);
    return row;
}

void CaptionEditorView::keepDraft(CaptionSegmentRow* row) {
    // A row that no longer differs from its stored caption clears its draft, so none lingers after
    // the typing is undone.
    model_->setDraft(row->id(), row->isEdited() ? std::optional(row->edited()) : std::nullopt);
}

// Makes the open rows match the viewport in two passes: the first opens rows that are visible, the
// second closes those that are not.
void CaptionEditorView::showRowsOnScreen() {
    // Opening or closing a row can move the scroll bar, whose signals call this method again. A
    // nested run would change openRows_ while the second pass is iterating over it.
    if (showingRows_) {
        return;
    }
    const QScopedValueRollback guard(showingRows_, true);
    QSet<QUuid> onScreen;
    const int height = list_->viewport()->height();
    // Walks down from the row at the top edge until one starts at or below the bottom edge. In a
    // viewport 300 high, a row starting at 290 is opened and one starting at 300 is not. Past the
    // last caption the index is invalid, which also ends the loop.
    for (QModelIndex index = list_->indexAt(QPoint(0, 0)); index.isValid() && height > 0;
         index = model_->index(index.row() + 1)) {
        if (list_->visualRect(index).top() >= height) {
            break;
        }
        const QUuid& id = model_->stored(index.row()).id;
        onScreen.insert(id);
        // True for a missing entry and for one whose widget has been deleted. The stale entry is
        // removed, and makeRow() inserts the new widget when the view asks for it.
        if (!openRows_.value(id)) {
            openRows_.remove(id);
            list_->openPersistentEditor(index);
        }
    }
    for (auto it = openRows_.begin(); it != openRows_.end();) {
        if (onScreen.contains(it.key())) {
            ++it;
            continue;
        }
        // A caption no longer in the model has no row to close and no draft to keep; only its
        // entry is erased.
        const int index = model_->rowOf(it.key());
        if (it.value() && index >= 0) {
            // Scrolled away: what was typed stays with the caption.
            it.value()->commitTimes();
            // The draft is taken after the times are committed and before the row is closed, as it
            // is read from the widget.
            keepDraft(it.value());
            list_->closePersistentEditor(model_->index(index));
        }
        it = openRows_.erase(it);
    }
}

void CaptionEditorView::applyRow(const CaptionSegment& edited) {
    // The steps below read the model, so they depend on the editor's change signal having run
    // syncRows() by the time this returns.
    ToolCommit::asOneStep(editor_, [&] { editor_.updateCaptionSegment(edited); });
    // The fields show what was stored: clamped times and trimmed text.
    const int index = model_->rowOf(edited.id);
    if (index < 0) {
        return;  // a blank caption was dropped
    }
    // The edit is now stored, so its draft is finished with. syncRows() leaves an edited row
    // alone, which is why the row is seeded here; it may also have been scrolled away, and then
    // there is no widget to seed.
    model_->setDraft(edited.id, std::nullopt);
    if (CaptionSegmentRow* row = openRows_.value(edited.id)) {
        row->seed(model_->stored(index));
    }
}

void CaptionEditorView::setOwnStatus(const QString& text) {
    status_.setOwn(text);
    refresh();
}

void CaptionEditorView::setImporting(bool importing) {
    isImporting_ = importing;
    refresh();
}

// Sets the header, page, buttons, status and check box from the current state without touching the
// caption rows, so it can follow any change.
void CaptionEditorView::refresh() {
    const qsizetype count = editor_.captionSegments().size();
    count_->setText(CaptionEditorTexts::countText(count));
    content_->setCurrentIndex(count > 0 ? 0 : 1);
    // Off while captions are being generated, so that a second run cannot be started from here.
    generate_->setEnabled(editor_.canGenerateCaptions() && !editor_.isGeneratingCaptions());
    import_->setText(isImporting_ ? QStringLiteral("Importing") : QStringLiteral("Import"));
    import_->setEnabled(!isImporting_);
    importAction_->setEnabled(!isImporting_);
    statusLabel_->setText(statusText());
    // Without a status the label is hidden altogether, which is distinct from showing an empty
    // text.
    statusLabel_->setVisible(status_.shown().has_value());
    // A project that has never set this option counts as not showing captions.
    showCaptions_->setChecked(editor_.project().subtitlesEnabled.value_or(false));
}

}  // namespace quillorbit
