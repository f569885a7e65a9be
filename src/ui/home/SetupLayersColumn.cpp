/*
 * Lets the user choose what a recording captures, and keeps the switches, pickers and notes in
 * step with the picker model and its RecordingVM. Edits go out to the model or the controller, and
 * their change signals lead back to refresh(), which rewrites the widgets from the current state.
 * That rewriting must not look like a new edit, so signals are blocked around it. The column holds
 * the model by reference, so the model has to outlive it.
 */
#include "ui/home/SetupLayersColumn.h"

#include "ui/common/Style.h"
#include "ui/home/MicrophoneLevelMeter.h"
#include "ui/home/SetupRows.h"
#include "ui/home/SourcePickerModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillorbit {

SetupLayersColumn::SetupLayersColumn(SourcePickerModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    RecordingVM& vm = model_.recordingVM();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);

    auto* title = new QLabel(QStringLiteral("Layers"));
    Style::apply(title, TextStyle::subheadlineSemibold);
    layout->addWidget(title);
    // The blocks and toggles fill in the member pointers as they are built, so they all have to
    // come before the connections and the first refresh() below.
    layout->addWidget(microphoneBlock());
    layout->addWidget(
        SetupRows::toggle(QStringLiteral("System Audio"),
                          QStringLiteral("Capture app and browser sound into the screen movie."),
                          QStringLiteral("speaker.wave.2"), &systemAudioSwitch_));
    layout->addWidget(inputMonitoringBlock());
    layout->addWidget(webcamBlock());
    layout->addWidget(
        SetupRows::toggle(QStringLiteral("Auto Subtitles"),
                          QStringLiteral("Generate local caption files from recorded audio."),
                          QStringLiteral("captions.bubble"), &subtitlesSwitch_));
    layout->addWidget(SetupRows::divider(false));
    layout->addWidget(speakerNotesBlock());
    message_ = new QLabel;
    Style::apply(message_, TextStyle::caption, NamedColor::red);
    message_->setWordWrap(true);
    message_->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(message_);
    layout->addStretch(1);

    // `toggled` also fires when code changes the box, which is why refresh() blocks signals before
    // it sets one. The microphone and webcam switches go through the model, the other two straight
    // to the controller.
    connect(micSwitch_, &QCheckBox::toggled, this,
            [this](bool on) { model_.setMicrophoneLayer(on); });
    connect(webcamSwitch_, &QCheckBox::toggled, this,
            [this](bool on) { model_.setWebcamLayer(on); });
    connect(systemAudioSwitch_, &QCheckBox::toggled, &vm, &RecordingVM::setCapturesSystemAudio);
    connect(subtitlesSwitch_, &QCheckBox::toggled, &vm, &RecordingVM::setGeneratesSubtitles);
    // `activated` fires only for a choice made by the user, so filling the picker does not select
    // a device. The device's identifier is read from the item's data, since the visible text is
    // just its name.
    connect(micPicker_, &QComboBox::activated, this, [this, &vm](int index) {
        vm.setSelectedMicrophoneID(micPicker_->itemData(index).toString());
    });
    connect(cameraPicker_, &QComboBox::activated, this, [this, &vm](int index) {
        vm.setSelectedCameraID(cameraPicker_->itemData(index).toString());
    });
    // The comparison ends the round trip: typing stores the text, the controller's signal calls
    // refresh(), and refresh() finds both texts equal and leaves the editor and its cursor alone.
    connect(notes_, &QPlainTextEdit::textChanged, this, [this, &vm] {
        if (notes_->toPlainText() != vm.speakerNotes()) {
            vm.setSpeakerNotes(notes_->toPlainText());
        }
    });
    // The level goes straight to the meter, so a change of level does not need a refresh of the
    // whole column.
    connect(&model_.levelMonitor(), &MicrophoneLevelMonitor::levelChanged, meter_,
            &MicrophoneLevelMeter::setLevel);
    for (auto signal :
         {&RecordingVM::capturesMicChanged, &RecordingVM::capturesSystemAudioChanged,
          &RecordingVM::capturesWebcamChanged, &RecordingVM::generatesSubtitlesChanged,
          &RecordingVM::microphoneDevicesChanged, &RecordingVM::cameraDevicesChanged,
          &RecordingVM::selectedMicrophoneIDChanged, &RecordingVM::selectedCameraIDChanged,
          &RecordingVM::lastErrorMessageChanged, &RecordingVM::speakerNotesChanged}) {
        connect(&vm, signal, this, &SetupLayersColumn::refresh);
    }
    // Covers what the model itself holds, such as the permissions and the message line.
    connect(&model_, &SourcePickerModel::changed, this, &SetupLayersColumn::refresh);
    refresh();
}

// The picker, the meter and the status share one container, so refresh() can hide them together
// when the microphone is off.
QWidget* SetupLayersColumn::microphoneBlock() {
    auto* block = new QWidget;
    QVBoxLayout* layout = SetupRows::stack(block, 8);
    layout->addWidget(SetupRows::toggle(
        QStringLiteral("Microphone"),
        QStringLiteral("Record narration as a separate editable track with export noise cleanup."),
        QStringLiteral("mic"), &micSwitch_));
    micDetails_ = new QWidget;
    QVBoxLayout* details = SetupRows::stack(micDetails_, 8);
    details->addWidget(SetupRows::picker(QStringLiteral("Input"), &micPicker_));
    meter_ = new MicrophoneLevelMeter;
    details->addWidget(meter_);
    micStatus_ = new QLabel;
    Style::apply(micStatus_, TextStyle::caption, NamedColor::secondary);
    details->addWidget(micStatus_);
    layout->addWidget(micDetails_);
    return block;
}

// The heading with its state word is on show in either state. The buttons and the explanation sit
// in `inputHelp_`, which refresh() shows only while the permission is missing.
QWidget* SetupLayersColumn::inputMonitoringBlock() {
    auto* block = new QWidget;
    QVBoxLayout* layout = SetupRows::stack(block, 8);
    // labelRow() hands back its layout here, so the state word can be put on the same line as the
    // heading.
    QHBoxLayout* row = nullptr;
    layout->addWidget(SetupRows::labelRow(
        QStringLiteral("Input Monitoring"),
        QStringLiteral(
            "Capture global clicks for auto zoom and key presses for preview/export badges."),
        QStringLiteral("keyboard"), &row));
    inputWord_ = new QLabel;
    row->addWidget(inputWord_, 0, Qt::AlignVCenter);

    inputHelp_ = new QWidget;
    QVBoxLayout* help = SetupRows::stack(inputHelp_, 8);
    requestInput_ = new QPushButton(QStringLiteral("Request Input Monitoring"));
    help->addWidget(requestInput_, 0, Qt::AlignLeft);
    auto* links = new QHBoxLayout;
    links->setSpacing(8);
    auto* openPane = new QPushButton(QStringLiteral("Open Input Monitoring"));
    auto* requestAccessibility = new QPushButton(QStringLiteral("Request Accessibility"));
    for (QPushButton* link : {openPane, requestAccessibility}) {
        link->setFlat(true);
        link->setFont(Style::font(TextStyle::caption));
        Style::setTextColor(link, NamedColor::accent);
        // A push button draws its text in the palette's ButtonText role, so the accent colour is
        // set there as well. The palette is a copy and takes effect only when it is set again.
        QPalette palette = link->palette();
        palette.setColor(QPalette::ButtonText, Style::color(NamedColor::accent));
        link->setPalette(palette);
        links->addWidget(link);
    }
    links->addStretch(1);
    help->addLayout(links);
    inputExplanation_ = new QLabel;
    Style::apply(inputExplanation_, TextStyle::caption, NamedColor::secondary);
    inputExplanation_->setWordWrap(true);
    help->addWidget(inputExplanation_);
    layout->addWidget(inputHelp_);

    connect(requestInput_, &QPushButton::clicked, this,
            [this] { model_.requestKeyboardCapturePermission(true); });
    connect(openPane, &QPushButton::clicked, this,
            [this] { model_.openInputMonitoringSettings(); });
    connect(requestAccessibility, &QPushButton::clicked, this,
            [this] { model_.requestAccessibilityPermission(true); });
    return block;
}

QWidget* SetupLayersColumn::webcamBlock() {
    auto* block = new QWidget;
    QVBoxLayout* layout = SetupRows::stack(block, 8);
    layout->addWidget(SetupRows::toggle(
        QStringLiteral("Webcam"),
        QStringLiteral("Record camera as a separate layer that can be moved in the editor."),
        QStringLiteral("camera"), &webcamSwitch_));
    // The whole row is kept besides the picker, so that its label disappears with it when the
    // webcam is off.
    cameraRow_ = SetupRows::picker(QStringLiteral("Camera"), &cameraPicker_);
    layout->addWidget(cameraRow_);
    return block;
}

QWidget* SetupLayersColumn::speakerNotesBlock() {
    auto* block = new QWidget;
    QVBoxLayout* layout = SetupRows::stack(block, 8);
    layout->addWidget(
        SetupRows::sectionTitle(QStringLiteral("text.alignleft"), QStringLiteral("Speaker Notes")));
    notes_ = new QPlainTextEdit;
    QFont font = Style::font(TextStyle::body);
    notes_->setFont(font);
    // The editor does not grow with its text: longer notes scroll, and the column keeps its
    // height.
    notes_->setFixedHeight(92);
    notes_->setAccessibleName(QStringLiteral("Speaker Notes"));
    notes_->setFrameShape(QFrame::NoFrame);
    QPalette palette = notes_->palette();
    // Base is the role a text editor fills its background with.
    palette.setColor(QPalette::Base, Style::color(NamedColor::controlBackground));
    notes_->setPalette(palette);
    layout->addWidget(notes_);
    auto* hint =
        new QLabel(QStringLiteral("Shown in the recording controls and saved with the project."));
    Style::apply(hint, TextStyle::caption, NamedColor::secondary);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    return block;
}

// Brings one device picker up to date with the controller: the microphones when `microphones` is
// true, else the cameras. The list is replaced only if it differs, but the selection is set on
// each call.
void SetupLayersColumn::fillPicker(QComboBox* picker, bool microphones) {
    const RecordingVM& vm = model_.recordingVM();
    const QList<MediaDeviceOption>& options =
        microphones ? vm.microphoneDevices() : vm.cameraDevices();
    const QString selected = microphones ? vm.selectedMicrophoneID() : vm.selectedCameraID();
    // Holds until the method returns, so neither the rebuilding nor the new selection sends
    // signals from the picker.
    const QSignalBlocker block(picker);
    // Rebuilt only when the devices changed, so an open menu is not disturbed.
    bool same = picker->count() == options.size();
    // Entries are compared by position, so the same devices in another order, or one with a new
    // name, count as a change. With unequal counts `same` starts out false and the loop is
    // skipped.
    for (qsizetype i = 0; same && i < options.size(); ++i) {
        same = picker->itemData(static_cast<int>(i)).toString() == options[i].id &&
               picker->itemText(static_cast<int>(i)) == options[i].name;
    }
    if (!same) {
        picker->clear();
        for (const MediaDeviceOption& option : options) {
            picker->addItem(option.name, option.id);
        }
    }
    // findData() gives -1 when the selected device is not in the list, for example after it was
    // unplugged, and the picker then shows no selection instead of a wrong one.
    picker->setCurrentIndex(picker->findData(selected));
}

// Can be called at any time and repeatedly: it changes only widgets, never the model or the
// controller.
void SetupLayersColumn::refresh() {
    const RecordingVM& vm = model_.recordingVM();
    const SetupState state = model_.setupState();
    for (auto [box, on] : {std::pair{micSwitch_, vm.capturesMic()},
                           std::pair{systemAudioSwitch_, vm.capturesSystemAudio()},
                           std::pair{webcamSwitch_, vm.capturesWebcam()},
                           std::pair{subtitlesSwitch_, vm.generatesSubtitles()}}) {
        // Without this, setting a box to a new value would emit `toggled` and send the value back
        // as if the user had switched it. The blocker ends with each round of the loop.
        const QSignalBlocker block(box);
        box->setChecked(on);
    }
    fillPicker(micPicker_, true);
    fillPicker(cameraPicker_, false);

    micDetails_->setVisible(vm.capturesMic());
    const bool authorized = model_.microphoneAuthorization() == AccessStatus::authorized;
    // The meter and the status text take turns: with access granted the meter shows, otherwise the
    // text says how things stand. Both sit in `micDetails_`, so neither is seen while the
    // microphone is off.
    meter_->setVisible(authorized);
    meter_->setLevel(model_.levelMonitor().level());
    micStatus_->setVisible(!authorized);
    micStatus_->setText(SetupTexts::deviceStatusText(
        vm.capturesMic(), model_.microphoneAuthorization(), state.selectedMicrophoneName));

    const bool input = model_.inputMonitoringAuthorized();
    inputWord_->setText(SetupTexts::inputMonitoringWord(input));
    // The style is applied on each refresh because the colour depends on the permission: accent
    // when granted, orange when not.
    Style::apply(inputWord_, TextStyle::caption2Semibold,
                 input ? NamedColor::accent : NamedColor::orange);
    inputHelp_->setVisible(!input);
    inputExplanation_->setText(
        SetupTexts::inputMonitoringExplanation(model_.accessibilityAuthorized()));

    cameraRow_->setVisible(vm.capturesWebcam());
    // Replacing the text resets the cursor and the undo history, so it is done only when the notes
    // were changed elsewhere. Refreshes for other reasons, such as a new device, leave the editor
    // untouched.
    if (notes_->toPlainText() != vm.speakerNotes()) {
        const QSignalBlocker block(notes_);
        notes_->setPlainText(vm.speakerNotes());
    }
    const std::optional<QString> message = model_.message();
    // Without a message the line is hidden and takes no room, and its old text is cleared.
    message_->setVisible(message.has_value());
    message_->setText(message.value_or(QString()));
}

}  // namespace quillorbit
