/*
 * Lays out the recording setup dialog and keeps its widgets in step with the model, holding no
 * recording state of its own. Clicks go to the model, whose signals, together with the recording
 * controller's, come back to two functions: one rebuilds the display rows, the other redraws the
 * page choice, the error text and the start button from current values. Closing takes the same
 * route, since Cancel only asks the model and the dialog ends when the model requests dismissal.
 * Showing and hiding are reported to the model, except while the sheet steps aside for a
 * recording.
 */
#include "ui/home/SourcePickerSheet.h"

#include "ui/common/BusyBar.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/home/AccessMessages.h"
#include "ui/home/DisplayRowButton.h"
#include "ui/home/SetupLayersColumn.h"
#include "ui/home/SetupPreviewColumn.h"
#include "ui/home/SetupRows.h"
#include "ui/home/SourcePickerModel.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillorbit {

namespace {
constexpr int kPickerWidth = 960;

// The area takes ownership of the content. The content follows the fixed width, and the zero
// minimum height lets a column scroll instead of forcing the sheet taller.
QScrollArea* scroller(QWidget* content, int width) {
    auto* area = new QScrollArea;
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFixedWidth(width);
    area->setMinimumHeight(0);
    return area;
}
}  // namespace

// The builder functions also create the members that refresh() and rebuildDisplayList() use
// without null checks, so the whole layout must exist before the signals are connected and the two
// are first called.
SourcePickerSheet::SourcePickerSheet(SourcePickerModel& model, QWidget* parent)
    : QDialog(parent), model_(model) {
    setWindowTitle(QStringLiteral("New Recording"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(kPickerWidth);
    setAutoFillBackground(true);
    // The qualifier is needed: inside its own initializer the plain name already means the new
    // local variable.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Style::color(NamedColor::windowBackground));
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header());
    layout->addWidget(SetupRows::divider(false));

    middle_ = new QStackedWidget;
    setupView_ = new QWidget;
    auto* columns = new QHBoxLayout(setupView_);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    // The fixed widths 236, 374 and 348 add up to 958, which leaves 2 of the 960 for the two
    // dividers. Changing one column means changing another or kPickerWidth.
    columns->addWidget(sourceColumn());
    columns->addWidget(SetupRows::divider(true));
    preview_ = new SetupPreviewColumn(model_);
    columns->addWidget(scroller(preview_, 374));
    columns->addWidget(SetupRows::divider(true));
    layers_ = new SetupLayersColumn(model_);
    columns->addWidget(scroller(layers_, 348));
    middle_->addWidget(setupView_);
    middle_->addWidget(permissionView());
    layout->addWidget(middle_, 1);

    layout->addWidget(SetupRows::divider(false));
    layout->addWidget(footer());

    // There may be no primary screen, and then the height has no cap. With one, the cap also
    // limits the resize below: 700 available pixels open the sheet 700 high, not 720.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        setMaximumHeight(screen->availableGeometry().height());
    }
    resize(kPickerWidth, 720);

    RecordingVM& vm = model_.recordingVM();
    connect(&vm, &RecordingVM::displaysChanged, this, &SourcePickerSheet::rebuildDisplayList);
    // The selected mark is handed to a row when it is constructed, so a new selection rebuilds the
    // rows. It also needs refresh(), because canStart() depends on a display being selected.
    connect(&vm, &RecordingVM::selectedDisplayChanged, this,
            &SourcePickerSheet::rebuildDisplayList);
    connect(&vm, &RecordingVM::selectedDisplayChanged, this, &SourcePickerSheet::refresh);
    connect(&vm, &RecordingVM::lastErrorMessageChanged, this, &SourcePickerSheet::refresh);
    connect(&model_, &SourcePickerModel::changed, this, &SourcePickerSheet::refresh);
    // QDialog::done() is called directly because reject() is overridden to ask the model, which
    // would not close anything here. The result is read from the controller at this moment:
    // Accepted while it is recording, else Rejected.
    connect(&model_, &SourcePickerModel::dismissRequested, this,
            [this] { QDialog::done(model_.recordingVM().isRecording() ? Accepted : Rejected); });
    connect(&model_, &SourcePickerModel::settingsUnavailable, this,
            &SourcePickerSheet::explainSettings);
    // The signals report later changes only, so the first contents are filled in by hand.
    rebuildDisplayList();
    refresh();
}

SourcePickerSheet::~SourcePickerSheet() = default;

// This file draws arrow.clockwise, lock.shield and record.circle itself. Nothing ties the list to
// the places that draw the symbols, so a newly used name has to be added by hand.
QStringList SourcePickerSheet::symbolNames() {
    return {
        QStringLiteral("display"),         QStringLiteral("checkmark.circle.fill"),
        QStringLiteral("arrow.clockwise"), QStringLiteral("mic"),
        QStringLiteral("camera"),          QStringLiteral("camera.slash"),
        QStringLiteral("speaker.wave.2"),  QStringLiteral("captions.bubble"),
        QStringLiteral("keyboard"),        QStringLiteral("checklist"),
        QStringLiteral("text.alignleft"),  QStringLiteral("record.circle"),
        QStringLiteral("lock.shield"),     QStringLiteral("display.trianglebadge.exclamationmark")};
}

QWidget* SourcePickerSheet::header() {
    auto* row = new QWidget;
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("New Recording"));
    Style::apply(title, TextStyle::headline);
    auto* subtitle = new QLabel(QStringLiteral(
        "Choose the screen, preview the camera, and confirm audio before recording."));
    Style::apply(subtitle, TextStyle::caption, NamedColor::secondary);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    return row;
}

QWidget* SourcePickerSheet::sourceColumn() {
    auto* column = new QWidget;
    column->setFixedWidth(236);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Source"));
    Style::apply(title, TextStyle::subheadlineSemibold);
    header->addWidget(title);
    header->addStretch(1);
    auto* refresh = static_cast<QToolButton*>(SetupRows::symbolButton(
        QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh displays")));
    connect(refresh, &QToolButton::clicked, this, [this] { model_.refreshDisplays(); });
    header->addWidget(refresh);
    layout->addLayout(header);

    displayArea_ = new QStackedWidget;
    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->setSpacing(10);
    loadingLayout->addStretch(1);
    auto* busy = new BusyBar;
    busy->setFixedSize(48, 6);
    loadingLayout->addWidget(busy, 0, Qt::AlignHCenter);
    auto* loadingText = new QLabel(QStringLiteral("Loading displays"));
    Style::apply(loadingText, TextStyle::body, NamedColor::secondary);
    loadingLayout->addWidget(loadingText, 0, Qt::AlignHCenter);
    loadingLayout->addStretch(1);
    // The loading page must be added first: rebuildDisplayList() selects the pages by index, 0 for
    // loading and 1 for the list.
    displayArea_->addWidget(loading);

    displayList_ = new QWidget;
    displayRows_ = new QVBoxLayout(displayList_);
    displayRows_->setContentsMargins(0, 0, 0, 0);
    displayRows_->setSpacing(8);
    auto* listScroller = new QScrollArea;
    listScroller->setWidget(displayList_);
    listScroller->setWidgetResizable(true);
    listScroller->setFrameShape(QFrame::NoFrame);
    displayArea_->addWidget(listScroller);
    layout->addWidget(displayArea_, 1);
    return column;
}

QWidget* SourcePickerSheet::permissionView() {
    permissionView_ = new QWidget;
    auto* layout = new QVBoxLayout(permissionView_);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(16);
    layout->addStretch(1);
    auto* symbol = new QLabel;
    symbol->setPixmap(
        Symbols::pixmap(QStringLiteral("lock.shield"), 42, Style::color(NamedColor::secondary)));
    layout->addWidget(symbol, 0, Qt::AlignHCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("Screen Recording Permission Required"));
    Style::apply(title, TextStyle::headline);
    texts->addWidget(title, 0, Qt::AlignHCenter);
    auto* explanation = new QLabel(AccessMessages::screenAccessExplanation());
    Style::apply(explanation, TextStyle::caption, NamedColor::secondary);
    explanation->setAlignment(Qt::AlignHCenter);
    explanation->setWordWrap(true);
    explanation->setFixedWidth(420);
    // The height is measured once, after text, style and wrapping are set, since this text stays
    // the same. The message label below changes its text, so refresh() measures it each time.
    explanation->setFixedHeight(explanation->heightForWidth(420));
    texts->addWidget(explanation, 0, Qt::AlignHCenter);
    permissionMessage_ = new QLabel;
    Style::apply(permissionMessage_, TextStyle::caption, NamedColor::red);
    permissionMessage_->setAlignment(Qt::AlignHCenter);
    permissionMessage_->setWordWrap(true);
    permissionMessage_->setFixedWidth(420);
    permissionMessage_->setContentsMargins(0, 6, 0, 0);
    texts->addWidget(permissionMessage_, 0, Qt::AlignHCenter);
    layout->addLayout(texts);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* open = new QPushButton(QStringLiteral("Open Settings"));
    auto* check = new QPushButton(QStringLiteral("Check Again"));
    check->setDefault(true);
    buttons->addWidget(open);
    buttons->addWidget(check);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);
    connect(open, &QPushButton::clicked, this, [this] { model_.openScreenRecordingSettings(); });
    connect(check, &QPushButton::clicked, this, [this] { model_.checkPermission(); });
    return permissionView_;
}

QWidget* SourcePickerSheet::footer() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(20, 20, 20, 20);
    cancel_ = new QPushButton(QStringLiteral("Cancel"));
    // A focused push button in a QDialog otherwise acts as the default one, and Enter would then
    // cancel instead of start.
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &SourcePickerSheet::reject);
    layout->addWidget(cancel_);
    layout->addStretch(1);
    start_ = new QPushButton;
    // refresh() empties the text while a start is under way; the minimum keeps the button from
    // shrinking around the busy bar.
    start_->setMinimumWidth(150);
    start_->setDefault(true);
    QPalette palette = start_->palette();
    // Without a colour group, setColor() writes all groups, so the Disabled colours must be set
    // after these two or they would be overwritten.
    palette.setColor(QPalette::Button, Style::color(NamedColor::accent));
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::Button,
                     Style::color(NamedColor::accent).lighter(170));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0xf4, 0xf7, 0xfb));
    start_->setPalette(palette);
    // The bar sits in a layout on top of the button's own drawing, which is why refresh() removes
    // text and icon whenever it shows the bar.
    auto* inside = new QHBoxLayout(start_);
    inside->setContentsMargins(12, 0, 12, 0);
    auto* busy = new BusyBar;
    busy->setFixedSize(48, 6);
    inside->addWidget(busy, 0, Qt::AlignCenter);
    busy_ = busy;
    connect(start_, &QPushButton::clicked, this, [this] { model_.startRecording(); });
    layout->addWidget(start_);
    return row;
}

void SourcePickerSheet::rebuildDisplayList() {
    // takeAt() hands the layout item to the caller but leaves its widget with the parent, so both
    // are deleted. The trailing stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* item = displayRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const RecordingVM& vm = model_.recordingVM();
    const auto& selected = vm.selectedDisplay();
    for (const DisplayInfo& display : vm.displays()) {
        // With displays 1 and 2 and a selection of 2, only the second row is marked; with no
        // selection, none is.
        auto* row =
            new DisplayRowButton(display, selected && selected->displayID == display.displayID);
        // The display is captured by copy, because the loop's reference is gone by the time of a
        // click.
        connect(row, &DisplayRowButton::clicked, this,
                [this, display] { model_.selectDisplay(display); });
        displayRows_->addWidget(row);
    }
    displayRows_->addStretch(1);
    // An empty list shows the loading page, whether a listing is still running or found nothing.
    displayArea_->setCurrentIndex(vm.displays().isEmpty() ? 0 : 1);
}

// Reads the row widgets, not the model, so it tells what the sheet really shows. A selected row
// named A gives "A (selected)".
QStringList SourcePickerSheet::displayRowTitles() const {
    QStringList titles;
    for (const auto* row : displayList_->findChildren<DisplayRowButton*>()) {
        titles.append(row->accessibleName() +
                      (row->isSelectedDisplay() ? QStringLiteral(" (selected)") : QString()));
    }
    return titles;
}

bool SourcePickerSheet::showsPermissionView() const {
    return middle_->currentWidget() == permissionView_;
}

// Takes every value afresh from the model, so it can run after any signal and in any order with
// the others.
void SourcePickerSheet::refresh() {
    middle_->setCurrentWidget(model_.hasPermission() ? setupView_ : permissionView_);
    const auto& error = model_.startError();
    permissionMessage_->setVisible(error.has_value());
    permissionMessage_->setText(error.value_or(QString()));
    // Wrapped lines inside a stacked page: the height is set from the text.
    permissionMessage_->setFixedHeight(std::max(0, permissionMessage_->heightForWidth(420)));

    const bool starting = model_.isStarting();
    // canStart() is false during a start, so the button is disabled exactly when the busy bar
    // shows, and also when no display is selected.
    start_->setEnabled(model_.canStart());
    start_->setText(starting ? QString() : QStringLiteral("Start Recording"));
    start_->setIcon(
        starting ? QIcon()
                 : QIcon(Symbols::pixmap(QStringLiteral("record.circle"), 16, QColor(Qt::white))));
    busy_->setVisible(starting);
}

// open() returns at once, so the box has to delete itself when closed. Plain text keeps characters
// such as < in the explanation from being read as markup.
void SourcePickerSheet::explainSettings(const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Settings"), text,
                                QMessageBox::Ok, this);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Does not call QDialog::reject(): the sheet stays open until the model emits dismissRequested.
// The Cancel button, Escape and closing the window all arrive here.
void SourcePickerSheet::reject() {
    model_.cancel();
}

void SourcePickerSheet::stepAside() {
    // hide() delivers the hide event before it returns, so the flag needs to cover this one call.
    // Left set, it would silence the next real show or hide.
    steppingAside_ = true;
    hide();
    steppingAside_ = false;
}

void SourcePickerSheet::stepBack() {
    steppingAside_ = true;
    show();
    steppingAside_ = false;
    // Showing a window again does not ensure that it is on top or has the keyboard, so both are
    // requested.
    raise();
    activateWindow();
}

// Stepping aside and back is not leaving: the sheet's state, its message included, stays.
void SourcePickerSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!steppingAside_) {
        model_.appeared();
    }
}

void SourcePickerSheet::hideEvent(QHideEvent* event) {
    // disappeared() stops the live previews, so a hide not made by stepAside() releases them even
    // if the dialog object lives on.
    if (!steppingAside_) {
        model_.disappeared();
    }
    QDialog::hideEvent(event);
}

}  // namespace quillorbit
