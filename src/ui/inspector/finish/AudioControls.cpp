/*
 * Builds the rows for screen, microphone and music sound and keeps them in step with the project.
 * The constructor creates all the widgets once, including those that do not apply yet, and
 * refresh() then shows, hides, enables or fills them from the editor's project. User changes
 * travel the other way, through the bindings for style values and through the editor for choosing
 * or removing music. The widgets are given Qt parents inside the card, while this object holds
 * plain pointers to them, so it must not be refreshed after the card is gone.
 */
#include "ui/inspector/finish/AudioControls.h"

#include "editor/EditorVM.h"
#include "ui/common/FilePanel.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/rows/InspectorRowParts.h"
#include "ui/inspector/rows/InspectorSectionCard.h"
#include "ui/inspector/rows/InspectorValueRow.h"
#include "ui/inspector/rows/InspectorValueText.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace quillorbit {

namespace {

// Ties a check box to one boolean member of the style, named by a member pointer. The bindings are
// captured by reference and must outlive the check box.
QCheckBox* styleToggle(InspectorBindings& b, const QString& label, bool StylePreset::*field,
                       QWidget* parent) {
    auto* toggle = new QCheckBox(label, parent);
    // The toggled signal also fires when code changes the state, which is why refresh() sets these
    // boxes through showChecked() with signals blocked; otherwise showing a stored value would
    // write it back.
    QObject::connect(toggle, &QCheckBox::toggled, parent,
                     [&b, field](bool on) { b.setStyle(field, on); });
    return toggle;
}

// Leaves a check box that has the focus as it is, so its state may lag behind the project until a
// later refresh.
void showChecked(QCheckBox* toggle, bool on) {
    InspectorCardControls::quietly(toggle, [on](QCheckBox* c) { c->setChecked(on); });
}

}  // namespace

// The order of the addWidget calls is the order of the rows on the card. The context is kept by
// reference and also captured by the button handlers, so it has to live as long as the card.
AudioControls::AudioControls(InspectorSectionCard& card, InspectorCardContext& context)
    : context_(context) {
    InspectorBindings& b = context.bindings;
    QVBoxLayout* column = card.content();
    screen_ = InspectorValueRow::styleFloat(
        b, QStringLiteral("Screen Vol"), &StylePreset::sourceAudioVolume, 0, 1, QString(), &card);
    column->addWidget(screen_);
    mic_ = InspectorValueRow::styleFloat(b, QStringLiteral("Mic Vol"), &StylePreset::micAudioVolume,
                                         0, 1, QString(), &card);
    column->addWidget(mic_);
    noMic_ =
        InspectorRowParts::caption(QStringLiteral("No microphone track in this project."), &card);
    column->addWidget(noMic_);
    reduction_ = noiseReductionToggle(b, &card);
    column->addWidget(reduction_);
    gate_ = noiseGateRow(b, &card);
    column->addWidget(gate_);
    gateCaption_ = InspectorRowParts::caption(
        QStringLiteral("Applied to the microphone track during export."), &card);
    column->addWidget(gateCaption_);
    addMusic_ =
        InspectorRowParts::button(QStringLiteral("Add Music"), QStringLiteral("music.note"), &card);
    QObject::connect(addMusic_, &QPushButton::clicked, &card,
                     [&context, &card] { chooseMusic(context, &card); });
    column->addWidget(addMusic_, 0, Qt::AlignLeft);

    // One container holds all the music rows, so a single visibility change in refresh() covers
    // them all, and the rows use it as their parent.
    music_ = new QWidget(&card);
    auto* block = new QVBoxLayout(music_);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(10);
    musicName_ = InspectorRowParts::caption(QString(), music_);
    // Keeps the file name on one line beside the remove button.
    musicName_->setWordWrap(false);
    removeMusic_ = InspectorRowParts::removeButton(QStringLiteral("xmark.circle"),
                                                   QStringLiteral("Remove music"), music_);
    QObject::connect(removeMusic_, &QToolButton::clicked, music_,
                     [&context] { context.editor.removeBackgroundMusic(); });
    QHBoxLayout* nameLine = InspectorRowParts::line({musicName_, nullptr, removeMusic_});
    block->addLayout(nameLine);
    musicVolume_ =
        InspectorValueRow::styleFloat(b, QStringLiteral("Music Vol"),
                                      &StylePreset::backgroundMusicVolume, 0, 1, QString(), music_);
    block->addWidget(musicVolume_);
    loop_ = styleToggle(b, QStringLiteral("Loop music"), &StylePreset::backgroundMusicLoop, music_);
    block->addWidget(loop_);
    fadeIn_ = fadeRow(QStringLiteral("Fade In"), &StylePreset::backgroundMusicFadeIn, music_);
    block->addWidget(fadeIn_);
    fadeOut_ = fadeRow(QStringLiteral("Fade Out"), &StylePreset::backgroundMusicFadeOut, music_);
    block->addWidget(fadeOut_);
    ducking_ = styleToggle(b, QStringLiteral("Duck under voice"),
                           &StylePreset::backgroundMusicDuckingEnabled, music_);
    block->addWidget(ducking_);
    duckVolume_ = InspectorValueRow::styleFloat(b, QStringLiteral("Duck Vol"),
                                                &StylePreset::backgroundMusicDuckingVolume, 0, 1,
                                                QString(), music_);
    block->addWidget(duckVolume_);
    duckHint_ = InspectorRowParts::caption(
        QStringLiteral("Generate or import captions to duck music around speech."), music_);
    block->addWidget(duckHint_);
    column->addWidget(music_);
    // Has to come last: refresh() uses the row pointers without null checks, so each one must be
    // set by now.
    refresh();
}

std::unique_ptr<InspectorCardControls> AudioControls::make(InspectorSectionCard& card,
                                                           InspectorCardContext& context) {
    return std::make_unique<AudioControls>(card, context);
}

// Both fades share this row and differ only in the member pointer; values run from 0 to 5 and are
// shown in seconds.
DeferredDoubleSliderRow* AudioControls::fadeRow(const QString& label, double StylePreset::*field,
                                                QWidget* parent) {
    InspectorBindings& b = context_.bindings;
    return InspectorValueRow::ofDouble(
        label, [&b, field] { return b.style(field); },
        [&b, field](double v) { b.setStyle(field, v); }, 0, 5, QStringLiteral("s"), parent);
}

void AudioControls::chooseMusic(InspectorCardContext& context, QWidget* parent) {
    const std::optional<QString> path =
        context.files.openFile(parent, QString(), {FileKind::anyAudio(), FileKind::anyVideo()});
    // No path or an empty one leaves the current music untouched.
    if (path && !path->isEmpty()) {
        context.editor.setBackgroundMusic(QUrl::fromLocalFile(*path));
    }
}

// Static and free of the context, so another card can build the same toggle from the bindings
// alone. The caller places it in a layout and refreshes it.
QCheckBox* AudioControls::noiseReductionToggle(InspectorBindings& bindings, QWidget* parent) {
    return styleToggle(bindings, QStringLiteral("Mic noise reduction"),
                       &StylePreset::micNoiseReductionEnabled, parent);
}

// The threshold runs from -65 to -25 dB and is read and written through the bindings, so rows
// built by different cards share one stored value. As with the toggle, the caller does the layout
// and the refreshing.
DeferredFloatSliderRow* AudioControls::noiseGateRow(InspectorBindings& bindings, QWidget* parent) {
    // The usual row, with a value column wide enough for "-45.00dB".
    DeferredFloatSliderRow::Spec spec{
        QStringLiteral("Noise Gate"),
        -65,
        -25,
        std::nullopt,
        InspectorValueRow::kLabelWidth,
        InspectorValueRow::kValueWidth + 14,
        [](float v) { return InspectorValueText::ofFloat(v, QStringLiteral("dB")); }};
    return new DeferredFloatSliderRow(
        std::move(spec),
        [&bindings] { return bindings.style(&StylePreset::micNoiseGateThreshold); },
        [&bindings](float v) { bindings.setStyle(&StylePreset::micNoiseGateThreshold, v); },
        parent);
}

// Brings every row in line with the project and may run any number of times. Values are set even
// on hidden or disabled rows, so a row that appears later already shows the stored value.
void AudioControls::refresh() {
    const RecordingProject& project = context_.editor.project();
    const StylePreset& style = project.style;
    // A microphone track counts as present when the project has a file address for it; the file
    // itself is not looked at.
    const bool hasMic = project.micAudioFileURL.has_value();
    screen_->refresh();
    // The volume row and the "no microphone" caption replace each other, so exactly one of them is
    // meant to show.
    mic_->setVisible(hasMic);
    mic_->refresh();
    noMic_->setVisible(!hasMic);
    showChecked(reduction_, style.micNoiseReductionEnabled);
    // Without a microphone the toggle stays on the card but cannot be changed, and still shows the
    // stored setting.
    reduction_->setEnabled(hasMic);
    // Two separate conditions: noise reduction decides whether the gate shows, the microphone
    // whether it can be moved. With reduction on and no microphone, the row shows but is greyed
    // out.
    gate_->setVisible(style.micNoiseReductionEnabled);
    gate_->setEnabled(hasMic);
    gate_->refresh();
    gateCaption_->setVisible(style.micNoiseReductionEnabled);

    music_->setVisible(style.backgroundMusicURL.has_value());
    // The address may be absent, so it is read only after this test. Without music the label keeps
    // its last text, which goes unseen because the whole block is hidden.
    if (style.backgroundMusicURL) {
        musicName_->setText(style.backgroundMusicURL->fileName());
    }
    musicVolume_->refresh();
    showChecked(loop_, style.backgroundMusicLoop);
    fadeIn_->refresh();
    fadeOut_->refresh();
    showChecked(ducking_, style.backgroundMusicDuckingEnabled);
    // The duck volume has a meaning only while ducking is on, so its row follows the check box
    // above it.
    duckVolume_->setVisible(style.backgroundMusicDuckingEnabled);
    duckVolume_->refresh();
    // Ducking takes the speech from captions, so the hint shows only when ducking is on and the
    // project has no captions file. Ducking on with captions present hides it, and so does ducking
    // off.
    duckHint_->setVisible(style.backgroundMusicDuckingEnabled && !project.captionsFileURL);
}

}  // namespace quillorbit
