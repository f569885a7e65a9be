#pragma once

#include "export/ExportDelivery.h"
#include "model/ExportProfile.h"
#include "model/RecordingProject.h"
#include "ui/common/ElidedLabel.h"
#include "ui/common/FilePanel.h"
#include "ui/editorwindow/ExportDestination.h"
#include "ui/editorwindow/ExportSheetLogic.h"

#include <QDateTime>
#include <QDialog>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QScrollArea;
class QPushButton;
class QSpinBox;

namespace quillorbit {

class DestinationCardButton;
class ExportSliderRow;
class ExportVM;
class FilePanel;

// What the export sheet works with: the delivery's services and its own; every member has a
// default.
struct ExportSheetServices : ExportDeliveryServices {
    std::shared_ptr<FilePanel> filePanel;      // default: QtFilePanel
    std::function<void(const QUrl&)> reveal;   // default: FileReveal
    std::function<void(const QUrl&)> openURL;  // default: QDesktopServices
    // Default: "QuillOrbit Exports" in the videos folder, else in the home folder.
    QString defaultFolder;
};

// The export sheet over the editor's ExportVM and an ExportDelivery: preset, custom settings,
// format, orientation, codec and one of four destinations (a file, a local share page, a file
// reference on the clipboard, an upload whose link is copied), with progress, Stop and one
// status line.
//
// Export is disabled from the click until the export and its follow-up have ended. Nothing is
// overwritten unasked: the sheet proposes a new default name whenever it opens and after every
// export, numbered (" 2", " 3", ...) past any file of that name; the name's extension follows
// the chosen format; and a chosen name whose file exists is replaced only once the user has
// confirmed that in the save panel (at export the panel is shown again when it has not).
// The delivery does the export and what follows it; the sheet shows its progress (rendering
// and upload as one), stops it on Stop, and reports its end on the status line with Reveal
// Export and Open Share Page. Closing the sheet stops an upload (its render too, so no link is
// copied afterwards); any other export goes on, and a sheet opened over the same delivery
// meanwhile shows it as its own.
class ExportSheet : public QDialog {
    Q_OBJECT

  public:
    // `delivery`: the delivery to export through, when exports are to outlive the sheet (it
    // must outlive the sheet); none: the sheet makes its own, which goes with the sheet.
    ExportSheet(ExportVM& exportVM, ExportSheetServices services = {}, QWidget* parent = nullptr,
                ExportDelivery* delivery = nullptr);
    ~ExportSheet() override;

    // The status line of a finished delivery (ExportSheetLogic::outcomeText); a failure is also
    // printed on standard output: "Export failed: " and the error's description.
    static QString outcomeText(const ExportSheetLogic::DeliveryOutcome& outcome,
                               ExportDestination destination);

    // State, for the editor window and tests.
    const ExportProfile& selectedPreset() const { return selectedPreset_; }
    ExportDestination destination() const { return destination_; }
    QString statusMessage() const;
    std::optional<QUrl> lastOutputURL() const { return lastOutputURL_; }
    std::optional<QUrl> lastSharePageURL() const { return lastSharePageURL_; }
    bool canStartExport() const;
    bool isUploading() const { return delivery_->isUploading(); }
    bool isBusy() const;  // an export or its follow-up is running

    // The controls, for tests.
    QComboBox* profilePicker() const { return profile_; }
    QComboBox* formatPicker() const { return format_; }
    QComboBox* orientationPicker() const { return orientation_; }
    QComboBox* codecPicker() const { return codec_; }
    QComboBox* fpsPicker() const { return fps_; }
    QSpinBox* widthField() const { return width_; }
    QSpinBox* heightField() const { return height_; }
    ExportSliderRow* qualityRow() const { return quality_; }
    ExportSliderRow* bitrateRow() const { return bitrate_; }
    QGroupBox* customSection() const { return customBox_; }
    QLabel* bitrateCaption() const { return bitrateCaption_; }
    QWidget* codecRow() const { return codecRow_; }
    QLabel* gifCaption() const { return gifCaption_; }  // the GIF's size and rate
    DestinationCardButton* card(ExportDestination destination) const;
    QPushButton* chooseLocationButton() const { return chooseLocation_; }
    ElidedLabel* locationLabel() const { return locationName_; }
    QLabel* detailLabel() const { return detail_; }
    QPushButton* exportButton() const { return export_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* revealButton() const { return reveal_; }
    QPushButton* openSharePageButton() const { return openSharePage_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* progressLabel() const { return percent_; }

    void startExport();
    void chooseExportLocation();
    void selectDestination(ExportDestination destination);

    void done(int result) override;

  protected:
    // Return or the keypad's Enter, with any modifier, in a number field commits the field; it
    // does not also start the export, which Return starts from anywhere else in the sheet.
    void keyPressEvent(QKeyEvent* event) override;

  signals:
    // The export and its follow-up have ended (success, failure or cancellation).
    void exportFinished();

  private:
    QWidget* makeForm();
    void loadCustomFields(const ExportProfile& profile);
    void selectPreset(int index);
    void setFormat(ExportFormat format);
    ExportProfile effectiveProfile() const;  // the preset, or the custom fields' profile
    void ensureDefaultOutputURL(bool replacingExtensionOnly);
    void useFreshDefaultName(const QString& folder);
    void setOutputPath(const QString& path, bool isDefault);
    void setChosenPath(const QString& path);
    SavePanelRequest savePanelRequest() const;
    void confirmReplacing(const QString& path);
    // Shows `future`'s progress and, once it has finished, its outcome.
    void follow(const QFuture<ExportDelivery::Result>& future, ExportDestination destination);
    void deliveryEnded(const QFuture<ExportDelivery::Result>& future,
                       ExportDestination destination);
    void stopDelivery();
    void stopUpload();
    void endBusy();
    void setStatusMessage(const QString& message);
    void refresh();
    void fitUnderForm();

    ExportVM& exportVM_;
    ExportSheetServices services_;
    ExportDelivery* delivery_ = nullptr;
    QFuture<ExportDelivery::Result> delivering_;  // the latest delivery followed

    ExportProfile selectedPreset_;
    qint64 customWidth_ = 3840;
    qint64 customHeight_ = 2160;
    qint64 customFPS_ = 60;
    float customQuality_ = 0.98f;
    double customBitrateMbps_ = 160;
    ExportDestination destination_ = ExportDestination::file;
    std::optional<QUrl> lastOutputURL_;
    std::optional<QUrl> lastSharePageURL_;
    bool outputIsDefault_ = false;  // the output path is a default name the sheet chose
    QString confirmedPath_;         // a file the user agreed in the save panel to replace
    bool busy_ = false;             // from the click to the end of the delivery

    QComboBox* profile_ = nullptr;
    QGroupBox* customBox_ = nullptr;
    QSpinBox* width_ = nullptr;
    QSpinBox* height_ = nullptr;
    QComboBox* fps_ = nullptr;
    ExportSliderRow* quality_ = nullptr;
    ExportSliderRow* bitrate_ = nullptr;
    QComboBox* format_ = nullptr;
    QComboBox* orientation_ = nullptr;
    QComboBox* codec_ = nullptr;
    QWidget* codecRow_ = nullptr;
    QLabel* bitrateCaption_ = nullptr;
    QLabel* gifCaption_ = nullptr;
    QList<DestinationCardButton*> cards_;
    QPushButton* chooseLocation_ = nullptr;
    ElidedLabel* locationName_ = nullptr;
    QLabel* detail_ = nullptr;
    QScrollArea* statusScroll_ = nullptr;  // the status line, scrolling when it is long
    QLabel* status_ = nullptr;
    QPushButton* reveal_ = nullptr;
    QPushButton* openSharePage_ = nullptr;
    QWidget* statusBox_ = nullptr;
    QWidget* progressBox_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* percent_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* export_ = nullptr;
};

}  // namespace quillorbit
