#pragma once

#include <QMenu>

#include <functional>

class QAction;

namespace quillorbit {

class EditorOperations;
class EditorVM;

// The toolbar's "More actions" menu: Smart Finish; zoom, cut, hidden cursor and quiet segment
// over the selection; typing speed-up; captions; music; overlays; the current frame; raw
// assets; saving and export. The enabled rows and the presence of "Remove Music" follow the
// editor model as it changes.
class EditorActionsMenu : public QMenu {
    Q_OBJECT

  public:
    // `currentTime` gives the time the window shows (where zooms and overlays are added).
    EditorActionsMenu(EditorVM& editor, EditorOperations& operations,
                      std::function<double()> currentTime, QWidget* parent = nullptr);

    // The row titled `title` (submenu rows included), or null.
    QAction* action(const QString& title) const;
    // The titles of the rows shown now, in order, submenu rows after their submenu.
    QStringList visibleTitles() const;

    void refresh();

  signals:
    void exportRequested();
    void captionEditorRequested();

  private:
    QAction* add(QMenu* menu, const QString& title, const QString& symbol,
                 std::function<void()> run);

    EditorVM& editor_;
    EditorOperations& operations_;
    std::function<double()> currentTime_;
    QList<QAction*> rangeRows_;
    QAction* captions_ = nullptr;
    QAction* removeMusic_ = nullptr;
};

}  // namespace quillorbit
