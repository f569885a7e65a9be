/*
 * Builds a card of action buttons and microphone clean-up widgets and keeps it in step with the
 * open project. The constructor creates the widgets, connects each button to an editor command or
 * to a helper shared with other cards, and ends in refresh(). After that refresh() only copies
 * project state into the widgets, so every widget it touches must exist before its first call. The
 * click handlers do not call refresh() themselves.
 */
#include "ui/inspector/finish/CleanupControls.h"

#include "editor/EditorVM.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/finish/AudioControls.h"
#include "ui/inspector/rows/InspectorRowParts.h"
#include "ui/inspector/rows/InspectorSectionCard.h"
#include "ui/inspector/rows/InspectorValueRow.h"
#include "ui/inspector/story/ChapterNotesControls.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillorbit {

CleanupControls::CleanupControls(InspectorSectionCard& card, InspectorCardContext& context)
    : context_(context) {
    EditorVM& editor = context.editor;
    QVBoxLayout* column = card.content();
    fillers_ = InspectorRowParts::button(QStringLiteral("Clean Fillers"),
                                         QStringLiteral("text.badge.checkmark"), &card);
    // The handlers capture the context or the editor, not this object, and use the card as
    // receiver, so Qt drops the connections when the card is destroyed. The context must outlive
    // the card.
    QObject::connect(fillers_, &QPushButton::clicked, &card, [&context] {
        context.status(InspectorMarkTexts::fillerWordsRemoved(
            context.editor.cleanFillerWordsFromCaptions(false)));
    });
    typing_ = InspectorRowParts::button(QStringLiteral("Typing"),
                                        QStringLiteral("keyboard.badge.ellipsis"), &card);
    QObject::connect(typing_, &QPushButton::clicked, &card, [&context] {
        context.status(InspectorMarkTexts::typingSpedUp(context.editor.speedUpTypingSegments(3.0)));
    });
    column->addLayout(InspectorRowParts::line({fillers_, typing_, nullptr}));
    chapters_ = InspectorRowParts::button(QStringLiteral("Chapters"),
                                          QStringLiteral("list.bullet.rectangle"), &card);
    QObject::connect(chapters_, &QPushButton::clicked, &card,
                     [&editor] { ChapterNotesControls::generateChapters(editor); });
    music_ =
        InspectorRowParts::button(QStringLiteral("Music"), QStringLiteral("music.note"), &card);
    QObject::connect(music_, &QPushButton::clicked, &card,
                     [&context, &card] { AudioControls::chooseMusic(context, &card); });
    column->addLayout(InspectorRowParts::line({chapters_, music_, nullptr}));

    reduction_ = AudioControls::noiseReductionToggle(context.bindings, &card);
    column->addWidget(reduction_);
    reduce_ = InspectorRowParts::button(QStringLiteral("Reduce Mic Noise"),
                                        QStringLiteral("waveform.path.ecg"), &card);
    // Only the gate threshold is written, not the noise reduction switch: refresh() hides this
    // button while reduction is off, so a click finds it already on.
    QObject::connect(reduce_, &QPushButton::clicked, &card, [&context] {
        context.editor.changeProject([](RecordingProject& p) {
            p.style.micNoiseGateThreshold = InspectorMarkTexts::kStrongNoiseGate;
        });
        context.status(InspectorMarkTexts::micCleanupApplied());
    });
    column->addWidget(reduce_, 0, Qt::AlignLeft);
    gate_ = AudioControls::noiseGateRow(context.bindings, &card);
    column->addWidget(gate_);
    noMic_ = InspectorRowParts::caption(
        QStringLiteral("Record microphone audio to use voice cleanup on export."), &card);
    column->addWidget(noMic_);
    refresh();
}

std::unique_ptr<InspectorCardControls> CleanupControls::make(InspectorSectionCard& card,
                                                             InspectorCardContext& context) {
    return std::make_unique<CleanupControls>(card, context);
}

void CleanupControls::refresh() {
    const RecordingProject& project = context_.editor.project();
    // This tells whether a microphone file is recorded in the project, not whether the file still
    // exists on disk.
    const bool hasMic = project.micAudioFileURL.has_value();
    const bool reduction = project.style.micNoiseReductionEnabled;
    quietly(reduction_, [reduction](QCheckBox* c) { c->setChecked(reduction); });
    reduction_->setEnabled(hasMic);
    // Two conditions act separately: the reduction setting decides what is shown, the microphone
    // what is usable. With reduction on and no microphone, the button and the gate row are visible
    // but disabled and the caption appears; with a microphone and reduction off, both are hidden
    // and the check box stays usable.
    reduce_->setVisible(reduction);
    reduce_->setEnabled(hasMic);
    gate_->setVisible(reduction);
    gate_->setEnabled(hasMic);
    gate_->refresh();
    noMic_->setVisible(!hasMic);
}

}  // namespace quillorbit
