#pragma once

#include "model/CaptionSegment.h"
#include "ui/tools/CaptionEditorTexts.h"
#include "ui/tools/CaptionSheetStatus.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QUuid>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace quillorbit {

class CaptionListModel;
class CaptionListView;
class CaptionRowDelegate;
class CaptionSegmentRow;
class EditorVM;
class FilePanel;

// The caption sheet, a 760 × 560 window-modal dialog over the editor: the captions as editable
// rows, adding at the playhead, generation, filler-word clean-up, import and export through the
// injected file panels, and the project's "Show captions" flag. It holds no captions: every
// change goes through the editor, and its status line shows the newest of its own status and
// the editor's. A caption list may hold well over a hundred thousand captions, so only the
// captions on screen have row widgets; values typed into a row and not yet applied stay with
// its caption when the row scrolls away.
class CaptionEditorView : public QDialog {
    Q_OBJECT

  public:
    CaptionEditorView(EditorVM& editor, FilePanel& panels, QWidget* parent = nullptr);

    using ExportFormat = CaptionEditorTexts::ExportFormat;

    void cleanFillerWords(bool cuttingPauses);
    void importCaptions();
    void exportCaptions(ExportFormat format);

    bool isImportingCaptions() const { return isImporting_; }
    QString statusText() const;
    QLabel* countLabel() const { return count_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* generateButton() const { return generate_; }
    QPushButton* importButton() const { return import_; }
    QAction* importAction() const { return importAction_; }
    QCheckBox* showCaptionsToggle() const { return showCaptions_; }
    bool showsEmptyState() const;
    // The rows on screen, in list order.
    QList<CaptionSegmentRow*> rows();
    // Scrolls the caption at `index` (in list order) into view and returns its row.
    CaptionSegmentRow* row(int index);
    CaptionListView* list() const { return list_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* makeHeader();
    QWidget* makeEmptyState();
    QWidget* makeFooter();
    void syncRows();
    CaptionSegmentRow* makeRow(const QModelIndex& index, QWidget* parent);
    // Opens the rows of the captions on screen and closes the others, keeping what was typed.
    void showRowsOnScreen();
    void layOutUnshown();
    void keepDraft(CaptionSegmentRow* row);
    void applyRow(const CaptionSegment& edited);
    void setOwnStatus(const QString& text);
    void setImporting(bool importing);
    void refresh();

    EditorVM& editor_;
    FilePanel& panels_;
    CaptionSheetStatus status_;
    bool isImporting_ = false;
    QLabel* count_ = nullptr;
    QPushButton* add_ = nullptr;
    QToolButton* files_ = nullptr;
    QAction* importAction_ = nullptr;
    QStackedWidget* content_ = nullptr;
    CaptionListModel* model_ = nullptr;
    CaptionRowDelegate* delegate_ = nullptr;
    CaptionListView* list_ = nullptr;
    QHash<QUuid, QPointer<CaptionSegmentRow>> openRows_;
    bool showingRows_ = false;
    int listWidth_ = -1;
    QPushButton* generate_ = nullptr;
    QPushButton* import_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QCheckBox* showCaptions_ = nullptr;
};

}  // namespace quillorbit
