/*
 * Shows the modal sheet for exporting a video: it edits a profile and a destination, starts a
 * delivery and reports its progress and outcome. User input lands in `selectedPreset_`, the custom
 * fields and `destination_`, and `refresh` then copies that state back into the widgets. The
 * output path itself lives in the `ExportVM`, while the sheet remembers whether it is a default
 * name and which existing file may be replaced. `startExport` settles the path, merges the custom
 * fields into the profile and passes the future of the delivery to `follow`; its end comes back
 * through `deliveryEnded` and `endBusy`. A delivery that already runs when the sheet opens joins
 * the same path at `follow`.
 */
#include "ui/editorwindow/ExportSheet.h"

#include "export/ExportProfileRules.h"
#include "export/ExportVM.h"
#include "ui/common/ElidedLabel.h"
#include "ui/common/FileReveal.h"
#include "ui/common/QtFilePanel.h"
#include "ui/common/Style.h"
#include "ui/editorwindow/DestinationCardButton.h"
#include "ui/editorwindow/ExportSheetLogic.h"
#include "ui/editorwindow/ExportSliderRow.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace quillorbit {

namespace {

// Recognises the custom preset by its name, so this must match the preset's name exactly: on it
// depend the custom settings box, the reloading of its fields and their merge in
// `effectiveProfile`.
const QString kCustomName = QStringLiteral("4K Custom");
// The sheet's size, in every state.
constexpr int kSheetWidth = 540;
constexpr int kSheetHeight = 660;
// The most lines of the status line shown at once; a longer one scrolls.
constexpr int kStatusLines = 4;

// Fills each service the caller left out and keeps those that were set, so the rest of the sheet
// can call them without checking.
ExportSheetServices withDefaults(ExportSheetServices s) {
    // Assigned through the base class, so that the delivery's defaults replace just that part and
    // the sheet's own services stay as they were given.
    static_cast<ExportDeliveryServices&>(s) = s.withDefaults();
    if (!s.filePanel) {
        s.filePanel = std::make_shared<QtFilePanel>();
    }
    if (!s.reveal) {
        s.reveal = [](const QUrl& url) { FileReveal::reveal(url); };
    }
    if (!s.openURL) {
        s.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    }
    if (s.defaultFolder.isEmpty()) {
        // The location is empty when the platform names no movies folder; the home folder stands
        // in for it then.
        const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        s.defaultFolder = QDir(movies.isEmpty() ? QDir::homePath() : movies)
                              .filePath(QStringLiteral("QuillOrbit Exports"));
    }
    return s;
}

// Gives the box a vertical layout at once; `makeForm` relies on that when it casts `layout()` to
// `QVBoxLayout`.
QGroupBox* section(const QString& title, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    new QVBoxLayout(box);
    return box;
}

// Builds one form row with a fixed label width, so that the controls of all rows line up. The
// labels and the row have no parent yet: the caller must add the row to a layout, which then takes
// them over.
QHBoxLayout* labelled(const QString& title, QWidget* control, const QString& unit = {}) {
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(title);
    label->setFixedWidth(90);
    row->addWidget(label);
    row->addWidget(control, 1);
    if (!unit.isEmpty()) {
        row->addWidget(new QLabel(unit));
    }
    return row;
}

// `exists()` follows links and is false for a link whose target is gone. The link itself still
// occupies the name, hence the second test.
bool somethingAt(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Compares the cleaned absolute paths as text: "/a/b/" and "/a/c/../b" are the same folder, but a
// link to a folder and its target are not.
bool sameFolder(const QString& a, const QString& b) {
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

}  // namespace

// The initialisers build on each other: `delivery_` uses `services_` with its defaults filled in,
// so the class must declare `services_` before `delivery_`. Without a delivery from the caller,
// the sheet makes one of its own.
ExportSheet::ExportSheet(ExportVM& exportVM, ExportSheetServices services, QWidget* parent,
                         ExportDelivery* delivery)
    : QDialog(parent),
      exportVM_(exportVM),
      services_(withDefaults(std::move(services))),
      delivery_(delivery ? delivery : new ExportDelivery(exportVM, services_, this)),
      selectedPreset_(exportVM.selectedProfile()) {
    setWindowTitle(QStringLiteral("Export Video"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(kSheetWidth, kSheetHeight);
    // Must come before `makeForm`, which puts these values into the width and height fields. A
    // profile customised earlier keeps its numbers; any other choice starts from the 4K custom
    // preset.
    loadCustomFields(selectedPreset_.name == kCustomName ? selectedPreset_
                                                         : ExportProfile::custom4K());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 12, 16, 12);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    // An auto-default button takes over Return when it has the focus; with this off, Return goes
    // on pressing Export. The sheet's other plain push buttons are set the same way.
    cancel_->setAutoDefault(false);
    auto* title = new QLabel(QStringLiteral("Export Video"), this);
    Style::apply(title, TextStyle::headline);
    title->setAlignment(Qt::AlignCenter);
    export_ = new QPushButton(QStringLiteral("Export"), this);
    export_->setDefault(true);
    bar->addWidget(cancel_);
    bar->addWidget(title, 1);
    bar->addWidget(export_);
    column->addLayout(bar);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(makeForm());
    column->addWidget(scroll, 1);
    // `makeForm` creates the box under the form; it moves to the sheet here so that it does not
    // scroll with the form. `fitUnderForm` reads these margins back to work out the text width.
    statusBox_->setParent(this);
    statusBox_->setContentsMargins(16, 8, 16, 12);
    column->addWidget(statusBox_);

    // One button for two actions: during an export or upload it stops the delivery and leaves the
    // sheet open to show the outcome, otherwise it closes the sheet. The condition must match
    // `stoppable` in `refresh`, which picks the label.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (exportVM_.isExporting() || delivery_->isUploading()) {
            stopDelivery();
        } else {
            reject();
        }
    });
    connect(export_, &QPushButton::clicked, this, &ExportSheet::startExport);
    connect(&exportVM_, &ExportVM::isExportingChanged, this, &ExportSheet::refresh);
    connect(&exportVM_, &ExportVM::outputURLChanged, this, &ExportSheet::refresh);
    connect(delivery_, &ExportDelivery::stateChanged, this, &ExportSheet::refresh);
    // An upload's file is temporary and removed once sent: it is never written for the user.
    connect(delivery_, &ExportDelivery::fileWritten, this, [this](const QUrl& file) {
        lastOutputURL_ = file;
        refresh();
    });

    // A new default name, in the folder of the last export unless that was a temporary render.
    QString folder = services_.defaultFolder;
    if (const auto& current = exportVM_.outputURL(); current && current->isLocalFile()) {
        const QString last = QFileInfo(current->toLocalFile()).absolutePath();
        if (!sameFolder(last, services_.clipboardFolder) &&
            !sameFolder(last, services_.temporaryFolder)) {
            folder = last;
        }
    }
    useFreshDefaultName(folder);
    // An export started before the sheet opened is shown as if started here.
    if (const auto running = delivery_->running()) {
        // The destination comes first: `selectDestination` clears the status line and sets
        // `destination_`, which `endBusy` reads when the followed delivery ends.
        selectDestination(running->destination);
        follow(running->future, running->destination);
    }
    refresh();
}

// Covers a sheet destroyed without being closed through `done`. `delivery_` is still used here, so
// a delivery passed in by the caller has to outlive the sheet.
ExportSheet::~ExportSheet() {
    stopUpload();
}

// Builds the scrolling form and, beside it, the status box that the constructor places below. The
// widgets made here are filled by `refresh`; the handlers write the user's input into the sheet's
// state.
QWidget* ExportSheet::makeForm() {
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(16, 8, 16, 16);
    layout->setSpacing(12);

    auto* presetBox = section(QStringLiteral("Export Preset"), form);
    profile_ = new QComboBox(presetBox);
    // The items follow the order of `allPresets()`, since `selectPreset` uses the row as an index
    // into that list.
    for (const ExportProfile& p : ExportProfile::allPresets()) {
        profile_->addItem(p.name);
    }
    static_cast<QVBoxLayout*>(presetBox->layout())
        ->addLayout(labelled(QStringLiteral("Profile"), profile_));
    layout->addWidget(presetBox);
    // `activated` fires for a choice by the user and not for `setCurrentIndex`, so `refresh` can
    // set the box without selecting the preset again. The other combo boxes use it for the same
    // reason.
    connect(profile_, &QComboBox::activated, this, &ExportSheet::selectPreset);

    customBox_ = section(QStringLiteral("Custom Settings"), form);
    auto* customLayout = static_cast<QVBoxLayout*>(customBox_->layout());
    width_ = new QSpinBox(customBox_);
    height_ = new QSpinBox(customBox_);
    for (QSpinBox* field : {width_, height_}) {
        field->setRange(0, 99999);
        field->setGroupSeparatorShown(true);
    }
    width_->setAccessibleName(QStringLiteral("Width"));
    height_->setAccessibleName(QStringLiteral("Height"));
    // Set before `valueChanged` is connected below, so filling the fields does not run their
    // handlers while the form is half built.
    width_->setValue(static_cast<int>(customWidth_));
    height_->setValue(static_cast<int>(customHeight_));
    customLayout->addLayout(labelled(QStringLiteral("Width"), width_, QStringLiteral("px")));
    customLayout->addLayout(labelled(QStringLiteral("Height"), height_, QStringLiteral("px")));
    fps_ = new QComboBox(customBox_);
    // The rate is also stored as item data, by which `refresh` finds the row. A rate outside this
    // list has no row: the box then shows no choice, while `customFPS_` keeps its value until the
    // user picks one.
    for (int rate : {15, 24, 30, 60}) {
        fps_->addItem(QString::number(rate), rate);
    }
    customLayout->addLayout(labelled(QStringLiteral("Frame Rate"), fps_));
    quality_ = new ExportSliderRow(
        QStringLiteral("Quality"), 0.1, 1.0, 0.1,
        [](double v) { return ExportSheetLogic::percentText(v); }, customBox_);
    bitrate_ = new ExportSliderRow(
        QStringLiteral("Bitrate"), 8, 240, 1,
        [](double v) {
            // Rounded down like the bitrate caption in `refresh`, so both show the same number:
            // 12.9 reads as 12 Mbps in each.
            return QString::number(static_cast<qint64>(std::floor(v))) + QStringLiteral(" Mbps");
        },
        customBox_);
    customLayout->addWidget(quality_);
    customLayout->addWidget(bitrate_);
    layout->addWidget(customBox_);
    connect(width_, &QSpinBox::valueChanged, this, [this](int v) {
        customWidth_ = v;
        refresh();
    });
    connect(height_, &QSpinBox::valueChanged, this, [this](int v) {
        customHeight_ = v;
        refresh();
    });
    connect(fps_, &QComboBox::activated, this, [this](int i) {
        customFPS_ = fps_->itemData(i).toInt();
        refresh();
    });
    // Stored without a refresh; `effectiveProfile` picks the value up when the export starts.
    connect(quality_, &ExportSliderRow::committed, this,
            [this](double v) { customQuality_ = static_cast<float>(v); });
    connect(bitrate_, &ExportSliderRow::committed, this, [this](double v) {
        customBitrateMbps_ = v;
        refresh();
    });

    auto* optionsBox = section(QStringLiteral("Export Options"), form);
    auto* optionsLayout = static_cast<QVBoxLayout*>(optionsBox->layout());
    format_ = new QComboBox(optionsBox);
    // The enum value travels as item data and `refresh` selects by it, so the order of the rows
    // can change freely.
    format_->addItem(QStringLiteral("MP4"), static_cast<int>(ExportFormat::mp4));
    format_->addItem(QStringLiteral("GIF"), static_cast<int>(ExportFormat::gif));
    format_->addItem(QStringLiteral("MOV"), static_cast<int>(ExportFormat::mov));
    orientation_ = new QComboBox(optionsBox);
    orientation_->addItem(QStringLiteral("Landscape"), static_cast<int>(Orientation::landscape));
    orientation_->addItem(QStringLiteral("Portrait"), static_cast<int>(Orientation::portrait));
    codec_ = new QComboBox(optionsBox);
    codec_->addItem(QStringLiteral("H.264"), static_cast<int>(VideoCodec::h264));
    codec_->addItem(QStringLiteral("HEVC"), static_cast<int>(VideoCodec::hevc));
    bitrateCaption_ = new QLabel(optionsBox);
    Style::apply(bitrateCaption_, TextStyle::caption, NamedColor::secondary);
    gifCaption_ = new QLabel(optionsBox);
    Style::apply(gifCaption_, TextStyle::caption, NamedColor::secondary);
    optionsLayout->addLayout(labelled(QStringLiteral("Format"), format_));
    optionsLayout->addLayout(labelled(QStringLiteral("Orientation"), orientation_));
    // Codec, quality and bit rate have no effect on a GIF: their rows are hidden for one.
    codecRow_ = new QWidget(optionsBox);
    QHBoxLayout* codecLayout = labelled(QStringLiteral("Codec"), codec_);
    codecLayout->setContentsMargins(0, 0, 0, 0);
    codecRow_->setLayout(codecLayout);
    optionsLayout->addWidget(codecRow_);
    optionsLayout->addWidget(bitrateCaption_);
    optionsLayout->addWidget(gifCaption_);
    layout->addWidget(optionsBox);
    connect(format_, &QComboBox::activated, this,
            [this](int i) { setFormat(static_cast<ExportFormat>(format_->itemData(i).toInt())); });
    connect(orientation_, &QComboBox::activated, this, [this](int i) {
        // Orientation and codec go straight into the selected profile and so apply to any preset.
        // They last until a preset is picked, which replaces the whole profile.
        selectedPreset_.orientation = static_cast<Orientation>(orientation_->itemData(i).toInt());
    });
    connect(codec_, &QComboBox::activated, this, [this](int i) {
        selectedPreset_.codec = static_cast<VideoCodec>(codec_->itemData(i).toInt());
    });

    auto* destinationBox = section(QStringLiteral("Destination"), form);
    auto* destinationLayout = static_cast<QVBoxLayout*>(destinationBox->layout());
    for (const ExportDestinationCard& c : exportDestinationCards()) {
        auto* button = new DestinationCardButton(c, destinationBox);
        // The destination is copied into the handler, because `c` refers to an element of the loop
        // and must not be used after it.
        connect(button, &QAbstractButton::clicked, this,
                [this, d = c.destination] { selectDestination(d); });
        destinationLayout->addWidget(button);
        cards_.append(button);
    }
    auto* locationRow = new QHBoxLayout;
    chooseLocation_ = new QPushButton(QStringLiteral("Choose Location"), destinationBox);
    chooseLocation_->setAutoDefault(false);
    locationName_ = new ElidedLabel(destinationBox);
    Style::apply(locationName_, TextStyle::caption, NamedColor::secondary);
    locationRow->addWidget(chooseLocation_);
    locationRow->addStretch();
    locationRow->addWidget(locationName_);
    destinationLayout->addLayout(locationRow);
    detail_ = new QLabel(destinationBox);
    detail_->setTextFormat(Qt::PlainText);
    detail_->setWordWrap(true);
    Style::apply(detail_, TextStyle::caption, NamedColor::secondary);
    destinationLayout->addWidget(detail_);
    layout->addWidget(destinationBox);
    connect(chooseLocation_, &QPushButton::clicked, this, &ExportSheet::chooseExportLocation);

    auto* statusBox = new QWidget(form);
    auto* statusLayout = new QVBoxLayout(statusBox);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusScroll_ = new QScrollArea(statusBox);
    statusScroll_->setWidgetResizable(true);
    statusScroll_->setFrameShape(QFrame::NoFrame);
    statusScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent: the scroll area takes ownership in `setWidget` below.
    status_ = new QLabel;
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Style::apply(status_, TextStyle::caption, NamedColor::secondary);
    statusScroll_->setWidget(status_);
    statusScroll_->hide();
    reveal_ = new QPushButton(QStringLiteral("Reveal Export"), statusBox);
    reveal_->setAutoDefault(false);
    openSharePage_ = new QPushButton(QStringLiteral("Open Share Page"), statusBox);
    openSharePage_->setAutoDefault(false);
    progressBox_ = new QWidget(statusBox);
    auto* progressLayout = new QVBoxLayout(progressBox_);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(8);
    progress_ = new QProgressBar(progressBox_);
    // Deliveries report progress in thousandths: a value of 420 fills 42% of the bar, and `follow`
    // divides it by 1000 for the text.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    percent_ = new QLabel(progressBox_);
    percent_->setAlignment(Qt::AlignCenter);
    Style::apply(percent_, TextStyle::caption, NamedColor::secondary);
    progressLayout->addWidget(progress_);
    progressLayout->addWidget(percent_);
    statusLayout->addWidget(statusScroll_);
    auto* resultRow = new QHBoxLayout;
    resultRow->addWidget(reveal_);
    resultRow->addWidget(openSharePage_);
    resultRow->addStretch();
    statusLayout->addLayout(resultRow);
    statusLayout->addWidget(progressBox_);
    layout->addStretch();
    statusBox_ = statusBox;  // shown under the form, so the outcome and progress stay in view
    connect(reveal_, &QPushButton::clicked, this, [this] {
        if (lastOutputURL_) {
            services_.reveal(*lastOutputURL_);
        }
    });
    connect(openSharePage_, &QPushButton::clicked, this, [this] {
        if (lastSharePageURL_) {
            services_.openURL(*lastSharePageURL_);
        }
    });
    return form;
}

// Copies a profile's numbers into the custom fields. Frame rate, quality and bitrate reach their
// widgets with the next `refresh`; width and height are not set there, so they are set here.
void ExportSheet::loadCustomFields(const ExportProfile& profile) {
    customWidth_ = profile.width;
    customHeight_ = profile.height;
    customFPS_ = profile.fps;
    customQuality_ = profile.quality;
    // A profile may name no bitrate, but the custom slider needs one, so 160 Mbps is used.
    customBitrateMbps_ = profile.averageBitrateMbps.value_or(160.0);
    // The constructor calls this before `makeForm` has created the fields.
    if (width_) {
        // Unblocked, each `setValue` would write its number back and refresh the sheet while
        // `selectPreset` is still part way through its changes.
        const QSignalBlocker b1(width_), b2(height_);
        width_->setValue(static_cast<int>(customWidth_));
        height_->setValue(static_cast<int>(customHeight_));
    }
}

// Replaces the whole profile by the preset in that row, including an orientation or codec changed
// by hand. An index outside the list is ignored.
void ExportSheet::selectPreset(int index) {
    const auto& presets = ExportProfile::allPresets();
    if (index < 0 || index >= presets.size()) {
        return;
    }
    const ExportFormat oldFormat = selectedPreset_.format;
    const QUuid oldId = selectedPreset_.id;
    selectedPreset_ = presets[index];
    // Picking the custom preset again while it is selected keeps the numbers the user typed;
    // coming from another preset loads them anew.
    if (selectedPreset_.id != oldId && selectedPreset_.name == kCustomName) {
        loadCustomFields(selectedPreset_);
    }
    // `selectedPreset_` has the new format already; the call is for the output path, whose
    // extension has to follow. With the format unchanged, the path is left alone.
    if (selectedPreset_.format != oldFormat) {
        setFormat(selectedPreset_.format);
    }
    refresh();
}

// Changes the format and, for the two destinations that keep a file, the extension of the output
// path. The others have no path to adjust.
void ExportSheet::setFormat(ExportFormat format) {
    selectedPreset_.format = format;
    if (destination_ == ExportDestination::file ||
        destination_ == ExportDestination::localSharePage) {
        ensureDefaultOutputURL(true);
    }
    refresh();
}

// Makes `destination_` and the output path agree: file and local share page have a path, the
// others have none. An upload that is not available is refused here as well as by its disabled
// card.
void ExportSheet::selectDestination(ExportDestination destination) {
    if (destination == ExportDestination::cloudLink && !delivery_->isUploadAvailable()) {
        return;
    }
    destination_ = destination;
    setStatusMessage({});
    if (destination == ExportDestination::file ||
        destination == ExportDestination::localSharePage) {
        ensureDefaultOutputURL(false);
    } else {
        // This forgets a chosen location too: going back to a file destination starts from a new
        // default name in the default folder.
        exportVM_.setOutputURL(std::nullopt);
        outputIsDefault_ = false;
    }
    refresh();
}

// The profile as it would be exported: the selected one, with the custom fields laid over it when
// it is the custom preset. The sheet's state is not changed.
ExportProfile ExportSheet::effectiveProfile() const {
    ExportProfile profile = selectedPreset_;
    if (profile.name == kCustomName) {
        profile.width = customWidth_;
        profile.height = customHeight_;
        profile.fps = customFPS_;
        profile.quality = customQuality_;
        profile.averageBitrateMbps = customBitrateMbps_;
    }
    return profile;
}

// Makes sure there is an output path. With `replacingExtensionOnly` an existing path keeps its
// folder and name and gets the extension of the current format; without it, an existing path stays
// untouched.
void ExportSheet::ensureDefaultOutputURL(bool replacingExtensionOnly) {
    const auto& current = exportVM_.outputURL();
    if (replacingExtensionOnly && current) {
        const QString path =
            ExportSheetLogic::replacingExtension(current->toLocalFile(), selectedPreset_.format);
        // Switching a default "clip.mp4" to GIF when "clip.gif" exists gives a fresh name in the
        // same folder. A path the user chose becomes "clip.gif" even so, and `startExport` then
        // asks before replacing it.
        if (outputIsDefault_ && somethingAt(path)) {
            useFreshDefaultName(QFileInfo(path).absolutePath());
        } else {
            setOutputPath(path, outputIsDefault_);
        }
    }
    if (!exportVM_.outputURL()) {
        useFreshDefaultName(services_.defaultFolder);
    }
}

void ExportSheet::useFreshDefaultName(const QString& folder) {
    QDir().mkpath(folder);  // a failure shows when the export writes
    setOutputPath(
        ExportSheetLogic::freshDefaultPath(folder, selectedPreset_.format, services_.now()), true);
}

// Default and chosen paths both pass through here, so the flag changes together with the path. It
// decides whether a name already taken is swapped silently or put to the user.
void ExportSheet::setOutputPath(const QString& path, bool isDefault) {
    outputIsDefault_ = isDefault;
    exportVM_.setOutputURL(QUrl::fromLocalFile(path));
    refresh();
}

void ExportSheet::setChosenPath(const QString& path) {
    // The panel asked before it returned a file that exists.
    confirmedPath_ = somethingAt(path) ? path : QString();
    setOutputPath(path, false);
}

void ExportSheet::chooseExportLocation() {
    SavePanelRequest request = savePanelRequest();
    request.proposedName =
        ExportSheetLogic::defaultExportFilename(selectedPreset_.format, services_.now());
    // The panel answers through a callback, perhaps after the sheet is gone, hence the guarded
    // pointer. No path means the user cancelled, and the current location stays.
    services_.filePanel->chooseSaveLocation(
        this, request, [self = QPointer<ExportSheet>(this)](std::optional<QString> path) {
            if (self && path) {
                self->setChosenPath(*path);
            }
        });
}

// Lets the save panel ask about the file: it opens on the same folder and name, so accepting it is
// the consent to replace. Cancelling leaves the path as it was and starts nothing.
void ExportSheet::confirmReplacing(const QString& path) {
    SavePanelRequest request = savePanelRequest();
    request.proposedName = QFileInfo(path).fileName();
    request.directory = QFileInfo(path).absolutePath();
    services_.filePanel->chooseSaveLocation(
        this, request, [self = QPointer<ExportSheet>(this)](std::optional<QString> chosen) {
            if (self && chosen) {
                self->setChosenPath(*chosen);
                // Runs all checks again, since things may have changed while the panel was open.
                // It does not ask twice: an existing file now equals `confirmedPath_`, and a new
                // name is free.
                self->startExport();
            }
        });
}

// Sets the filter and suffix for the selected format; the callers add the proposed name and, where
// it matters, the folder.
SavePanelRequest ExportSheet::savePanelRequest() const {
    SavePanelRequest request;
    switch (selectedPreset_.format) {
        case ExportFormat::mp4:
            request.nameFilters = {QStringLiteral("MPEG-4 movie (*.mp4)")};
            break;
        case ExportFormat::gif:
            request.nameFilters = {QStringLiteral("GIF image (*.gif)")};
            break;
        case ExportFormat::mov:
            request.nameFilters = {QStringLiteral("QuickTime movie (*.mov)")};
            break;
    }
    request.defaultSuffix = ExportProfileRules::extension(selectedPreset_.format);
    return request;
}

// Does nothing when an export cannot start. It may also return with nothing started because the
// user must first confirm a replacement; `confirmReplacing` then calls it again.
void ExportSheet::startExport() {
    if (!canStartExport()) {
        return;
    }
    const ExportDestination destination = destination_;
    if (destination == ExportDestination::file ||
        destination == ExportDestination::localSharePage) {
        // Guarantees a path, so `outputURL()` can be dereferenced on the next line.
        ensureDefaultOutputURL(false);
        const QString path = exportVM_.outputURL()->toLocalFile();
        // The name may have been taken since it was picked. A default name is simply exchanged for
        // a fresh one, while a path the user chose needs their consent unless `confirmedPath_`
        // already holds it.
        if (somethingAt(path) && path != confirmedPath_) {
            if (!outputIsDefault_) {
                confirmReplacing(path);  // the export starts once the user has answered
                return;
            }
            useFreshDefaultName(QFileInfo(path).absolutePath());
        }
    }
    // From here the custom numbers are part of the selected profile. Its id stays the same, so
    // `refresh` still finds its row.
    selectedPreset_ = effectiveProfile();
    exportVM_.setSelectedProfile(selectedPreset_);
    setStatusMessage({});
    // The last export's results are cleared before `start`, because `fileWritten` sets
    // `lastOutputURL_` again. They are cleared after the replacement check, so cancelling the
    // panel leaves them on show.
    lastOutputURL_.reset();
    lastSharePageURL_.reset();
    if (!exportVM_.project()) {
        setStatusMessage(QStringLiteral("No project is loaded for export."));
        refresh();
        return;
    }
    follow(
        delivery_->start(*exportVM_.project(), selectedPreset_, destination, exportVM_.outputURL()),
        destination);
}

// Ties the sheet to a delivery, whether started here or before the sheet opened. `busy_` is set
// from now until `endBusy`, which keeps the destination cards locked throughout.
void ExportSheet::follow(const QFuture<ExportDelivery::Result>& future,
                         ExportDestination destination) {
    busy_ = true;
    delivering_ = future;
    auto* watcher = new QFutureWatcher<ExportDelivery::Result>(this);
    connect(watcher, &QFutureWatcher<ExportDelivery::Result>::progressValueChanged, this,
            [this](int value) {
                progress_->setValue(value);
                percent_->setText(ExportSheetLogic::percentText(value / 1000.0));
            });
    connect(watcher, &QFutureWatcher<ExportDelivery::Result>::finished, this,
            [this, watcher, destination] {
                // The watcher is the sender of this signal, so it must not be deleted at once; its
                // future is still read on the next line.
                watcher->deleteLater();
                deliveryEnded(watcher->future(), destination);
            });
    // Set after the connections, so that no signal of a delivery that is quick or already over is
    // missed.
    watcher->setFuture(delivering_);
    // A delivery that was running already may be well advanced; this shows its progress without
    // waiting for the next change.
    progress_->setValue(delivering_.progressValue());
    percent_->setText(ExportSheetLogic::percentText(delivering_.progressValue() / 1000.0));
    refresh();
}

// Runs for success, failure and a stopped delivery alike. The message is set before `endBusy`, so
// whoever receives `exportFinished` finds the outcome in place.
void ExportSheet::deliveryEnded(const QFuture<ExportDelivery::Result>& future,
                                ExportDestination destination) {
    const ExportSheetLogic::DeliveryOutcome outcome = ExportSheetLogic::deliveryOutcome(future);
    if (outcome.result) {
        lastSharePageURL_ = outcome.result->sharePage;
    }
    setStatusMessage(outcomeText(outcome, destination));
    endBusy();
}

// Also writes an error to standard output, so call it once for each delivery that ends.
QString ExportSheet::outcomeText(const ExportSheetLogic::DeliveryOutcome& outcome,
                                 ExportDestination destination) {
    if (outcome.error) {
        std::cout << "Export failed: "
                  << ExportSheetLogic::errorDescription(outcome.error).toStdString() << std::endl;
    }
    return ExportSheetLogic::outcomeText(destination, outcome);
}

// Unlocks the sheet and prepares the next export. If nothing was written at the path, as after an
// early failure, the name is kept for another try.
void ExportSheet::endBusy() {
    busy_ = false;
    // The next export gets a name of its own, in the same folder.
    const auto& output = exportVM_.outputURL();
    if ((destination_ == ExportDestination::file ||
         destination_ == ExportDestination::localSharePage) &&
        output && somethingAt(output->toLocalFile())) {
        // The consent was for one export; replacing the same file again has to be confirmed again.
        confirmedPath_.clear();
        useFreshDefaultName(QFileInfo(output->toLocalFile()).absolutePath());
    }
    refresh();
    emit exportFinished();
}

void ExportSheet::keyPressEvent(QKeyEvent* event) {
    // Return and the keypad's Enter (which carries the keypad modifier), with any modifier, in
    // a number field commit the field and stop here: the dialog would press Export for some of
    // them. Elsewhere in the sheet they press Export.
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && qobject_cast<QAbstractSpinBox*>(focusWidget())) {
        event->accept();  // the field has taken its value already
        return;
    }
    // Other keys keep the dialog's behaviour: Escape rejects the sheet and so passes through
    // `done`.
    QDialog::keyPressEvent(event);
}

// Accepting, rejecting and closing the dialog all lead here, so an upload ends with the sheet.
// Deliveries to other destinations are not stopped here.
void ExportSheet::done(int result) {
    stopUpload();
    QDialog::done(result);
}

// Only asks the delivery to stop; the sheet stays busy until the future finishes and
// `deliveryEnded` runs. Before the first delivery the future is a default one, which counts as
// finished, so nothing happens.
void ExportSheet::stopDelivery() {
    if (!delivering_.isFinished()) {
        delivering_.cancel();
    }
}

// Asks the delivery itself and not `delivering_`, and acts on a cloud link alone, whether it is
// still rendering or already sending.
void ExportSheet::stopUpload() {
    if (auto running = delivery_->running();
        running && running->destination == ExportDestination::cloudLink) {
        running->future.cancel();
    }
}

QString ExportSheet::statusMessage() const {
    // The label holds the message itself; there is no second copy to keep in step.
    return status_->text();
}

void ExportSheet::setStatusMessage(const QString& message) {
    status_->setText(message);
    statusScroll_->setVisible(!message.isEmpty());
}

bool ExportSheet::isBusy() const {
    return busy_;
}

// Used for the Export button's state and again in `startExport`, so that the button and the action
// follow the same rule.
bool ExportSheet::canStartExport() const {
    ExportSheetLogic::ExportState state;
    state.isExporting = exportVM_.isExporting();
    state.startPending = busy_;
    state.hasProject = exportVM_.project().has_value();
    state.destination = destination_;
    state.uploadAvailable = delivery_->isUploadAvailable();
    state.hasOutputURL = exportVM_.outputURL().has_value();
    state.isUploading = delivery_->isUploading();
    return ExportSheetLogic::canStartExport(state);
}

// Returns null when no card stands for the destination.
DestinationCardButton* ExportSheet::card(ExportDestination destination) const {
    for (DestinationCardButton* c : cards_) {
        if (c->destination() == destination) {
            return c;
        }
    }
    return nullptr;
}

// Brings all widgets in line with the sheet's state and that of the export and delivery objects.
// It runs after nearly every change and from their signals, so it must not change that state
// itself.
void ExportSheet::refresh() {
    if (!export_) {
        return;
    }
    const bool exporting = exportVM_.isExporting();
    const auto& presets = ExportProfile::allPresets();
    {
        const QSignalBlocker b1(profile_), b2(format_), b3(orientation_), b4(codec_), b5(fps_);
        for (qsizetype i = 0; i < presets.size(); ++i) {
            // If no preset has the id, the box keeps the row it had.
            if (presets[i].id == selectedPreset_.id) {
                profile_->setCurrentIndex(static_cast<int>(i));
            }
        }
        format_->setCurrentIndex(format_->findData(static_cast<int>(selectedPreset_.format)));
        orientation_->setCurrentIndex(
            orientation_->findData(static_cast<int>(selectedPreset_.orientation)));
        codec_->setCurrentIndex(codec_->findData(static_cast<int>(selectedPreset_.codec)));
        fps_->setCurrentIndex(fps_->findData(static_cast<int>(customFPS_)));
        quality_->setValue(customQuality_);
        bitrate_->setValue(customBitrateMbps_);
    }
    const bool custom = selectedPreset_.name == kCustomName;
    customBox_->setVisible(custom);
    // The custom preset shows the slider's value. Another preset may have no bitrate, and its
    // caption is hidden then.
    const std::optional<double> bitrate =
        custom ? std::optional<double>(customBitrateMbps_) : selectedPreset_.averageBitrateMbps;
    const bool gif = selectedPreset_.format == ExportFormat::gif;
    codecRow_->setVisible(!gif);
    quality_->setVisible(!gif);
    bitrate_->setVisible(!gif);
    bitrateCaption_->setVisible(bitrate.has_value() && !gif);
    gifCaption_->setVisible(gif);
    if (gif) {
        gifCaption_->setText(ExportSheetLogic::gifFrameText(effectiveProfile()));
    }
    if (bitrate) {
        bitrateCaption_->setText(QStringLiteral("Target bitrate: ") +
                                 QString::number(static_cast<qint64>(std::floor(*bitrate))) +
                                 QStringLiteral(" Mbps"));
    }

    const bool uploadAvailable = delivery_->isUploadAvailable();
    for (DestinationCardButton* c : cards_) {
        const bool available = c->destination() != ExportDestination::cloudLink || uploadAvailable;
        c->setSelected(c->destination() == destination_);
        c->setAvailable(available);
        // Locked while a delivery runs, so a click cannot change `destination_` before `endBusy`
        // uses it to decide on the next file name.
        c->setEnabled(available && !exporting && !busy_);
    }
    const bool local = destination_ == ExportDestination::file ||
                       destination_ == ExportDestination::localSharePage;
    chooseLocation_->setEnabled(local && !exporting);
    const auto& output = exportVM_.outputURL();
    locationName_->setVisible(local && output.has_value());
    locationName_->setText(output ? output->fileName() : QString());
    detail_->setText(ExportSheetLogic::destinationDetailText(
        destination_, output, uploadAvailable,
        services_.uploadConfig().uploadEndpoint.has_value()));

    statusScroll_->setVisible(!status_->text().isEmpty());
    reveal_->setVisible(lastOutputURL_.has_value());
    openSharePage_->setVisible(lastSharePageURL_.has_value());
    // The same test as in the handler of `cancel_`: the button must read Stop exactly when a click
    // stops the delivery.
    const bool stoppable = exporting || delivery_->isUploading();
    progressBox_->setVisible(stoppable);
    cancel_->setText(stoppable ? QStringLiteral("Stop") : QStringLiteral("Cancel"));
    export_->setEnabled(canStartExport());
    // Comes last, since it measures the widgets whose text and visibility were set above.
    fitUnderForm();
}

void ExportSheet::fitUnderForm() {
    // What shows under the form (the status line, its buttons, the progress) takes its room
    // from the form's view, which scrolls: the sheet keeps its size. The status line shows up
    // to kStatusLines lines and scrolls beyond, so the form keeps most of the sheet whatever
    // the message.
    const bool message = statusScroll_->isVisibleTo(statusBox_);
    statusBox_->setVisible(message || reveal_->isVisibleTo(statusBox_) ||
                           openSharePage_->isVisibleTo(statusBox_) ||
                           progressBox_->isVisibleTo(statusBox_));
    if (message) {
        const QMargins margins = statusBox_->contentsMargins();
        // With the margins set in the constructor this is 540 - 16 - 16 = 508 pixels. The sheet's
        // width is fixed, so the result holds even before the first layout.
        const int width = kSheetWidth - margins.left() - margins.right();
        // Takes the smaller of the text's own height and the limit. With a line spacing of 15
        // pixels the limit is 60: two lines take about 30, while ten lines get 60 and scroll.
        statusScroll_->setFixedHeight(std::min(
            status_->heightForWidth(width), kStatusLines * status_->fontMetrics().lineSpacing()));
    }
}

}  // namespace quillorbit
