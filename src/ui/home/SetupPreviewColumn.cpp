/*
 * Shows what the chosen screen and camera look like, with a list that sums up the setup. The
 * constructor builds three sections, which fill the member pointers, and then connects the model's
 * and the controller's signals to refresh(). Each preview is a stack that refresh() switches
 * between a picture and a placeholder. The list's lines are made once, and later refreshes replace
 * only their values, matched by position.
 */
#include "ui/home/SetupPreviewColumn.h"

#include "ui/common/RoundedPanel.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/home/CameraPreviewView.h"
#include "ui/home/DisplaySnapshotView.h"
#include "ui/home/SetupPlaceholder.h"
#include "ui/home/SetupRows.h"
#include "ui/home/SourcePickerModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillorbit {

SetupPreviewColumn::SetupPreviewColumn(SourcePickerModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    QVBoxLayout* layout = SetupRows::stack(this, 16, 20);
    // The sections come before the connections and the first refresh(), which uses the widgets
    // they create.
    layout->addWidget(screenSection());
    layout->addWidget(cameraSection());
    layout->addWidget(readyCheckPanel());
    layout->addStretch(1);

    RecordingVM& vm = model_.recordingVM();
    for (auto signal :
         {&RecordingVM::selectedDisplayChanged, &RecordingVM::capturesMicChanged,
          &RecordingVM::capturesSystemAudioChanged, &RecordingVM::capturesWebcamChanged,
          &RecordingVM::microphoneDevicesChanged, &RecordingVM::cameraDevicesChanged,
          &RecordingVM::selectedMicrophoneIDChanged, &RecordingVM::selectedCameraIDChanged}) {
        connect(&vm, signal, this, &SetupPreviewColumn::refresh);
    }
    connect(&model_, &SourcePickerModel::changed, this, &SetupPreviewColumn::refresh);
    refresh();
}

QWidget* SetupPreviewColumn::screenSection() {
    auto* section = new QWidget;
    QVBoxLayout* layout = SetupRows::stack(section, 10);
    auto* header = new QHBoxLayout;
    header->addWidget(
        SetupRows::sectionTitle(QStringLiteral("display"), QStringLiteral("Screen Preview")));
    header->addStretch(1);
    // The cast is unchecked, so symbolButton() has to return a QToolButton. It is needed to
    // connect the button's own `clicked` signal.
    auto* refresh = static_cast<QToolButton*>(SetupRows::symbolButton(
        QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh screen preview")));
    connect(refresh, &QToolButton::clicked, this, [this] { model_.refreshScreenPreview(); });
    header->addWidget(refresh);
    layout->addLayout(header);

    screenArea_ = new QStackedWidget;
    // A fixed height keeps the sections below in place when the placeholder takes over from the
    // picture.
    screenArea_->setFixedHeight(154);
    auto* frame = new RoundedPanel(std::nullopt, NamedColor::separator);
    QVBoxLayout* inFrame = SetupRows::stack(frame, 0, 1);
    snapshot_ = new DisplaySnapshotView(model_.services().grabStill);
    inFrame->addWidget(snapshot_);
    // The order in the stack matters: refresh() picks the page by number, 0 for the framed
    // snapshot and 1 for the placeholder.
    screenArea_->addWidget(frame);
    screenPlaceholder_ = new SetupPlaceholder;
    screenPlaceholder_->set(QStringLiteral("display.trianglebadge.exclamationmark"),
                            QStringLiteral("No display selected"),
                            QStringLiteral("Select a display from the source list."));
    screenArea_->addWidget(screenPlaceholder_);
    layout->addWidget(screenArea_);

    // The caption's parts share one widget, so refresh() can hide the whole line when no display
    // is selected.
    screenCaption_ = new QWidget;
    auto* caption = new QHBoxLayout(screenCaption_);
    caption->setContentsMargins(0, 0, 0, 0);
    auto* check = new QLabel;
    check->setPixmap(Symbols::pixmap(QStringLiteral("checkmark.circle.fill"), 12,
                                     Style::color(NamedColor::accent)));
    caption->addWidget(check);
    screenCaptionTitle_ = new QLabel;
    Style::apply(screenCaptionTitle_, TextStyle::caption, NamedColor::accent);
    caption->addWidget(screenCaptionTitle_);
    caption->addStretch(1);
    screenCaptionSize_ = new QLabel;
    Style::apply(screenCaptionSize_, TextStyle::caption, NamedColor::secondary);
    caption->addWidget(screenCaptionSize_);
    layout->addWidget(screenCaption_);
    return section;
}

// Unlike the screen's placeholder, whose text is fixed, the camera's gets its text in refresh(),
// because the reason for showing it varies. The status word and the button are filled there too.
QWidget* SetupPreviewColumn::cameraSection() {
    auto* section = new QWidget;
    QVBoxLayout* layout = SetupRows::stack(section, 10);
    auto* header = new QHBoxLayout;
    header->addWidget(
        SetupRows::sectionTitle(QStringLiteral("camera"), QStringLiteral("Camera Preview")));
    header->addStretch(1);
    cameraStatus_ = new QLabel;
    header->addWidget(cameraStatus_);
    layout->addLayout(header);

    auto* area = new RoundedPanel(NamedColor::controlBackground, NamedColor::separator);
    area->setFixedHeight(126);
    QVBoxLayout* inArea = SetupRows::stack(area, 0, 1);
    cameraArea_ = new QStackedWidget;
    cameraView_ = new CameraPreviewView(model_.cameraPreview());
    cameraArea_->addWidget(cameraView_);
    cameraPlaceholder_ = new SetupPlaceholder;
    cameraPlaceholder_->setContentsMargins(14, 14, 14, 14);
    cameraArea_->addWidget(cameraPlaceholder_);
    inArea->addWidget(cameraArea_);
    layout->addWidget(area);

    cameraButton_ = new QPushButton;
    cameraButton_->setFont(Style::font(TextStyle::caption));
    connect(cameraButton_, &QPushButton::clicked, this, [this] { model_.cameraAccessButton(); });
    layout->addWidget(cameraButton_, 0, Qt::AlignLeft);
    return section;
}

// Makes one line for each row that the present state yields, and keeps only the value labels.
// Symbols and titles stay as they are made here, so readyCheckRows() has to give the same rows in
// the same order for every state. The values are left empty until the first refresh().
QWidget* SetupPreviewColumn::readyCheckPanel() {
    auto* panel = new RoundedPanel(NamedColor::controlBackground);
    QVBoxLayout* layout = SetupRows::stack(panel, 8, 12);
    layout->addWidget(
        SetupRows::sectionTitle(QStringLiteral("checklist"), QStringLiteral("Ready Check")));
    for (const ReadyCheckRow& row : SetupTexts::readyCheckRows(model_.setupState())) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        auto* icon = new QLabel;
        icon->setFixedWidth(18);
        icon->setPixmap(Symbols::pixmap(row.symbol, 12, Style::color(NamedColor::secondary)));
        line->addWidget(icon);
        auto* title = new QLabel(row.title);
        Style::apply(title, TextStyle::caption);
        line->addWidget(title);
        line->addStretch(1);
        auto* value = new QLabel;
        Style::apply(value, TextStyle::caption, NamedColor::secondary);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(value);
        layout->addLayout(line);
        readyValues_.append(value);
    }
    return panel;
}

// Reads the accessible names, because the visible texts may have been shortened to fit.
QStringList SetupPreviewColumn::readyCheckValues() const {
    QStringList values;
    for (const QLabel* value : readyValues_) {
        values.append(value->accessibleName());
    }
    return values;
}

// Runs for any connected signal, so a change of microphone also goes through the screen and camera
// parts.
void SetupPreviewColumn::refresh() {
    const RecordingVM& vm = model_.recordingVM();
    const auto& display = vm.selectedDisplay();
    screenArea_->setCurrentIndex(display ? 0 : 1);
    screenCaption_->setVisible(display.has_value());
    // With no display selected, the snapshot and the caption keep their last contents, but both
    // are out of sight.
    if (display) {
        // Called on each refresh, even if the display is the same as before; the model's refresh
        // identifier is passed along with it.
        snapshot_->showDisplay(*display, model_.displayPreviewRefreshID());
        screenCaptionTitle_->setText(SetupTexts::displayTitle(*display));
        screenCaptionSize_->setText(SetupTexts::displaySize(*display));
    }

    const SetupState state = model_.setupState();
    const CameraSectionState camera = SetupTexts::cameraSection(
        vm.capturesWebcam(), model_.cameraAuthorization(), state.selectedCameraName);
    cameraStatus_->setText(camera.statusLabel);
    Style::apply(cameraStatus_, TextStyle::caption2Semibold, camera.statusColor);
    if (camera.showsLivePicture) {
        cameraArea_->setCurrentWidget(cameraView_);
    } else {
        // Without a live picture the view is cleared before the placeholder is brought forward.
        // This also happens when the placeholder is already showing.
        cameraView_->clear();
        cameraPlaceholder_->set(camera.placeholderSymbol, camera.placeholderTitle,
                                camera.placeholderDetail);
        cameraArea_->setCurrentWidget(cameraPlaceholder_);
    }
    cameraButton_->setVisible(camera.button != CameraSectionState::Button::none);
    // Any state but requestAccess gets the settings text. For `none` that does no harm, since the
    // button is hidden.
    cameraButton_->setText(camera.button == CameraSectionState::Button::requestAccess
                               ? QStringLiteral("Request Camera Access")
                               : QStringLiteral("Open Camera Settings"));

    const QList<ReadyCheckRow> rows = SetupTexts::readyCheckRows(state);
    // Bounded by both lists, so a differing number of rows cannot lead past the end: surplus rows
    // are not shown, and surplus labels keep their old values.
    for (qsizetype i = 0; i < rows.size() && i < readyValues_.size(); ++i) {
        QLabel* value = readyValues_[i];
        // Holds the full value, for screen readers and for readyCheckValues(), whatever becomes of
        // the visible text below.
        value->setAccessibleName(rows[i].value);
        // One line, shortened in the middle when it does not fit.
        // The column is 374 wide: what is left beside the symbol and the title.
        constexpr int room = 190;
        // A value 250 pixels wide is cut in the middle until it fits into 190, so its beginning
        // and end stay readable; one of 120 is shown whole. The label's own font is measured, so
        // the style has to be applied before this.
        value->setText(value->fontMetrics().elidedText(rows[i].value, Qt::ElideMiddle, room));
        value->setToolTip(rows[i].value.toHtmlEscaped());
    }
}

}  // namespace quillorbit
