/*
 * Builds the caption and key badge rows once and afterwards only updates them. Edits leave the
 * widgets through the context's bindings, while caption generation and the typing speed-up call
 * the editor directly. refresh() carries state the other way: it reads the project, its style and
 * the editor's caption state, then sets visibility and values. The handlers keep references to the
 * context and its bindings, and some keep this object, so these must live as long as the widgets
 * can emit signals.
 */
#include "ui/inspector/story/CaptionBadgeControls.h"

#include "editor/EditorVM.h"
#include "ui/common/BusyBar.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/inspector/EditorInspectorView.h"
#include "ui/inspector/InspectorBindings.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/finish/InspectorActionTexts.h"
#include "ui/inspector/rows/InspectorColorWell.h"
#include "ui/inspector/rows/InspectorPickerRow.h"
#include "ui/inspector/rows/InspectorSectionCard.h"
#include "ui/inspector/rows/InspectorSoundRows.h"
#include "ui/inspector/rows/InspectorToggleRow.h"
#include "ui/inspector/rows/InspectorValueRow.h"
#include "ui/inspector/rows/OverlayRowRules.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillorbit {

namespace {

// Makes an empty column, stores it in the caller's member and also returns it, so that it can be
// created and placed in one expression. It has no parent until it is added to a layout.
QWidget* group(QWidget*& made) {
    made = new QWidget;
    auto* column = new QVBoxLayout(made);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    return made;
}

// Adding to the layout also makes the group the row's parent, so the row is hidden and deleted
// together with its group.
void add(QWidget* groupWidget, QWidget* row) {
    groupWidget->layout()->addWidget(row);
}

}  // namespace

CaptionBadgeControls::CaptionBadgeControls(InspectorSectionCard& card,
                                           InspectorCardContext& context)
    : context_(context) {
    QVBoxLayout* column = card.content();
    InspectorBindings& b = context_.bindings;

    // Subtitles switch with the generate button at its end.
    auto* first = new QWidget;
    auto* line = new QHBoxLayout(first);
    line->setContentsMargins(0, 0, 0, 0);
    subtitles_ = new QCheckBox(QStringLiteral("Subtitles"), first);
    // toggled is emitted for changes made by code as well as by the user, so refresh() has to
    // block signals when it sets this box.
    QObject::connect(subtitles_, &QCheckBox::toggled, subtitles_,
                     [&b](bool on) { b.setSubtitlesEnabled(on); });
    generate_ = new QToolButton(first);
    generate_->setAutoRaise(true);
    generate_->setIcon(Symbols::icon(QStringLiteral("waveform.and.magnifyingglass")));
    generate_->setToolTip(QStringLiteral("Generate captions"));
    generate_->setFixedSize(28, 22);
    QObject::connect(generate_, &QToolButton::clicked, generate_,
                     [this] { context_.editor.generateCaptions(); });
    // The bar is a child of the button and is placed by hand, outside any layout. In the fixed 28
    // by 22 button, 3 + 22 + 3 and 8 + 6 + 8 centre it both ways, so a new button size needs a new
    // geometry here.
    busy_ = new BusyBar(generate_);
    busy_->setGeometry(3, 8, 22, 6);
    line->addWidget(subtitles_);
    line->addStretch();
    line->addWidget(generate_);
    column->addWidget(first);

    captionStatus_ = new QLabel;
    Style::apply(captionStatus_, TextStyle::caption, NamedColor::secondary);
    column->addWidget(captionStatus_);

    editTranscript_ = new QPushButton(Symbols::icon(QStringLiteral("captions.bubble")),
                                      QStringLiteral("Edit Transcript"));
    QObject::connect(editTranscript_, &QPushButton::clicked, editTranscript_,
                     [this] { context_.showCaptionEditor(); });
    column->addWidget(editTranscript_, 0, Qt::AlignLeft);

    column->addWidget(group(subtitleRows_));
    // The picker row works with plain integers, so the enum is cast on the way out and back on the
    // way in. The other two pickers below do the same.
    subtitlePosition_ = new InspectorPickerRow(
        QStringLiteral("Subtitle Pos"), OverlayOptionLabels::subtitlePositions(),
        [&b] { return static_cast<int>(b.style(&StylePreset::subtitlePosition)); },
        [&b](int v) {
            b.setStyle(&StylePreset::subtitlePosition, static_cast<SubtitlePosition>(v));
        });
    subtitleSize_ = InspectorValueRow::styleGeometry(b, QStringLiteral("Sub Size"),
                                                     &StylePreset::subtitleFontSize, 16, 42,
                                                     QStringLiteral("px"), nullptr);
    subtitleBackground_ = InspectorValueRow::styleFloat(b, QStringLiteral("Sub BG"),
                                                        &StylePreset::subtitleBackgroundOpacity, 0,
                                                        1, QString(), nullptr);
    add(subtitleRows_, subtitlePosition_);
    add(subtitleRows_, subtitleSize_);
    add(subtitleRows_, subtitleBackground_);

    badges_ = new InspectorToggleRow(
        QStringLiteral("Keyboard badges"), [&b] { return b.keyboardShortcuts(); },
        [&b](bool on) { b.setKeyboardShortcuts(on); });
    column->addWidget(badges_);

    column->addWidget(group(badgeRows_));
    badgePosition_ = new InspectorPickerRow(
        QStringLiteral("Key Pos"), OverlayOptionLabels::shortcutPositions(),
        [&b] { return static_cast<int>(b.style(&StylePreset::shortcutBadgePosition)); },
        [&b](int v) {
            b.setStyle(&StylePreset::shortcutBadgePosition, static_cast<ShortcutPosition>(v));
        });
    badgeStyle_ = new InspectorPickerRow(
        QStringLiteral("Key Style"), OverlayOptionLabels::shortcutBadgeStyles(),
        [&b] { return static_cast<int>(b.style(&StylePreset::shortcutBadgeStyle)); },
        [&b](int v) {
            b.setStyle(&StylePreset::shortcutBadgeStyle, static_cast<ShortcutBadgeStyle>(v));
        });
    badgeSize_ = InspectorValueRow::styleGeometry(b, QStringLiteral("Key Size"),
                                                  &StylePreset::shortcutBadgeFontSize, 12, 34,
                                                  QStringLiteral("px"), nullptr);
    badgeOpacity_ = InspectorValueRow::styleFloat(b, QStringLiteral("Opacity"),
                                                  &StylePreset::shortcutBadgeBackgroundOpacity,
                                                  0.15f, 1, QString(), nullptr);
    badgeHold_ = InspectorValueRow::ofDouble(
        QStringLiteral("Key Hold"), [&b] { return b.style(&StylePreset::shortcutBadgeDuration); },
        [&b](double v) { b.setStyle(&StylePreset::shortcutBadgeDuration, v); }, 0.4, 3,
        QStringLiteral("s"), nullptr);
    singleKeys_ = InspectorToggleRow::ofStyle(b, QStringLiteral("Single keys"),
                                              &StylePreset::shortcutBadgeShowSingleKeys);
    customColors_ = InspectorToggleRow::ofStyle(b, QStringLiteral("Custom colors"),
                                                &StylePreset::shortcutBadgeUseCustomColors);
    // The returned widget is not used here because the wells belong inside badgeRows_, where the
    // loop below places them.
    group(colorWells_);
    // The chooser is picked once and shared by both wells; a chooser set in the context later does
    // not reach them. Without one in the context, the wells use the standard askDialog.
    const InspectorColorWell::Chooser chooser =
        context_.chooseColor ? context_.chooseColor
                             : InspectorColorWell::Chooser(&InspectorColorWell::askDialog);
    fill_ = new InspectorColorWell(
        QStringLiteral("Fill"),
        [&b] { return b.color(&StylePreset::shortcutBadgeBackgroundColor); },
        [&b](const QColor& c) { b.setColor(&StylePreset::shortcutBadgeBackgroundColor, c); },
        chooser);
    text_ = new InspectorColorWell(
        QStringLiteral("Text"), [&b] { return b.color(&StylePreset::shortcutBadgeTextColor); },
        [&b](const QColor& c) { b.setColor(&StylePreset::shortcutBadgeTextColor, c); }, chooser);
    add(colorWells_, fill_);
    add(colorWells_, text_);
    keySound_ = InspectorToggleRow::ofStyle(b, QStringLiteral("Keypress sound"),
                                            &StylePreset::keyboardSoundEnabled);
    keyRows_ = new InspectorSoundRows(InspectorSoundRows::Kind::keyboard, context_, badgeRows_);
    speedUp_ = new QPushButton(Symbols::icon(QStringLiteral("keyboard.badge.ellipsis")),
                               QStringLiteral("Speed Up Typing"));
    QObject::connect(speedUp_, &QPushButton::clicked, speedUp_, [this] { speedUpTyping(); });
    // The order of this list is the order on screen. The element type is spelled out because the
    // rows are of different classes and share only the QWidget base.
    for (QWidget* row : std::initializer_list<QWidget*>{
             badgePosition_, badgeStyle_, badgeSize_, badgeOpacity_, badgeHold_, singleKeys_,
             customColors_, colorWells_, keySound_, keyRows_}) {
        add(badgeRows_, row);
    }
    badgeRows_->layout()->addWidget(speedUp_);
    // The alignment can be set only after the button is in the layout, since QLayout::setAlignment
    // looks for the widget among its items. Without it the button would stretch over the full
    // width.
    badgeRows_->layout()->setAlignment(speedUp_, Qt::AlignLeft);

    noKeys_ = new QLabel(QStringLiteral("No key presses were recorded for this project."));
    Style::apply(noKeys_, TextStyle::caption, NamedColor::secondary);
    noKeys_->setWordWrap(true);
    // The notice goes into the card's column and not into badgeRows_, so it can show while the
    // badge rows are hidden.
    column->addWidget(noKeys_);
    // Must stay last: refresh() uses every widget made above without checking for null.
    refresh();
}

// Outside the advanced mode there are no controls and the caller gets null, with nothing added to
// the card.
std::unique_ptr<InspectorCardControls> CaptionBadgeControls::make(InspectorSectionCard& card,
                                                                  InspectorCardContext& context) {
    if (context.mode != InspectorMode::advanced) {
        return nullptr;
    }
    return std::make_unique<CaptionBadgeControls>(card, context);
}

// Fills hidden rows too, so they already hold the current values when their group is shown again.
void CaptionBadgeControls::refresh() {
    const EditorVM& editor = context_.editor;
    const RecordingProject& project = editor.project();
    const StylePreset& style = project.style;

    const CaptionRowsState captions =
        OverlayRowRules::captionRows(project.captionsFileURL.has_value(), project.subtitlesEnabled,
                                     editor.canGenerateCaptions(), editor.isGeneratingCaptions());
    {
        // Without the blocker, a project whose subtitles went from on to off would make the box
        // emit toggled and write the value back through the bindings. The block ends the blocking
        // before the remaining updates.
        const QSignalBlocker blocker(subtitles_);
        subtitles_->setChecked(captions.toggleOn);
    }
    subtitles_->setEnabled(captions.toggleEnabled);
    generate_->setVisible(captions.generateShown);
    generate_->setEnabled(captions.generateEnabled);
    generate_->setIcon(captions.generateBusy
                           ? QIcon()
                           : Symbols::icon(QStringLiteral("waveform.and.magnifyingglass")));
    // The bar lives inside the button, so it is seen only while the button is shown, that is,
    // without a captions file. The button is also disabled during generation, so a click cannot
    // start a second run.
    busy_->setVisible(captions.generateBusy);
    const std::optional<QString>& message = editor.captionStatusMessage();
    captionStatus_->setVisible(message.has_value());
    // Without a message the label is hidden and its old text stays in it unseen. With one, the
    // text is fitted to the inspector's width less 66 pixels, and the tooltip carries the whole
    // message.
    if (message) {
        const int width = EditorInspectorView::kWidth - 32 - 20 - 14;
        captionStatus_->setText(
            EditorInspectorView::twoLines(*message, captionStatus_->font(), width));
        captionStatus_->setToolTip(*message);
    }
    subtitleRows_->setVisible(captions.subtitleRowsShown);
    subtitlePosition_->refresh();
    subtitleSize_->refresh();
    subtitleBackground_->refresh();

    badges_->refresh();
    badgeRows_->setVisible(OverlayRowRules::badgeRowsShown(project.showKeyboardShortcuts,
                                                           style.showKeyboardShortcuts));
    badgePosition_->refresh();
    badgeStyle_->refresh();
    badgeSize_->refresh();
    badgeOpacity_->refresh();
    badgeHold_->refresh();
    singleKeys_->refresh();
    customColors_->refresh();
    // The wells sit inside badgeRows_, so they need both this flag and visible badge rows to
    // appear.
    colorWells_->setVisible(style.shortcutBadgeUseCustomColors);
    fill_->refresh();
    text_->refresh();
    keySound_->refresh();
    keyRows_->refresh();
    noKeys_->setVisible(editor.recordedKeyEvents().isEmpty());
}

// Passes the factor 3.0 to the editor and reports the number of segments it returns. The status is
// sent for any count, zero included.
void CaptionBadgeControls::speedUpTyping() {
    const int segments = context_.editor.speedUpTypingSegments(3.0);
    context_.status(InspectorActionTexts::typingSpedUp(segments));
}

}  // namespace quillorbit
