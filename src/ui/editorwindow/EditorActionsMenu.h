#pragma once

#include <QHash>
#include <QMenu>

class QAction;

namespace quillorbit {

class EditorActionRegistry;

// The toolbar's "More actions" menu: Smart Finish; zoom, cut, hidden cursor and quiet segment
// over the selection; typing speed-up; captions; music; overlays; the current frame; raw
// assets; saving and export. Each row runs its action of the registry; the enabled rows and
// the presence of "Remove Music" follow the registry as it changes.
class EditorActionsMenu : public QMenu {
    Q_OBJECT

  public:
    explicit EditorActionsMenu(EditorActionRegistry& actions, QWidget* parent = nullptr);

    // The row titled `title` (submenu rows included), or null.
    QAction* action(const QString& title) const;
    // The titles of the rows shown now, in order, submenu rows after their submenu.
    QStringList visibleTitles() const;
    // The actions the rows run.
    QStringList actionIds() const { return rows_.values(); }

    void refresh();

  private:
    // A row of `menu` for the action `id`, under its own title unless `title` is given.
    void add(QMenu* menu, const QString& id, const QString& title = {});

    EditorActionRegistry& actions_;
    QHash<QAction*, QString> rows_;
};

}  // namespace quillorbit
