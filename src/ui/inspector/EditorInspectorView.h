#pragma once

#include "ui/inspector/InspectorBindings.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/InspectorCardControls.h"
#include "ui/inspector/InspectorSections.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QButtonGroup;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace quillorbit {

class BackgroundImageChoices;
class EditorActionRegistry;
class EditorVM;
class FilePanel;
class InspectorSectionCard;
class UserDefaults;
class SmartFinishPanel;

// The editor's settings column, 320 points wide: a header ("Customize", the import, export and
// save buttons, one status line), the Smart/Advanced switch and the titled cards of the current
// mode in a scroll area. It follows the timeline's selection to the card that edits it, and
// reports every action of its own in the status line, which no one clears.
//
// Each list of cards is made once, the first time its mode is shown, and refreshed from the
// editor's signals at most once per turn of the event loop, with the controls' signals blocked
// and a focused or dragged control left alone. Main thread only.
class EditorInspectorView : public QWidget {
    Q_OBJECT

  public:
    // `defaults` keeps the recent background pictures; without one the application's own.
    // The action buttons run `actions` (without one they stay disabled).
    EditorInspectorView(EditorVM& editor, FilePanel& files, QWidget* parent = nullptr,
                        UserDefaults* defaults = nullptr, EditorActionRegistry* actions = nullptr);
    ~EditorInspectorView() override;

    static constexpr int kWidth = 320;

    InspectorMode mode() const { return mode_; }
    void setMode(InspectorMode mode);
    const std::optional<QString>& statusMessage() const { return status_; }
    void setStatusMessage(const QString& message);
    // The titles of the cards shown now, in order.
    QStringList visibleCardTitles() const;
    bool isFeatureStatusExpanded() const { return featureStatusExpanded_; }
    void setFeatureStatusExpanded(bool expanded);

    QToolButton* importButton() const { return importButton_; }
    QToolButton* exportButton() const { return exportButton_; }
    QToolButton* saveButton() const { return saveButton_; }
    QLabel* statusLabel() const { return statusLabel_; }
    QScrollArea* scrollArea() const { return scroll_; }
    InspectorSectionCard* card(const QString& title) const;
    // Presents the transcript editor (the caption sheet) over the panel; one at a time.
    void showCaptionEditor();
    QWidget* captionEditor() const { return captionEditor_; }
    // The Smart Finish panel at the top of the smart list; null until that list is made.
    SmartFinishPanel* smartFinishPanel() const { return smartFinish_; }

    // `text` cut to at most two lines of `width` pixels in `font`, the second ending with an
    // ellipsis when text was left out.
    static QString twoLines(const QString& text, const QFont& font, int width);

    // The header's settings-file actions. Export writes the project's style and reusable
    // items to a chosen file at once; import reads a chosen file in the background (the
    // import button is disabled meanwhile) and applies it as one undo step, unless the panel
    // is gone by then.
    void exportSettings();
    void importSettings();
    bool isImportingSettings() const { return importingSettings_; }

    BackgroundImageChoices& backgroundImages() const { return *backgroundImages_; }
    using ColorChooser = std::function<std::optional<QColor>(const QColor&, QWidget*)>;
    // How the colour wells ask for a colour (a colour dialog with opacity unless replaced).
    void setColorChooser(ColorChooser chooser) { colorChooser_ = std::move(chooser); }

  signals:
    // A card asked for the export sheet (after saving the project).
    void exportRequested();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* buildHeader();
    QWidget* buildModeSwitch();
    QWidget* buildList(InspectorMode mode);
    void scheduleRefresh();
    void refresh();
    void showStatus();
    void focusOn(const std::optional<TimelineSelection>& selection);
    void scrollTo(const QString& title);
    void saveProject();
    void finishImport(const QByteArray& bytes, const QString& failure);

    // The cards' shared context and their controls, per mode.
    struct CardList {
        std::unique_ptr<InspectorCardContext> context;
        std::vector<std::unique_ptr<InspectorCardControls>> controls;
    };

    EditorVM& editor_;
    FilePanel& files_;
    EditorActionRegistry* actions_ = nullptr;
    InspectorBindings bindings_;
    std::vector<CardList> cardLists_{2};  // by mode
    InspectorMode mode_ = InspectorMode::smart;
    std::optional<QString> status_;
    bool featureStatusExpanded_ = false;
    bool refreshPending_ = false;
    bool importingSettings_ = false;
    std::unique_ptr<UserDefaults> ownDefaults_;
    BackgroundImageChoices* backgroundImages_ = nullptr;
    ColorChooser colorChooser_;

    QToolButton* importButton_ = nullptr;
    QToolButton* exportButton_ = nullptr;
    QToolButton* saveButton_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* listsColumn_ = nullptr;
    QButtonGroup* modeGroup_ = nullptr;
    QToolButton* featureStatusToggle_ = nullptr;
    SmartFinishPanel* smartFinish_ = nullptr;
    QPointer<QWidget> captionEditor_;
    QHash<int, QWidget*> lists_;  // by mode
    QHash<QString, InspectorSectionCard*> smartCards_;
    QHash<QString, InspectorSectionCard*> advancedCards_;
};

}  // namespace quillorbit
