/*
 * Builds the menu's rows from actions already in the registry and keeps them in step with it.
 * add() makes a row, connects it to trigger() and notes its id in rows_; refresh() walks that map
 * and asks the registry about each id. The registry is held by reference and has to outlive the
 * menu.
 */
#include "ui/editorwindow/EditorActionsMenu.h"

#include "ui/commands/EditorActionRegistry.h"
#include "ui/common/Symbols.h"

namespace quillorbit {

namespace {
// Rows left out of the menu while their action cannot run.
const QString kRemoveMusic = QStringLiteral("music.remove");
}  // namespace

EditorActionsMenu::EditorActionsMenu(EditorActionRegistry& actions, QWidget* parent)
    : QMenu(parent), actions_(actions) {
    add(this, QStringLiteral("finish.smartFinish"));
    addSeparator();
    for (const char* id : {"zoom.add", "range.cut", "range.hideCursor", "range.quiet",
                           "typing.speedUp", "captions.generate", "captions.edit", "music.add"}) {
        add(this, QString::fromLatin1(id));
    }
    add(this, kRemoveMusic);
    QMenu* overlays = addMenu(Symbols::icon(QStringLiteral("rectangle.on.rectangle")),
                              QStringLiteral("Add Overlay"));
    // Shorter titles than the registry's, as the submenu already says "Add Overlay". A row with a
    // title of its own gets no icon.
    for (const auto& [id, title] : {std::pair{"overlay.blur", "Blur"},
                                    {"overlay.highlight", "Highlight"},
                                    {"overlay.spotlight", "Spotlight"},
                                    {"overlay.text", "Text Callout"}}) {
        add(overlays, QString::fromLatin1(id), QString::fromLatin1(title));
    }
    for (const char* id : {"frame.copy", "frame.save", "assets.extract"}) {
        add(this, QString::fromLatin1(id));
    }
    addSeparator();
    add(this, QStringLiteral("project.save"));
    add(this, QStringLiteral("project.export"));

    connect(this, &QMenu::aboutToShow, this, &EditorActionsMenu::refresh);
    connect(&actions_, &EditorActionRegistry::stateChanged, this, &EditorActionsMenu::refresh);
    // Sets the right state at once, so callers can read the rows before the menu is first shown.
    refresh();
}

void EditorActionsMenu::add(QMenu* menu, const QString& id, const QString& title) {
    const EditorAction* known = actions_.find(id);
    // The id must already be registered, since the result is dereferenced next:
    // EditorActionSet::install() comes before building the menu.
    Q_ASSERT(known);
    const QString text = title.isEmpty() ? known->title : title;
    QAction* row = title.isEmpty() ? menu->addAction(Symbols::icon(known->symbol), text)
                                   : menu->addAction(text);
    connect(row, &QAction::triggered, this, [this, id] { actions_.trigger(id); });
    rows_.insert(row, id);
}

void EditorActionsMenu::refresh() {
    for (auto it = rows_.cbegin(); it != rows_.cend(); ++it) {
        const bool enabled = actions_.isEnabled(it.value());
        if (it.value() == kRemoveMusic) {
            it.key()->setVisible(enabled);
        }
        it.key()->setEnabled(enabled);
    }
}

// findChildren() searches recursively, which is how submenu rows are found. With equal titles the
// first match wins.
QAction* EditorActionsMenu::action(const QString& title) const {
    for (QAction* row : findChildren<QAction*>()) {
        if (row->text() == title) {
            return row;
        }
    }
    return nullptr;
}

QStringList EditorActionsMenu::visibleTitles() const {
    QStringList titles;
    for (QAction* row : actions()) {
        if (row->isSeparator() || !row->isVisible()) {
            continue;
        }
        titles << row->text();
        if (QMenu* sub = row->menu()) {
            // Submenu rows need no visibility check: refresh() hides just the top-level "Remove
            // Music" row.
            for (QAction* item : sub->actions()) {
                titles << item->text();
            }
        }
    }
    return titles;
}

}  // namespace quillorbit
