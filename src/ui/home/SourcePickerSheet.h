#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace quillorbit {

class SetupLayersColumn;
class SetupPreviewColumn;
class SourcePickerModel;

// The recording setup sheet, window-modal over the main window: the title row, the displays,
// the previews and Ready Check, the layers, or the screen-access view while no display could be
// listed; and the footer with Cancel and Start Recording. It closes after a successful start
// or on Cancel. The model is the caller's and must outlive the sheet.
class SourcePickerSheet : public QDialog {
    Q_OBJECT

  public:
    SourcePickerSheet(SourcePickerModel& model, QWidget* parent = nullptr);
    ~SourcePickerSheet() override;

    // The symbol names the sheet and its columns show, for loading them ahead (UiWarmUp).
    static QStringList symbolNames();

    SourcePickerModel& model() const { return model_; }
    SetupLayersColumn* layersColumn() const { return layers_; }
    SetupPreviewColumn* previewColumn() const { return preview_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The permission view is showing (no display could be listed yet).
    bool showsPermissionView() const;
    QLabel* permissionMessage() const { return permissionMessage_; }
    // The titles of the display rows, in order.
    QStringList displayRowTitles() const;

    // Cancel and the Escape key abandon a start under way.
    void reject() override;

    // The recording takes the screen: the sheet leaves it without closing, its state as it is.
    void stepAside();
    // The start failed: the sheet comes back as it was, with the failure's message.
    void stepBack();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QWidget* header();
    QWidget* sourceColumn();
    QWidget* permissionView();
    QWidget* footer();
    void rebuildDisplayList();
    void refresh();
    void explainSettings(const QString& text);

    SourcePickerModel& model_;
    QStackedWidget* middle_ = nullptr;
    QWidget* setupView_ = nullptr;
    QWidget* permissionView_ = nullptr;
    QLabel* permissionMessage_ = nullptr;
    QStackedWidget* displayArea_ = nullptr;
    QWidget* displayList_ = nullptr;
    QVBoxLayout* displayRows_ = nullptr;
    SetupPreviewColumn* preview_ = nullptr;
    SetupLayersColumn* layers_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* start_ = nullptr;
    QWidget* busy_ = nullptr;     // the indeterminate indicator inside the start button
    bool steppingAside_ = false;  // hidden or shown again by stepAside() and stepBack()
};

}  // namespace quillorbit
