/*
 * Switches the editor's preview between a loading state, with a placeholder picture and a status
 * badge, and the live video view. The editor's loading signals drive refreshLoading, which removes
 * the view while media loads and makes a new one afterwards. The time set from outside is
 * remembered even when there is no view, so the first request after loading uses the latest one.
 * Frame requests go through one function, which holds them back until the first frame's turn has
 * come.
 */
#include "ui/editorwindow/PreviewArea.h"

#include "editor/EditorVM.h"
#include "ui/common/BusyBar.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/editorwindow/VideoPreviewView.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace quillorbit {

namespace {
constexpr int kInset = 18;
}

PreviewArea::PreviewArea(EditorVM& editor, PreviewFrameGate::Clock clock, QWidget* parent)
    : QWidget(parent), editor_(editor), clock_(std::move(clock)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(0, 0);
    setFocusPolicy(Qt::ClickFocus);
    firstFrame_.setSingleShot(true);
    // An interval of zero fires on a later pass of the event loop, and single shot makes it fire
    // once per start. The timer also serves as the flag that request() checks.
    firstFrame_.setInterval(0);
    connect(&firstFrame_, &QTimer::timeout, this, &PreviewArea::request);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kInset, kInset, kInset, kInset);

    placeholder_ = new QLabel(this);
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setPixmap(
        Symbols::pixmap(QStringLiteral("film.stack"), 46, Style::color(NamedColor::secondary)));
    auto* fade = new QGraphicsOpacityEffect(placeholder_);
    fade->setOpacity(0.7);
    placeholder_->setGraphicsEffect(fade);
    placeholder_->setFixedSize(46, 46);

    // The badge and the placeholder stay out of the layout; placeBadge positions them, so it has
    // to run after their size or the area's size changes.
    badge_ = new QWidget(this);
    badge_->setObjectName(QStringLiteral("loadingBadge"));
    badge_->setAttribute(Qt::WA_StyledBackground);
    badge_->setStyleSheet(
        QStringLiteral("#loadingBadge { background: rgba(60, 60, 64, 0.92); "
                       "border-radius: 8px; }"));
    auto* column = new QVBoxLayout(badge_);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    auto* spinner = new BusyBar(badge_);
    spinner->setFixedSize(120, 6);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    badgeLabel_ = new QLabel(badge_);
    badgeLabel_->setFont(Style::font(TextStyle::caption));
    badgeLabel_->setAlignment(Qt::AlignCenter);
    column->addWidget(badgeLabel_);

    connect(&editor_, &EditorVM::isLoadingProjectMediaChanged, this, &PreviewArea::refreshLoading);
    connect(&editor_, &EditorVM::editorLoadStatusMessageChanged, this,
            &PreviewArea::refreshLoading);
    connect(&editor_, &EditorVM::renderRevisionChanged, this, &PreviewArea::request);
    connect(&editor_, &EditorVM::isPlayingChanged, this, [this] {
        if (preview_) {
            preview_->setPlaying(editor_.isPlaying());
        }
    });
    refreshLoading();
}

void PreviewArea::setTime(double seconds) {
    time_ = seconds;
    request();
}

void PreviewArea::request() {
    // Requests made while the first frame is pending are dropped without loss: time_ is already
    // stored, and a single-shot timer is inactive by the time its timeout arrives, so that call
    // passes this test.
    if (preview_ && !firstFrame_.isActive()) {
        preview_->request(time_, editor_.renderRevision());
    }
}

QString PreviewArea::badgeText() const {
    // isVisible() is false while the window itself is hidden, so the editor is asked as well; the
    // text is then available before the area has been shown.
    return badge_->isVisible() || editor_.isLoadingProjectMedia() ? badgeLabel_->text() : QString();
}

bool PreviewArea::isShowingPlaceholder() const {
    return !preview_;
}

void PreviewArea::refreshLoading() {
    const bool loading = editor_.isLoadingProjectMedia();
    badgeLabel_->setText(
        editor_.editorLoadStatusMessage().value_or(QStringLiteral("Preparing editor...")));
    badge_->setVisible(loading);
    placeholder_->setVisible(loading);
    if (loading) {
        // Deleting a child widget also takes it out of the layout, so the view made after loading
        // can simply be added again.
        delete preview_;
        // The message may have changed the badge's size, and a new text brings no resize event of
        // this area.
        placeBadge();
        return;
    }
    // A status message that arrives outside loading finds the view in place and leaves it alone.
    if (!preview_) {
        preview_ = new VideoPreviewView(editor_.previewSession(), clock_, this);
        preview_->setPlaying(editor_.isPlaying());
        layout()->addWidget(preview_);
        // The first frame is asked for in a turn of its own, not in the one that applies the
        // loaded media (and redraws the timeline); the preview session composes it.
        firstFrame_.start();
    }
}

void PreviewArea::placeBadge() {
    // The picture above the badge, the two centred together.
    constexpr int kGap = 12;
    // The size is settled first because the centring below depends on it. With an area 400 high
    // and a badge 60 high, the total is 46 + 12 + 60 = 118, so the picture sits at 141 and the
    // badge at 199.
    badge_->adjustSize();
    const int total = placeholder_->height() + kGap + badge_->height();
    const int top = (height() - total) / 2;
    placeholder_->move((width() - placeholder_->width()) / 2, top);
    badge_->move((width() - badge_->width()) / 2, top + placeholder_->height() + kGap);
    badge_->raise();
}

void PreviewArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBadge();
}

void PreviewArea::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::black);
}

void PreviewArea::mousePressEvent(QMouseEvent* event) {
    // Other buttons are left unaccepted so that the event goes on to the parent widget.
    pressed_ = event->button() == Qt::LeftButton;
    event->setAccepted(pressed_);
}

void PreviewArea::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs both a left press that began here and a left release inside the area; dragging
    // out before letting go cancels it.
    if (pressed_ && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    pressed_ = false;
}

}  // namespace quillorbit
