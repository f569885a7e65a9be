#pragma once

#include "ui/commands/CommandTable.h"

#include <QDialog>
#include <QList>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace quillorbit {

class CommandRowButton;
class EditorActionRegistry;

// The searchable list of editor commands. Typing filters the table and highlights the first
// row left; Up and Down move the highlight, Return runs the highlighted command and Escape
// closes the sheet. Choosing a row with the pointer runs its command too; a command run closes
// the sheet.
class CommandPalette : public QDialog {
    Q_OBJECT

  public:
    explicit CommandPalette(EditorActionRegistry& actions, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return search_; }
    // The shown sections' titles and rows, for tests.
    QStringList shownSectionTitles() const { return shownSections_; }
    QList<CommandRowButton*> shownRows() const { return rows_; }
    bool isShowingEmptyState() const;
    // The highlighted row, or null when no row is shown.
    CommandRowButton* highlightedRow() const { return rows_.value(highlighted_, nullptr); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void rebuild();
    void highlight(int index);
    void runHighlighted();

    EditorActionRegistry& actions_;
    QLineEdit* search_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    QWidget* empty_ = nullptr;
    QStringList shownSections_;
    QList<CommandRowButton*> rows_;
    int highlighted_ = -1;
};

}  // namespace quillorbit
