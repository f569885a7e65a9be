/*
 * Shows the editor's commands as a searchable list in a dialog and runs the one chosen. Each
 * change of the search text calls rebuild(), which throws the whole list away, filters the command
 * table again and highlights the first row. rows_ keeps the rows in display order across all
 * sections, and highlighted_ is an index into it, or -1 without rows. The arrow keys move that
 * index through eventFilter(), while Return and the mouse both end in a row's clicked signal,
 * which runs the action and closes the dialog.
 */
#include "ui/commands/CommandPalette.h"

#include "ui/commands/CommandRowButton.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace quillorbit {

CommandPalette::CommandPalette(EditorActionRegistry& actions, QWidget* parent)
    : QDialog(parent), actions_(actions) {
    setWindowTitle(QStringLiteral("Commands"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(560, 560);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(14, 14, 14, 14);
    searchRow->setSpacing(10);
    auto* glass = new QLabel(this);
    glass->setPixmap(Symbols::pixmap(QStringLiteral("magnifyingglass"), 16,
                                     Style::color(NamedColor::secondary)));
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Search commands"));
    search_->setFrame(false);
    searchRow->addWidget(glass);
    searchRow->addWidget(search_, 1);
    column->addLayout(searchRow);
    auto* line = new QFrame(this);
    line->setFixedHeight(1);
    // HexArgb keeps the colour's alpha, which the plain name() would leave out.
    line->setStyleSheet(QStringLiteral("background: %1;")
                            .arg(Style::color(NamedColor::separator).name(QColor::HexArgb)));
    column->addWidget(line);

    // Created without a parent; setWidget() below hands it to the scroll area, which then owns it.
    list_ = new QWidget;
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(14, 14, 14, 14);
    listLayout_->setSpacing(14);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setWidget(list_);
    column->addWidget(scroll_, 1);

    // The keys stay with the search field: the rows take no focus, Up and Down reach the
    // highlight through the field and Return runs the highlighted row. Escape closes the sheet
    // (the dialog's own key).
    search_->installEventFilter(this);
    connect(search_, &QLineEdit::textChanged, this, &CommandPalette::rebuild);
    connect(search_, &QLineEdit::returnPressed, this, &CommandPalette::runHighlighted);
    // The field sends textChanged only when its text changes, so the first, unfiltered list is
    // built by hand.
    rebuild();
    search_->setFocus();
}

bool CommandPalette::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && !rows_.isEmpty()) {
            const int step = key == Qt::Key_Down ? 1 : -1;
            // Stops at both ends and does not wrap: with 5 rows, Down on index 4 gives 5, clamped
            // back to 4. The cast gives std::clamp three arguments of one type.
            highlight(std::clamp(highlighted_ + step, 0, int(rows_.size()) - 1));
            // Keeps the key from the search field. With no rows the key goes on to the field as
            // usual.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// With rows present, `index` must be a valid position in rows_; without rows it is ignored and -1
// is stored. The old row is looked up before highlighted_ changes, or its mark would stay on.
void CommandPalette::highlight(int index) {
    if (CommandRowButton* old = highlightedRow()) {
        old->setHighlighted(false);
    }
    highlighted_ = rows_.isEmpty() ? -1 : index;
    if (CommandRowButton* row = highlightedRow()) {
        row->setHighlighted(true);
        scroll_->ensureWidgetVisible(row, 0, 14);
    }
}

void CommandPalette::runHighlighted() {
    if (CommandRowButton* row = highlightedRow()) {
        // Goes through click() so that Return takes the same path as the mouse. Without a
        // highlighted row nothing runs and the dialog stays open.
        row->click();
    }
}

// empty_ doubles as the flag: rebuild() clears it each time and sets it only when no section is
// left.
bool CommandPalette::isShowingEmptyState() const {
    return empty_ != nullptr;
}

void CommandPalette::rebuild() {
    // takeAt() gives up the layout item but leaves its widget alive, so both need deleting. The
    // closing stretch is an item without a widget.
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();  // gone from the list at once, deleted after the current event
            w->deleteLater();
        }
        delete item;
    }
    // The old rows are only waiting for deletion now, so the pointers to them must go before
    // highlight() runs at the end and looks for the previous row.
    rows_.clear();
    highlighted_ = -1;
    shownSections_.clear();
    empty_ = nullptr;

    const QList<CommandSection> sections =
        CommandTable::filtered(CommandTable::sections(actions_), search_->text());
    for (const CommandSection& section : sections) {
        auto* block = new QWidget(list_);
        auto* blockLayout = new QVBoxLayout(block);
        blockLayout->setContentsMargins(0, 0, 0, 0);
        blockLayout->setSpacing(8);
        auto* title = new QLabel(section.title.toUpper(), block);
        // Keeps QLabel from reading a title that looks like markup as rich text.
        title->setTextFormat(Qt::PlainText);
        Style::apply(title, TextStyle::caption2Semibold, NamedColor::secondary);
        blockLayout->addWidget(title);
        for (const CommandItem& item : section.items) {
            auto* row = new CommandRowButton(item.symbol, item.title, item.subtitle, block);
            row->setFocusPolicy(Qt::NoFocus);
            // The click handler outlives `sections`, which is local to this call, so it captures
            // its own copy of the action.
            const auto action = item.action;
            connect(row, &QAbstractButton::clicked, this, [this, action] {
                // A command without an action still closes the dialog. An action runs before
                // accept(), while the palette is still open.
                if (action) {
                    action();
                }
                accept();
            });
            blockLayout->addWidget(row);
            rows_.append(row);
        }
        listLayout_->addWidget(block);
        block->show();  // at once, not on the next turn
        shownSections_.append(section.title);
    }
    if (sections.isEmpty()) {
        empty_ = new QWidget(list_);
        auto* emptyLayout = new QVBoxLayout(empty_);
        emptyLayout->setContentsMargins(0, 42, 0, 42);
        emptyLayout->setSpacing(8);
        auto* icon = new QLabel(empty_);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(
            Symbols::pixmap(QStringLiteral("command"), 28, Style::color(NamedColor::secondary)));
        auto* title = new QLabel(QStringLiteral("No command found"), empty_);
        Style::apply(title, TextStyle::subheadlineSemibold);
        title->setAlignment(Qt::AlignCenter);
        auto* hint = new QLabel(
            QStringLiteral("Try style, captions, zoom, export, music, or keyboard."), empty_);
        Style::apply(hint, TextStyle::caption, NamedColor::secondary);
        hint->setAlignment(Qt::AlignCenter);
        emptyLayout->addWidget(icon);
        emptyLayout->addWidget(title);
        emptyLayout->addWidget(hint);
        listLayout_->addWidget(empty_);
        empty_->show();
    }
    // Takes up the spare height so that a short list stays at the top.
    listLayout_->addStretch();
    listLayout_->activate();  // the rows' places, for scrolling to the highlight
    // A new search starts again at its first match; with no match this leaves the highlight at -1.
    highlight(0);
}

}  // namespace quillorbit
