#pragma once

#include "ui/commands/CommandTable.h"

#include <QDialog>
#include <QList>

class QLineEdit;
class QVBoxLayout;

namespace quillorbit {

class CommandRowButton;
class EditorVM;

// The searchable list of editor commands. Typing filters the table; choosing a row runs its
// command and closes the sheet. It handles no keys of its own (Return runs nothing).
class CommandPalette : public QDialog {
    Q_OBJECT

  public:
    CommandPalette(EditorVM& editor, CommandCallbacks callbacks, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return search_; }
    // The shown sections' titles and rows, for tests.
    QStringList shownSectionTitles() const { return shownSections_; }
    QList<CommandRowButton*> shownRows() const { return rows_; }
    bool isShowingEmptyState() const;

  private:
    void rebuild();

    EditorVM& editor_;
    CommandCallbacks callbacks_;
    QLineEdit* search_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    QWidget* empty_ = nullptr;
    QStringList shownSections_;
    QList<CommandRowButton*> rows_;
};

}  // namespace quillorbit
