/*
 * Builds three switch rows and two caption buttons, then mirrors the project and the caption
 * generator in them. A user's toggle goes through the inspector bindings, while refresh() carries
 * values the other way with signals blocked, so the two directions do not feed each other. Rows,
 * setters and values are matched by position alone: captions, keyboard, webcam.
 */
#include "ui/inspector/finish/EssentialsControls.h"

#include "editor/EditorVM.h"
#include "ui/common/BusyBar.h"
#include "ui/common/RoundedPanel.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/inspector/InspectorBindings.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/finish/FeatureStatusControls.h"
#include "ui/inspector/finish/SmartFeatureTable.h"
#include "ui/inspector/rows/InspectorSectionCard.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillorbit {

EssentialsControls::EssentialsControls(InspectorSectionCard& card, InspectorCardContext& context)
    : context_(context) {
    QVBoxLayout* column = card.content();
    InspectorBindings& b = context_.bindings;
    // The order must match the rows of essentialRows() and the values array in refresh(). A
    // further row needs an entry in both arrays, because they are indexed without a bounds check.
    const std::function<void(bool)> writes[] = {[&b](bool on) { b.setSubtitlesEnabled(on); },
                                                [&b](bool on) { b.setKeyboardShortcuts(on); },
                                                [&b](bool on) { b.setWebcamEnabled(on); }};
    // Default inputs are enough here, since only the titles and symbols are used; the subtitles
    // and enabled states depend on the recording and are set by refresh().
    const QList<EssentialRowSpec> specs = SmartFeatureTable::essentialRows({});
    for (qsizetype i = 0; i < specs.size(); ++i) {
        auto* frame = new RoundedPanel(NamedColor::windowBackground, std::nullopt, 8);
        auto* line = new QHBoxLayout(frame);
        line->setContentsMargins(10, 10, 10, 10);
        line->setSpacing(10);
        auto* icon = new QLabel(frame);
        icon->setFixedWidth(22);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(
            Symbols::pixmap(specs[i].systemImage, 16, Style::color(NamedColor::accent)));
        line->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = new QLabel(specs[i].title, frame);
        Style::apply(title, TextStyle::subheadlineSemibold);
        SwitchRow row;
        row.frame = frame;
        row.subtitle = new QLabel(frame);
        Style::apply(row.subtitle, TextStyle::caption, NamedColor::secondary);
        texts->addWidget(title);
        texts->addWidget(row.subtitle);
        line->addLayout(texts, 1);
        row.toggle = new QCheckBox(frame);
        row.toggle->setAccessibleName(specs[i].title);
        // connect() keeps its own copy of the function, so the local array may go away when the
        // constructor returns. The bindings it refers to must stay alive as long as the check box.
        QObject::connect(row.toggle, &QCheckBox::toggled, row.toggle, writes[i]);
        line->addWidget(row.toggle);
        // The panel was created without a parent; adding it to the card's layout gives it one, and
        // with it an owner.
        column->addWidget(frame);
        switches_.append(row);
    }

    auto* buttons = new QWidget;
    auto* line = new QHBoxLayout(buttons);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    transcript_ = new QPushButton(Symbols::icon(QStringLiteral("text.bubble")),
                                  QStringLiteral("Transcript"), buttons);
    // Both button handlers capture this object, so it must live as long as the buttons can be
    // clicked.
    QObject::connect(transcript_, &QPushButton::clicked, transcript_,
                     [this] { context_.showCaptionEditor(); });
    generate_ = new QPushButton(Symbols::icon(QStringLiteral("waveform.and.magnifyingglass")),
                                QStringLiteral("Generate"), buttons);
    QObject::connect(generate_, &QPushButton::clicked, generate_,
                     [this] { context_.editor.generateCaptions(); });
    // Taken while the button still has its label and icon. Without this minimum the button could
    // shrink when refresh() empties both during generation.
    generate_->setMinimumWidth(generate_->sizeHint().width());
    // The small busy indicator that stands in for the label while captions are made.
    busy_ = new BusyBar(generate_);
    busy_->setFixedSize(44, 6);
    line->addWidget(transcript_);
    line->addWidget(generate_);
    line->addStretch();
    column->addWidget(buttons);
    refresh();
}

std::unique_ptr<InspectorCardControls> EssentialsControls::make(InspectorSectionCard& card,
                                                                InspectorCardContext& context) {
    return std::make_unique<EssentialsControls>(card, context);
}

void EssentialsControls::refresh() {
    // Asks for the specs again, now with live inputs. The inputs come from the same function that
    // feeds the feature status rows, so both cards judge the recording by the same facts.
    const QList<EssentialRowSpec> specs =
        SmartFeatureTable::essentialRows(FeatureStatusControls::inputsOf(context_.editor));
    const InspectorBindings& b = context_.bindings;
    const bool values[] = {b.subtitlesEnabled(), b.keyboardShortcuts(), b.webcamEnabled()};
    for (qsizetype i = 0; i < switches_.size(); ++i) {
        SwitchRow& row = switches_[i];
        row.subtitle->setText(specs[i].subtitle);
        row.toggle->setEnabled(specs[i].enabled);
        // setChecked() emits toggled when the value changes, which would run the row's setter and
        // turn a refresh into a project edit. The blocker lasts until the end of this loop pass.
        const QSignalBlocker blocker(row.toggle);
        row.toggle->setChecked(values[i]);
    }
    const EditorVM& editor = context_.editor;
    const bool busy = editor.isGeneratingCaptions();
    // Generation cannot be started twice from here: the button is off while a run is in progress,
    // even if the editor could otherwise generate.
    generate_->setEnabled(editor.canGenerateCaptions() && !busy);
    // While busy the label gives way to the indicator, centred on the button.
    generate_->setText(busy ? QString() : QStringLiteral("Generate"));
    generate_->setIcon(busy ? QIcon()
                            : Symbols::icon(QStringLiteral("waveform.and.magnifyingglass")));
    // Uses the button's size at this moment: a button of 100 by 28 puts the 44 by 6 bar at (28,
    // 11).
    busy_->move((generate_->width() - busy_->width()) / 2,
                (generate_->height() - busy_->height()) / 2);
    busy_->setVisible(busy);
}

}  // namespace quillorbit
