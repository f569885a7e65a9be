/*
 * Builds the shortcut sheet and runs its recording state. Each row holds a pill and a capture
 * field in the same place, and `refresh` shows one or the other depending on which action is
 * recording. Record, Reset, Reset All and Escape go through `setCapturingAction`, which updates
 * the sheet and the manager's capturing flag together. A captured press goes to `apply`, which
 * checks for a conflict before binding. The manager holds the bindings; the sheet only reads them
 * back, so it must not outlive the manager.
 */
#include "ui/commands/ShortcutSettingsSheet.h"

#include "ui/commands/KeyboardShortcutManager.h"
#include "ui/commands/ShortcutCaptureField.h"
#include "ui/common/RoundedPanel.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace quillorbit {

namespace {

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    // A plain frame line is drawn in the palette's WindowText colour, so that role carries the
    // separator colour.
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, Style::color(NamedColor::separator));
    line->setPalette(palette);
    return line;
}

}  // namespace

ShortcutSettingsSheet::ShortcutSettingsSheet(KeyboardShortcutManager& manager, QWidget* parent)
    : QDialog(parent), manager_(manager) {
    setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(620, 620);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(divider());

    auto* card = new RoundedPanel(NamedColor::controlBackground, NamedColor::separator, 8, this);
    auto* list = new QVBoxLayout(card);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    const auto& actions = ShortcutActions::all();
    for (ShortcutAction action : actions) {
        list->addWidget(makeRow(action));
        // Lines go between rows only, so the last row is left without one.
        if (action != actions.last()) {
            list->addWidget(divider());
        }
    }
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(20, 20, 20, 20);
    contentLayout->addWidget(card);
    contentLayout->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    column->addWidget(divider());

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 20, 20, 20);
    resetAll_ = new QPushButton(QStringLiteral("Reset All"), this);
    resetAll_->setAutoDefault(false);
    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    Style::apply(status_, TextStyle::caption, NamedColor::secondary);
    done_ = new QPushButton(QStringLiteral("Done"), this);
    // With autoDefault off on the sheet's buttons, focusing one does not make it the default, and
    // Return keeps meaning Done.
    done_->setAutoDefault(false);
    done_->setDefault(true);
    footer->addWidget(resetAll_);
    footer->addStretch();
    footer->addWidget(status_);
    footer->addWidget(done_);
    column->addLayout(footer);

    // Ends a recording in progress as well, so no row is left waiting for a key after the reset.
    connect(resetAll_, &QPushButton::clicked, this, [this] {
        manager_.resetAllShortcuts();
        setCapturingAction(std::nullopt);
        setStatusMessage(QStringLiteral("Shortcuts reset to defaults."));
    });
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    // Bindings changed outside the sheet also reach the pills this way.
    connect(&manager_, &KeyboardShortcutManager::shortcutsChanged, this,
            &ShortcutSettingsSheet::refresh);
    // The rows are created without pill texts; this first pass fills them in.
    refresh();
}

// Covers a sheet destroyed while a row records: a flag left set would keep the manager from
// matching any shortcut.
ShortcutSettingsSheet::~ShortcutSettingsSheet() {
    manager_.setCapturingShortcut(false);
}

QWidget* ShortcutSettingsSheet::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(14);
    auto* tile = new QLabel(header);
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(
        Symbols::pixmap(QStringLiteral("keyboard"), 26, Style::color(NamedColor::accent)));
    QColor tint = Style::color(NamedColor::accent);
    tint.setAlphaF(0.14f);
    tile->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 8px;").arg(tint.name(QColor::HexArgb)));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* title = new QLabel(QStringLiteral("Keyboard Shortcuts"), header);
    Style::apply(title, TextStyle::headline);
    auto* subtitle = new QLabel(
        QStringLiteral("Record a shortcut, reset one action, or restore the defaults."), header);
    Style::apply(subtitle, TextStyle::caption, NamedColor::secondary);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addWidget(tile);
    row->addLayout(texts);
    row->addStretch();
    return header;
}

// Builds one action's row and records its controls in `rows_`. The returned widget has no parent
// yet; the layout the caller adds it to gives it one.
QWidget* ShortcutSettingsSheet::makeRow(ShortcutAction action) {
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(14);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* title = new QLabel(ShortcutActions::title(action), widget);
    title->setTextFormat(Qt::PlainText);
    Style::apply(title, TextStyle::subheadlineSemibold);
    auto* detail = new QLabel(ShortcutActions::detail(action), widget);
    detail->setTextFormat(Qt::PlainText);
    detail->setWordWrap(true);
    Style::apply(detail, TextStyle::caption, NamedColor::secondary);
    texts->addWidget(title);
    texts->addWidget(detail);
    layout->addLayout(texts, 1);
    layout->addSpacing(16);

    Row row{action};
    row.pill = new QLabel(widget);
    row.pill->setTextFormat(Qt::PlainText);
    row.pill->setAlignment(Qt::AlignCenter);
    row.pill->setMinimumWidth(112);
    row.pill->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setWeight(QFont::DemiBold);
    row.pill->setFont(mono);
    row.pill->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 7px; "
                       "padding: 7px 10px; }")
            .arg(Style::color(NamedColor::windowBackground).name(),
                 Style::color(NamedColor::separator).name()));
    row.capture = new ShortcutCaptureField(widget);
    // Hidden until this row records; showing it is also what makes it take the keyboard focus.
    row.capture->hide();
    // The action is captured by value, so each row's callbacks stay tied to their own action.
    row.capture->onCapture = [this, action](const KeyboardShortcut& s) { apply(s, action); };
    row.capture->onCancel = [this] {
        setCapturingAction(std::nullopt);
        setStatusMessage(QStringLiteral("Shortcut recording cancelled."));
    };
    row.record = new QPushButton(QStringLiteral("Record"), widget);
    row.record->setAutoDefault(false);
    row.reset = new QPushButton(QStringLiteral("Reset"), widget);
    row.reset->setAutoDefault(false);
    layout->addWidget(row.pill);
    layout->addWidget(row.capture);
    layout->addWidget(row.record);
    layout->addWidget(row.reset);

    connect(row.record, &QPushButton::clicked, this, [this, action] {
        setCapturingAction(action);
        setStatusMessage(QStringLiteral("Press the new shortcut for ") +
                         ShortcutActions::title(action) + QStringLiteral("."));
    });
    connect(row.reset, &QPushButton::clicked, this, [this, action] {
        manager_.resetShortcut(action);
        setCapturingAction(std::nullopt);
        setStatusMessage(ShortcutActions::title(action) + QStringLiteral(" reset."));
    });
    // The list holds plain pointers; the widgets themselves are owned by their Qt parents.
    rows_.append(row);
    return widget;
}

// On a conflict nothing is bound and the recording stays on, so the user can press another
// combination at once. Only a successful binding ends it.
void ShortcutSettingsSheet::apply(const KeyboardShortcut& shortcut, ShortcutAction action) {
    if (const auto conflict = conflictingAction(shortcut, action)) {
        setStatusMessage(shortcut.displayString() + QStringLiteral(" is already used by ") +
                         ShortcutActions::title(*conflict) + QStringLiteral("."));
        return;
    }
    manager_.setShortcut(shortcut, action);
    setCapturingAction(std::nullopt);
    setStatusMessage(ShortcutActions::title(action) + QStringLiteral(" set to ") +
                     shortcut.displayString() + QStringLiteral("."));
}

// Finds the first other action bound to `shortcut`. With the defaults, Command+N recorded for undo
// returns newRecording, while Command+Z for undo returns nothing, because the action's own binding
// is excluded. An unbound action never conflicts, since an empty optional differs from any
// shortcut.
std::optional<ShortcutAction> ShortcutSettingsSheet::conflictingAction(
    const KeyboardShortcut& shortcut, ShortcutAction excluding) const {
    for (ShortcutAction other : ShortcutActions::all()) {
        if (other != excluding && manager_.shortcut(other) == shortcut) {
            return other;
        }
    }
    return std::nullopt;
}

// The action is stored before `refresh` reads it. The manager learns only whether something is
// recording, not which action.
void ShortcutSettingsSheet::setCapturingAction(std::optional<ShortcutAction> action) {
    capturingAction_ = action;
    manager_.setCapturingShortcut(action.has_value());
    refresh();
}

void ShortcutSettingsSheet::setStatusMessage(const QString& message) {
    status_->setText(message);
}

QString ShortcutSettingsSheet::statusMessage() const {
    return status_->text();
}

// Brings every row in line with the bindings and the recording state. While undo records, its pill
// gives way to the capture field and the other rows' Record buttons are disabled, so two rows
// cannot record at once; the Reset buttons stay enabled. With nothing recording, the empty
// optional equals no action and every pill shows.
void ShortcutSettingsSheet::refresh() {
    for (const Row& r : rows_) {
        const bool capturing = capturingAction_ == r.action;
        const auto shortcut = manager_.shortcut(r.action);
        r.pill->setText(shortcut ? shortcut->displayString() : QStringLiteral("Unassigned"));
        r.pill->setVisible(!capturing);
        r.capture->setVisible(capturing);
        r.record->setEnabled(!capturingAction_ || capturing);
    }
}

// The result of the search is not checked, so the action must have a row; the constructor makes
// one for each action in the list. The rows do not change after construction, so the reference
// stays valid as long as the sheet.
const ShortcutSettingsSheet::Row& ShortcutSettingsSheet::row(ShortcutAction action) const {
    return *std::find_if(rows_.begin(), rows_.end(),
                         [action](const Row& r) { return r.action == action; });
}

QPushButton* ShortcutSettingsSheet::recordButton(ShortcutAction action) const {
    return row(action).record;
}

QPushButton* ShortcutSettingsSheet::resetButton(ShortcutAction action) const {
    return row(action).reset;
}

QLabel* ShortcutSettingsSheet::pill(ShortcutAction action) const {
    return row(action).pill;
}

// Null while no row records.
ShortcutCaptureField* ShortcutSettingsSheet::captureField() const {
    return capturingAction_ ? row(*capturingAction_).capture : nullptr;
}

// Accepting, rejecting and closing the visible dialog all come through here, so the recording is
// ended before the dialog hides.
void ShortcutSettingsSheet::done(int result) {
    capturingAction_.reset();
    manager_.setCapturingShortcut(false);
    QDialog::done(result);
}

// A plain hide() does not go through `done`, so the flag is cleared here too and shortcuts match
// again once the sheet is out of view.
void ShortcutSettingsSheet::hideEvent(QHideEvent* event) {
    manager_.setCapturingShortcut(false);
    QDialog::hideEvent(event);
}

}  // namespace quillorbit
