/*
 * Builds a floating panel whose labels and buttons mirror a RecordingVM. The constructor creates
 * the widgets once, connects the controller's change signals to refresh() and calls it once, so
 * the panel is right before the first signal arrives. State reaches the widgets through refresh()
 * alone, while clicks go the other way, to the controller or to a replacement stop action. A stop
 * finishes later, and its failure is stored in the controller, from where the error label takes
 * its text.
 */
#include "ui/home/RecordingOverlay.h"

#include "recording/RecordingVM.h"
#include "ui/common/BusyBar.h"
#include "ui/common/FutureCallbacks.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/home/LibraryTexts.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillorbit {

namespace {
constexpr int kButtonSize = 32;

// Makes a flat 36 by 36 button around a 32 pixel icon, which leaves 2 pixels on each side. It has
// no parent yet: the layout or stack it is added to gives it one, and with that an owner.
QToolButton* symbolButton() {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setFixedSize(kButtonSize + 4, kButtonSize + 4);
    button->setIconSize(QSize(kButtonSize, kButtonSize));
    return button;
}
}  // namespace

RecordingOverlay::RecordingOverlay(RecordingVM& vm, QWidget* parent) : QWidget(parent), vm_(vm) {
    // Keeps the corners outside the rounded shape drawn by paintEvent() see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 84));
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 0);
    setGraphicsEffect(shadow);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    // Ties the panel's size to the layout's size hint, so it grows and shrinks by itself when
    // refresh() shows or hides the error and the notes. Resizing it from outside has no lasting
    // effect.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* row = new QHBoxLayout;
    time_ = new QLabel;
    QFont timeFont = Style::font(TextStyle::headline);
    timeFont.setPixelSize(20);
    timeFont.setStyleHint(QFont::Monospace);
    timeFont.setFamily(QStringLiteral("monospace"));
    time_->setFont(timeFont);
    Style::setTextColor(time_, NamedColor::red);
    // Together with the fixed-width font, this keeps the buttons from shifting while the digits
    // change.
    time_->setMinimumWidth(80);
    time_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(time_);

    pause_ = symbolButton();
    connect(pause_, &QToolButton::clicked, this, [this] { vm_.togglePause(); });
    row->addWidget(pause_);

    stopArea_ = new QStackedWidget;
    // As large as the stop button itself, so swapping in the spinner does not move the row.
    stopArea_->setFixedSize(kButtonSize + 4, kButtonSize + 4);
    stop_ = symbolButton();
    stop_->setIcon(Symbols::pixmap(QStringLiteral("stop.circle.fill"), kButtonSize,
                                   Style::color(NamedColor::red)));
    stop_->setAccessibleName(QStringLiteral("Stop recording"));
    stop_->setToolTip(QStringLiteral("Stop recording"));
    connect(stop_, &QToolButton::clicked, this, &RecordingOverlay::stop);
    stopArea_->addWidget(stop_);
    auto* spinner = new BusyBar;
    spinner->setFixedSize(kButtonSize, 8);
    spinner_ = spinner;
    stopArea_->addWidget(spinner_);
    row->addWidget(stopArea_);
    column->addLayout(row);

    error_ = new QLabel;
    Style::apply(error_, TextStyle::caption2Semibold, NamedColor::red);
    error_->setWordWrap(true);
    error_->setMaximumWidth(280);
    column->addWidget(error_);

    divider_ = new QFrame;
    divider_->setFrameShape(QFrame::HLine);
    divider_->setFrameShadow(QFrame::Plain);
    column->addWidget(divider_);
    notes_ = new QLabel;
    Style::apply(notes_, TextStyle::body);
    notes_->setWordWrap(true);
    notes_->setMaximumWidth(320);
    notes_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(notes_);

    // The braced list needs one common pointer type, so a signal with other parameters has to be
    // connected separately.
    for (auto signal : {&RecordingVM::recordingDurationChanged, &RecordingVM::isRecordingChanged,
                        &RecordingVM::isPausedChanged, &RecordingVM::isStoppingChanged,
                        &RecordingVM::lastErrorMessageChanged, &RecordingVM::speakerNotesChanged}) {
        connect(&vm_, signal, this, &RecordingOverlay::refresh);
    }
    refresh();
}

bool RecordingOverlay::showsStopSpinner() const {
    return stopArea_->currentWidget() == spinner_;
}

// Reads the state afresh instead of taking it from the signal, so it does not matter which signal
// came or in what order.
void RecordingOverlay::refresh() {
    // The controller keeps a finished recording's time until the next one has started, while
    // the controls come on screen before that start: until a recording runs (or stops), none
    // has any time yet.
    const bool hasTime = vm_.isRecording() || vm_.isStopping();
    time_->setText(LibraryTexts::elapsedTime(hasTime ? vm_.recordingDuration() : 0));

    const bool paused = vm_.isPaused();
    pauseSymbol_ =
        paused ? QStringLiteral("play.circle.fill") : QStringLiteral("pause.circle.fill");
    pause_->setIcon(Symbols::pixmap(pauseSymbol_, kButtonSize, Style::color(NamedColor::text)));
    const QString pauseLabel =
        paused ? QStringLiteral("Resume recording") : QStringLiteral("Pause recording");
    pause_->setAccessibleName(pauseLabel);
    pause_->setToolTip(pauseLabel);
    // Before a start has gone through the button is on screen but disabled, as it is during a
    // stop.
    pause_->setEnabled(!vm_.isStopping() && vm_.isRecording());

    stopArea_->setCurrentWidget(vm_.isStopping() ? spinner_ : static_cast<QWidget*>(stop_));
    stop_->setEnabled(!vm_.isStopping());

    const std::optional<QString>& error = vm_.lastErrorMessage();
    // A hidden label takes no room in the layout, so without an error the panel closes up.
    error_->setVisible(error.has_value());
    error_->setText(error.value_or(QString()));

    const QString notes = vm_.speakerNotes();
    const bool showNotes = LibraryTexts::showsNotes(notes);
    divider_->setVisible(showNotes);
    notes_->setVisible(showNotes);
    notes_->setText(notes);
    // At most six lines: the label is cut at that height.
    const int lineHeight = notes_->fontMetrics().lineSpacing();
    // With a line spacing of 18 the limit is 18 * 6 + 2 = 110 pixels. Shorter notes take only the
    // height they need.
    notes_->setMaximumHeight(lineHeight * kNotesLines + 2);
}

void RecordingOverlay::stop() {
    // The stop may finish after the controller has been destroyed. The reference `vm_` could not
    // tell, whereas this pointer becomes null and the failure is then dropped.
    QPointer<RecordingVM> vm = &vm_;
    whenFinished(this, futureOf([&] { return stopAction_ ? stopAction_() : vm_.stopRecording(); }),
                 [this, vm](QFuture<void> done) {
                     const QString message = failureMessage(done);
                     if (vm && !message.isEmpty()) {
                         // Stored before the signal goes out, so a slot of stopFailed() already
                         // finds the message in the controller.
                         vm->setLastErrorMessage(message);
                         emit stopFailed(message);
                     }
                 });
}

void RecordingOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The one pixel outline is centred on the path, so the path is moved in by half a pixel: on a
    // panel 200 wide it runs from 0.5 to 199.5 and the line fills the outermost pixels instead of
    // being cut at the edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    QColor material = Style::color(NamedColor::windowBackground);
    material.setAlphaF(0.96);
    painter.fillPath(path, material);
    painter.setPen(QPen(Style::color(NamedColor::separator), 1));
    painter.drawPath(path);
}

}  // namespace quillorbit
