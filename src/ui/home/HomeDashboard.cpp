/*
 * Shows recordings as a grid of cards under a header and a status row, or an empty page when there
 * are none. setProjects matches the existing cards against the new lists, layOutCards places them
 * in as many columns as the viewport has room for, and updateOnScreen tells each card whether it
 * can be seen. Resizing reaches these last two through the event filter and resizeEvent, scrolling
 * reaches updateOnScreen through the scroll bar. Clicks and card requests leave as signals for the
 * owner to act on.
 */
#include "ui/home/HomeDashboard.h"

#include "ui/common/BusyBar.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/home/EmptyRecordingsView.h"
#include "ui/home/LibraryTexts.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quillorbit {

namespace {
// Whether the card can stay for `project`: the same recording, unchanged where the card
// shows it.
bool cardShows(const RecordingCard& card, const RecordingProject& project) {
    const RecordingProject& shown = card.project();
    // A card made for an unreadable document never matches, so a recording that can be read again
    // gets a new card. A kept card is not handed the new project, so whatever else a card comes to
    // show must be compared here too, or it would go stale.
    return !card.unreadableReason() && shown.id == project.id && shown.title == project.title &&
           shown.modifiedAt == project.modifiedAt && shown.duration == project.duration &&
           shown.videoFileURL == project.videoFileURL &&
           LibraryTexts::featureBadges(shown) == LibraryTexts::featureBadges(project);
}

// The reason is part of the match, so a document that now fails in a different way gets a new
// card.
bool cardShows(const RecordingCard& card, const ProjectLibrary::UnreadableDocument& document) {
    return card.unreadableReason() == document.reason && card.project().id == document.id &&
           card.project().modifiedAt == document.modifiedAt;
}
}  // namespace

HomeDashboard::HomeDashboard(RecordingCard::ThumbnailMaker thumbnails, QWidget* parent)
    : QWidget(parent), thumbnails_(std::move(thumbnails)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    Style::setTextColor(divider, NamedColor::separator);
    column->addWidget(divider);
    column->addWidget(makeStatusRow());

    content_ = new QStackedWidget;
    empty_ = new EmptyRecordingsView;
    empty_->setMinimumHeight(340);
    // The empty page's button and the header's button raise the same signal, so the owner handles
    // one request.
    connect(empty_, &EmptyRecordingsView::startRecording, this,
            &HomeDashboard::newRecordingRequested);
    // As the first page added, this is the current one until setProjects chooses.
    content_->addWidget(empty_);

    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_ = new QWidget;
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    gridLayout_->setHorizontalSpacing(kSpacing);
    gridLayout_->setVerticalSpacing(kSpacing);
    gridLayout_->setAlignment(Qt::AlignTop);
    scroll_->setWidget(grid_);
    // The grid takes its full height only once the scroll area has laid it out.
    grid_->installEventFilter(this);
    // The columns follow the width the cards have, which the scroll area knows first.
    scroll_->viewport()->installEventFilter(this);
    // Scrolling moves the grid without resizing it, so the event filter alone would miss it.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &HomeDashboard::updateOnScreen);
    content_->addWidget(scroll_);
    column->addWidget(content_, 1);
}

QWidget* HomeDashboard::makeHeader() {
    // Created without a parent; the constructor's layout takes it over when the header is added.
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(18);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto* title = new QLabel(QStringLiteral("Create a polished screen recording"));
    QFont titleFont = Style::font(TextStyle::headline);
    titleFont.setPixelSize(19);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    Style::setTextColor(title, NamedColor::text);
    auto* subtitle =
        new QLabel(QStringLiteral("Record, auto-zoom, tune the presentation, and export locally."));
    Style::apply(subtitle, TextStyle::body, NamedColor::secondary);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts);
    row->addStretch();

    shortcuts_ = new QPushButton;
    shortcuts_->setIcon(Symbols::icon(QStringLiteral("keyboard")));
    shortcuts_->setIconSize(QSize(20, 20));
    shortcuts_->setFixedSize(40, 36);
    shortcuts_->setToolTip(QStringLiteral("Keyboard shortcuts"));
    shortcuts_->setAccessibleName(QStringLiteral("Keyboard shortcuts"));
    connect(shortcuts_, &QPushButton::clicked, this, &HomeDashboard::shortcutsRequested);
    row->addWidget(shortcuts_);

    newRecording_ = new QPushButton(Symbols::icon(QStringLiteral("record.circle")),
                                    QStringLiteral("New Recording"));
    newRecording_->setMinimumWidth(168);
    newRecording_->setMinimumHeight(36);
    newRecording_->setDefault(true);
    QFont strong = newRecording_->font();
    strong.setWeight(QFont::DemiBold);
    newRecording_->setFont(strong);
    connect(newRecording_, &QPushButton::clicked, this, &HomeDashboard::newRecordingRequested);
    row->addWidget(newRecording_);
    return header;
}

QWidget* HomeDashboard::makeStatusRow() {
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(kPadding, 18, kPadding, 0);
    auto* recent = new QLabel(QStringLiteral("Recent"));
    Style::apply(recent, TextStyle::headline);
    row->addWidget(recent);
    spinner_ = new BusyBar;
    spinner_->setFixedSize(48, 8);
    spinner_->hide();
    row->addWidget(spinner_);
    row->addStretch();
    status_ = new QLabel;
    Style::apply(status_, TextStyle::caption, NamedColor::secondary);
    // Keeps markup characters in a message from being interpreted as formatting.
    status_->setTextFormat(Qt::PlainText);
    status_->hide();
    row->addWidget(status_, 1, Qt::AlignRight);
    refresh_ = new QToolButton;
    refresh_->setIcon(Symbols::icon(QStringLiteral("arrow.clockwise")));
    refresh_->setAutoRaise(true);
    refresh_->setToolTip(QStringLiteral("Refresh recordings"));
    refresh_->setAccessibleName(QStringLiteral("Refresh"));
    connect(refresh_, &QToolButton::clicked, this, &HomeDashboard::refreshRequested);
    row->addWidget(refresh_);
    return bar;
}

void HomeDashboard::setRefreshing(bool refreshing) {
    spinner_->setVisible(refreshing);
}

bool HomeDashboard::showsSpinner() const {
    // Asks for the spinner's own hidden flag, so the answer is right even while the dashboard
    // itself is not on screen.
    return !spinner_->isHidden();
}

void HomeDashboard::setStatusMessage(const std::optional<QString>& message) {
    // The label holds only a shortened line, so the full message is kept for the tool tip, for
    // statusText and for shortening again after a resize.
    statusFull_ = message.value_or(QString());
    status_->setVisible(message.has_value());
    // One line: the message is cut to the room it has.
    const QString line = QString(statusFull_).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The limit is half the dashboard's width, 450 pixels at a width of 900, and stays at 120 for
    // widths under 240.
    status_->setText(
        status_->fontMetrics().elidedText(line, Qt::ElideRight, std::max(120, width() / 2)));
    // The paragraph tag makes the tool tip rich text, which wraps long messages; the message must
    // therefore be escaped.
    status_->setToolTip(QStringLiteral("<p>") + statusFull_.toHtmlEscaped() +
                        QStringLiteral("</p>"));
}

QString HomeDashboard::statusText() const {
    return status_->isHidden() ? QString() : statusFull_;
}

bool HomeDashboard::showsEmptyState() const {
    return content_->currentWidget() == empty_;
}

int HomeDashboard::columnsFor(int width) {
    // One spacing is added because n columns have only n - 1 gaps. If padding were 20, spacing 10
    // and the minimum column 200, a width of 660 would give 630 / 210 = 3 columns, which fill the
    // 620 between the paddings exactly.
    const int room = width - 2 * kPadding + kSpacing;
    // At least one column even in a very narrow view, since layOutCards divides by this number.
    return std::max(1, room / (kMinimumColumnWidth + kSpacing));
}

RecordingCard* HomeDashboard::adopt(RecordingCard* card) {
    // A new card has no place in the grid yet, so it counts as off screen until updateOnScreen has
    // measured it.
    card->setOnScreen(false);
    connect(card, &RecordingCard::openRequested, this, &HomeDashboard::openRequested);
    connect(card, &RecordingCard::revealRequested, this, &HomeDashboard::revealRequested);
    connect(card, &RecordingCard::deleteRequested, this, &HomeDashboard::deleteRequested);
    return card;
}

void HomeDashboard::setProjects(const QList<RecordingProject>& projects,
                                const QList<ProjectLibrary::UnreadableDocument>& unreadable) {
    // Cards are taken out of this map as they are matched by identifier; what remains at the end
    // belongs to recordings no longer listed and is deleted.
    QHash<QUuid, RecordingCard*> kept;
    for (RecordingCard* card : std::as_const(cards_)) {
        kept.insert(card->project().id, card);
    }
    QList<RecordingCard*> next;
    // Handled before the readable projects, so unreadable documents come first in the grid.
    for (const ProjectLibrary::UnreadableDocument& document : unreadable) {
        RecordingCard* card = kept.take(document.id);
        if (!card || !cardShows(*card, document)) {
            // Null when no card had this identifier, which delete accepts; otherwise it is a card
            // whose content is out of date.
            delete card;
            card = adopt(new RecordingCard(document, grid_));
        }
        next.append(card);
    }
    for (const RecordingProject& project : projects) {
        RecordingCard* card = kept.take(project.id);
        if (!card || !cardShows(*card, project)) {
            delete card;
            card = adopt(new RecordingCard(project, thumbnails_, grid_));
        }
        next.append(card);
    }
    qDeleteAll(kept);
    // Until this assignment cards_ can still name cards deleted above, so whatever walks it, such
    // as layOutCards and updateOnScreen, must run afterwards.
    cards_ = next;
    // A reordering, or one recording replaced by another, can leave the number of cards and
    // columns equal, and layOutCards would then skip placing them. Zero never equals a result of
    // columnsFor.
    columns_ = 0;  // lay out anew
    layOutCards();
    content_->setCurrentWidget(cards_.isEmpty() ? static_cast<QWidget*>(empty_) : scroll_);
}

void HomeDashboard::layOutCards() {
    const int available = scroll_->viewport()->width();
    const int columns = columnsFor(available);
    // Cards are placed again only when the column count or the number of cards differs, so most
    // small changes of width just adjust the columns below.
    if (columns != columns_ || gridLayout_->count() != cards_.size()) {
        columns_ = columns;
        while (gridLayout_->count() > 0) {
            // Deletes the layout's item only; the card itself stays alive as a child of grid_.
            delete gridLayout_->takeAt(0);
        }
        // A grid layout does not forget columns once used. After going from 4 columns to 3, the
        // fourth would keep its stretch and minimum width and take room from the others.
        for (int c = 0; c < gridLayout_->columnCount(); ++c) {
            gridLayout_->setColumnStretch(c, 0);
            gridLayout_->setColumnMinimumWidth(c, 0);
        }
        for (qsizetype i = 0; i < cards_.size(); ++i) {
            // With 3 columns, card 5 goes to row 1, column 2, both counted from zero.
            gridLayout_->addWidget(cards_[i], int(i / columns), int(i % columns));
            // A child widget created after its parent was shown stays hidden until it is shown
            // explicitly.
            cards_[i]->show();
        }
    }
    // Every column keeps its share of the width, also those a short library leaves empty.
    const int columnWidth = std::max(
        kMinimumColumnWidth, (available - 2 * kPadding - (columns - 1) * kSpacing) / columns);
    // Done on every call, as the share changes with the width even when the column count does not.
    // With the padding of 20 and spacing of 10 assumed above, a width of 700 gives (700 - 40 - 20)
    // / 3 = 213 for each of 3 columns.
    for (int c = 0; c < columns; ++c) {
        gridLayout_->setColumnStretch(c, 1);
        gridLayout_->setColumnMinimumWidth(c, columnWidth);
    }
    // Applies the layout at once instead of on a later event, so that updateOnScreen measures the
    // new positions.
    gridLayout_->activate();
    updateOnScreen();
}

void HomeDashboard::updateOnScreen() {
    const QRect view = scroll_->viewport()->rect();
    for (RecordingCard* card : std::as_const(cards_)) {
        // Mapping into the viewport takes the scroll position into account: a card scrolled past
        // the top gets a negative y.
        const QRect area(card->mapTo(scroll_->viewport(), QPoint(0, 0)), card->size());
        // While the dashboard is hidden, every card counts as off screen, wherever it lies.
        card->setOnScreen(isVisible() && area.intersects(view));
    }
}

// A viewport resize can change the columns, while a grid resize only moves cards in or out of
// view. The event is always passed on to the base class, so watching does not swallow it.
bool HomeDashboard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == scroll_->viewport()) {
            layOutCards();
        } else if (watched == grid_) {
            updateOnScreen();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HomeDashboard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Cards laid out while the dashboard was hidden were marked off screen, and showing it need
    // not cause a resize that would correct this.
    updateOnScreen();
}

void HomeDashboard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutCards();
    updateOnScreen();
    // Shortens the message again for the new width; a hidden label is passed on as no message, so
    // it stays hidden.
    setStatusMessage(status_->isHidden() ? std::nullopt : std::optional<QString>(statusFull_));
}

}  // namespace quillorbit
