/*
 * Builds the cut panel and passes changes between its strip, its selection and the editor. A drag
 * goes from the strip to handleDrag(), which updates the selection, copies it to the editor and
 * refreshes the buttons and the label. Cutting hands the ordered range to the editor and then
 * clears the selection. The list follows the other way: the editor's change signal leads to
 * rebuildCuts(), which syncs the model behind the row widgets.
 */
#include "ui/tools/CutTool.h"

#include "editor/EditorVM.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/tools/CutListModel.h"
#include "ui/tools/CutListView.h"
#include "ui/tools/CutStrip.h"
#include "ui/tools/ToolWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace quillorbit {

CutTool::CutTool(EditorVM& editor, QWidget* parent) : ToolPanel(parent), editor_(editor) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->addWidget(ToolWidgets::headline(QStringLiteral("Cut Tool"), this));
    header->addStretch(1);
    reset_ = ToolWidgets::button(QStringLiteral("Reset"), false, this);
    cut_ = ToolWidgets::button(QStringLiteral("Cut Selection"), true, this);
    header->addWidget(reset_);
    header->addWidget(cut_);
    layout->addLayout(header);

    // The strip keeps a reference to selection_, so it sees changes without being handed them, but
    // it has to be told to repaint.
    strip_ = new CutStrip(editor_, selection_, this);
    layout->addWidget(strip_);

    selectionRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(selectionRow_);
    row->setContentsMargins(16, 0, 16, 0);
    selectionLabel_ = ToolWidgets::caption({}, selectionRow_);
    row->addWidget(selectionLabel_);
    row->addStretch(1);
    auto* warning = new QLabel(QStringLiteral("This region will be removed"), selectionRow_);
    Style::apply(warning, TextStyle::caption, NamedColor::red);
    row->addWidget(warning);
    // The row comes and goes with the selection; its room stays, so that the panel keeps its
    // height and "Cut Selection" stays under the pointer that just dragged across the strip.
    ToolWidgets::reserveRoom(selectionRow_);
    layout->addWidget(selectionRow_);

    QVBoxLayout* cuts = nullptr;
    cutsSection_ = ToolWidgets::listSection(QStringLiteral("Cuts"), this, cuts);
    // Rows only for the cuts on screen, as many apart as the rows of the other lists.
    int rowHeight = 0;
    {
        // A throwaway row made from a default cut gives the height. It is polished first so that
        // styled fonts count in its size hint, and deleted at once so that it never shows in the
        // panel. The layout's spacing is added because the list places its rows without a gap of
        // its own from this layout.
        QWidget* measure = makeRow(EditAction{}, this);
        measure->ensurePolished();
        rowHeight = measure->sizeHint().height() + cuts->spacing();
        delete measure;
    }
    cutsModel_ = new CutListModel(this);
    cutsList_ = new CutListView(
        *cutsModel_, rowHeight,
        [this](const EditAction& cut, QWidget* parent) { return makeRow(cut, parent); },
        cutsSection_);
    cuts->addWidget(cutsList_);
    layout->addWidget(cutsSection_);
    layout->addStretch(1);

    connect(reset_, &QPushButton::clicked, this, &CutTool::resetSelection);
    connect(cut_, &QPushButton::clicked, this, &CutTool::cutSelection);
    connect(strip_, &CutStrip::dragChanged, this, &CutTool::handleDrag);
    connect(strip_, &CutStrip::dragEnded, this, [this] {
        // Ending the drag keeps both ends, so the range can still be cut. The refresh is needed
        // because canReset() also depends on the drag flag.
        selection_.endDrag();
        refreshSelection();
    });
    connect(&editor_, &EditorVM::editActionsChanged, this, &CutTool::rebuildCuts);
    connect(&editor_, &EditorVM::playheadTimeChanged, strip_, qOverload<>(&QWidget::update));
    connect(&editor_, &EditorVM::projectChanged, strip_, qOverload<>(&QWidget::update));
    // Both calls use the widgets and the model made above, so they come last.
    rebuildCuts();
    refreshSelection();
}

void CutTool::beginVisit() {
    // Unlike resetSelection(), this leaves the editor's range alone.
    selection_.reset();
    refreshSelection();
}

void CutTool::handleDrag(double x, double width) {
    selection_.drag(x, width, editor_.project().duration.seconds());
    // The ends are passed on in drag order: dragging from 8 s back to 3 s sets the start to 8 and
    // the end to 3.
    editor_.setSelectedRangeStart(selection_.start());
    editor_.setSelectedRangeEnd(selection_.end());
    refreshSelection();
}

void CutTool::cutSelection() {
    // The button is disabled in this state too; the check keeps the rule for other callers.
    if (!selection_.canCut()) {
        return;
    }
    // The ordered ends go out before the reset, which sets both to 0.
    editor_.cutRegion(selection_.lower(), selection_.upper());
    resetSelection();
}

void CutTool::resetSelection() {
    selection_.reset();
    // No value, rather than 0, tells the editor that there is no range, as 0 is a valid time.
    editor_.setSelectedRangeStart(std::nullopt);
    editor_.setSelectedRangeEnd(std::nullopt);
    refreshSelection();
}

void CutTool::refreshSelection() {
    reset_->setEnabled(selection_.canReset());
    cut_->setEnabled(selection_.canCut());
    const std::optional<QString> text = selection_.selectionText();
    // Without a text the row is hidden and its label emptied, so no old duration is left behind.
    selectionRow_->setVisible(text.has_value());
    selectionLabel_->setText(text.value_or(QString()));
    strip_->update();
}

void CutTool::rebuildCuts() {
    // The model is synced first because the section's visibility depends on the new row count.
    cutsModel_->sync(editor_.editActions());
    cutsSection_->setVisible(cutsModel_->rowCount() > 0);
    strip_->update();
}

QWidget* CutTool::makeRow(const EditAction& cut, QWidget* parent) {
    QHBoxLayout* row = nullptr;
    QWidget* rowWidget = ToolWidgets::listRow(parent, row);
    auto* scissors = new QLabel(rowWidget);
    scissors->setPixmap(
        Symbols::pixmap(QStringLiteral("scissors"), 14, Style::color(NamedColor::red)));
    row->addWidget(scissors);
    auto* range = new QLabel(CutSelection::rangeText(cut.startTime, cut.endTime), rowWidget);
    Style::apply(range, TextStyle::caption);
    range->setObjectName(QStringLiteral("range"));
    row->addWidget(range);
    row->addStretch(1);
    auto* remove = ToolWidgets::trashButton(QStringLiteral("Delete cut"), rowWidget);
    // The id is copied because the click comes long after this call, when the cut passed in may be
    // gone. It also still names the right cut after others have been added or removed, which an
    // index would not.
    const QUuid id = cut.id;
    connect(remove, &QToolButton::clicked, this, [this, id] { editor_.removeCutAction(id); });
    row->addWidget(remove);
    return rowWidget;
}

QStringList CutTool::listedCuts() const {
    QStringList texts;
    texts.reserve(cutsModel_->rowCount());
    for (int i = 0; i < cutsModel_->rowCount(); ++i) {
        texts.append(cutsModel_->data(cutsModel_->index(i)).toString());
    }
    return texts;
}

QWidget* CutTool::row(const QUuid& id) const {
    return cutsList_->showRow(id);
}

void CutTool::deleteListedCut(int index) {
    if (index < 0 || index >= cutsModel_->rowCount()) {
        return;
    }
    // A cut that is scrolled away has no widget, so row() brings it into view before its button
    // can be pressed.
    QWidget* shown = row(cutsModel_->cut(index).id);
    // The click runs the same connection as a user's press. The button is found by type alone, so
    // a second tool button in the row could be pressed instead.
    shown->findChild<QToolButton*>()->click();
}

}  // namespace quillorbit
