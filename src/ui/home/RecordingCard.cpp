/*
 * Shows one recording as a clickable card with a picture, a title, feature badges and a date, or a
 * document that cannot be read with the reason in place of the picture. The presence of that
 * reason switches painting, clicks, menu and loading between the two forms. The picture is loaded
 * on a worker only while the card is both visible and marked on screen, and a shared flag ties
 * each load to the card's current request. Sizes are computed from font metrics, and the size
 * hint, the painting and the bottom row must add up the same heights.
 */
#include "ui/home/RecordingCard.h"

#include "ui/common/FutureCallbacks.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/home/LibraryTexts.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillorbit {

namespace {
// The padding and spacing enter sizeHint, paintEvent and bottomRow alike; a row added to one of
// them has to be added to the others.
constexpr int kCardPadding = 12;
constexpr int kSpacing = 10;
constexpr double kRadius = 8;

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(alpha);
    return color;
}

// A capsule is padded 7 left and right of its text.
constexpr double kCapsulePadding = 14;

// A capsule is a line of its font high, padded 4 above and below, whatever its text.
double capsuleHeight(const QFont& font) {
    return QFontMetricsF(font).height() + 8;
}

// A capsule of `text` in `font`, padded 7 by 4, whose top-left corner is at `topLeft`; returns
// its rectangle.
QRectF capsuleRect(const QFont& font, const QString& text, QPointF topLeft) {
    return QRectF(topLeft, QSizeF(QFontMetricsF(font).horizontalAdvance(text) + kCapsulePadding,
                                  capsuleHeight(font)));
}

// Leaves its font and pen set on the painter, so whatever is drawn next must set its own. The text
// is centred, so the padding comes entirely from the width of the rectangle.
void paintCapsule(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                  const QColor& fill, const QColor& ink) {
    QPainterPath path;
    path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.fillPath(path, fill);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(rect, Qt::AlignCenter, text);
}
}  // namespace

RecordingCard::RecordingCard(const RecordingProject& project, ThumbnailMaker thumbnails,
                             QWidget* parent)
    : QWidget(parent), project_(project), thumbnails_(std::move(thumbnails)) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // The paragraph tags make the tool tip rich text, so the title is escaped; otherwise a "<" in
    // it would be read as markup.
    setToolTip(QStringLiteral("<p>") + (QStringLiteral("Open ") + project_.title).toHtmlEscaped() +
               QStringLiteral("</p>"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

RecordingCard::RecordingCard(const ProjectLibrary::UnreadableDocument& document, QWidget* parent)
    : QWidget(parent), unreadableReason_(document.reason) {
    project_.id = document.id;
    project_.title = QFileInfo(document.path).fileName();
    project_.videoFileURL = QUrl::fromLocalFile(document.path);
    project_.createdAt = document.modifiedAt;
    project_.modifiedAt = document.modifiedAt;
    setAttribute(Qt::WA_Hover);
    setToolTip(QStringLiteral("<p>") + document.reason.toHtmlEscaped() + QStringLiteral("</p>"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

RecordingCard::~RecordingCard() {
    // A load still waiting in the pool then sees its flag and ends without making a picture.
    cancelThumbnail();
}

// An unreadable document has no badges at all, not even "Raw".
QStringList RecordingCard::featureBadges() const {
    return unreadableReason_ ? QStringList() : LibraryTexts::featureBadges(project_);
}

QString RecordingCard::durationText() const {
    return LibraryTexts::durationText(project_);
}

QSize RecordingCard::sizeHint() const {
    // The lines as high as they are drawn, fractions included, so the bottom row stays within
    // the padding.
    const double title = QFontMetricsF(Style::font(TextStyle::headline)).height();
    const double badges = capsuleHeight(badgeFont());
    // Two paddings, the picture, two spacings and the two text rows. With a title of 16.5 and
    // badges of 20.25, 80.75 is added to the picture's height, and rounding up keeps the last
    // fraction inside.
    return {280, static_cast<int>(std::ceil(kCardPadding * 2 + kThumbnailHeight + kSpacing * 2 +
                                            title + badges))};
}

QSize RecordingCard::minimumSizeHint() const {
    // Only the width may shrink; the rows need their full height at any width.
    return {240, sizeHint().height()};
}

void RecordingCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Being shown is not enough, as the card may be scrolled out of view; setOnScreen starts the
    // load later in that case. The two conditions may come true in either order.
    if (onScreen_) {
        loadThumbnail();
    }
}

void RecordingCard::setOnScreen(bool onScreen) {
    if (onScreen == onScreen_) {
        return;
    }
    onScreen_ = onScreen;
    if (!onScreen_) {
        // A picture already loaded is kept; only the pending request is dropped.
        cancelThumbnail();
    } else if (isVisible()) {
        loadThumbnail();
    }
}

void RecordingCard::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The on-screen mark stays as it was, so showing the card again starts a new load.
    cancelThumbnail();
}

void RecordingCard::loadThumbnail() {
    // At most one request is current: the previous one is cancelled before a new flag replaces it.
    cancelThumbnail();
    if (!thumbnails_ || unreadableReason_ || !project_.videoFileURL.isLocalFile()) {
        return;
    }
    // The flag is shared by the card, the worker and the completion callback, so it outlives
    // whichever ends first. Being new for each load, it also serves as the request's identity.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    loading_ = cancelled;
    // Two pictures at a time: each decoder takes several cores, and many at once would keep
    // the interface thread from running.
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(2);
        return p;
    }();
    // The worker gets copies of the maker, the path and the flag and does not touch the card; the
    // members are changed only in the completion callback.
    whenFinished(this,
                 runInPool(*pool,
                           [cancelled, make = thumbnails_,
                            path = project_.videoFileURL.toLocalFile()]() -> QImage {
                               // Tested when the task starts, not when it is queued: with two
                               // threads it may wait long enough for the card to be scrolled away
                               // or the movie to be removed.
                               if (cancelled->load() || !QFileInfo::exists(path)) {
                                   return {};
                               }
                               return make(path, thumbnailMaxSize());
                           }),
                 [this, cancelled](QFuture<QImage> made) {
                     // A load that was cancelled or replaced must not overwrite the picture or
                     // clear the flag of a newer request.
                     if (cancelled->load() || loading_ != cancelled) {
                         return;
                     }
                     loading_.reset();
                     // The failure test comes first because result() would throw the stored
                     // exception, and the count is tested because there may be no result to take.
                     // Either case leaves a null image, which paints as the placeholder.
                     thumbnail_ =
                         failureOf(made) || made.resultCount() == 0 ? QImage() : made.result();
                     update();
                     // Sent after a failed load too, but not after a cancelled one.
                     emit thumbnailSettled();
                 });
}

void RecordingCard::cancelThumbnail() {
    if (loading_) {
        // Nothing waits for the worker: a picture already being made is finished and then ignored
        // by the callback.
        loading_->store(true);
        loading_.reset();
    }
}

void RecordingCard::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hovering_ = true;
    update();
}

void RecordingCard::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovering_ = false;
    update();
}

void RecordingCard::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing the button outside the card does not open it, so a press can be taken back by
    // dragging away. On an unreadable card the click is consumed without effect.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        if (!unreadableReason_) {
            emit openRequested(project_);
        }
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void RecordingCard::buildContextMenu(QMenu& menu) {
    if (!unreadableReason_) {
        menu.addAction(QStringLiteral("Open"), this, [this] { emit openRequested(project_); });
    }
    menu.addAction(QStringLiteral("Reveal Files"), this,
                   [this] { emit revealRequested(project_); });
    menu.addSeparator();
    menu.addAction(Symbols::icon(QStringLiteral("trash")), QStringLiteral("Delete"), this,
                   [this] { emit deleteRequested(project_); });
}

void RecordingCard::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    buildContextMenu(menu);
    menu.exec(event->globalPos());
}

void RecordingCard::paintThumbnailArea(QPainter& painter, const QRectF& area) {
    // The rounded clip would otherwise cut off the title and badges painted afterwards.
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(area, kRadius, kRadius);
    painter.setClipPath(clip);
    if (!thumbnail_.isNull()) {
        painter.fillRect(area, withAlpha(Qt::black, 0.1));
        // Aspect fill: the picture covers the area and is cut at its edges.
        const QSizeF scaled =
            QSizeF(thumbnail_.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
        // Centres the overflow. A 1600 by 900 picture in an area of 256 by 140 scales to 256 by
        // 144, so it starts 2 above the area and loses 2 at the top and bottom.
        const QRectF target(area.center().x() - scaled.width() / 2,
                            area.center().y() - scaled.height() / 2, scaled.width(),
                            scaled.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, thumbnail_);
    } else {
        // The same placeholder stands for a picture still loading and one that could not be made.
        painter.fillRect(area, withAlpha(Qt::black, 0.12));
        const QColor tint = withAlpha(Style::color(NamedColor::secondary), 0.5);
        const QPixmap symbol = Symbols::pixmap(QStringLiteral("video"), 38, tint);
        // 19 is half the symbol's size of 38, which centres it.
        painter.drawPixmap(QPointF(area.center().x() - 19, area.center().y() - 19), symbol);
    }
    QFont font = Style::font(TextStyle::caption2Semibold);
    font.setStyleHint(QFont::Monospace);
    const QString duration = durationText();
    // Measured at the origin first, since its width must be known before its bottom right corner
    // can be placed 8 in from the area's.
    QRectF badge = capsuleRect(font, duration, {});
    badge.moveBottomRight(area.bottomRight() - QPointF(8, 8));
    paintCapsule(painter, badge, duration, font, withAlpha(Qt::black, 0.66), Qt::white);
    painter.restore();
}

// In place of the picture: a warning sign over why the document cannot be read.
void RecordingCard::paintUnreadableArea(QPainter& painter, const QRectF& area) {
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(area, kRadius, kRadius);
    painter.setClipPath(clip);
    painter.fillRect(area, withAlpha(Qt::black, 0.12));
    const QColor tint = withAlpha(Style::color(NamedColor::secondary), 0.7);
    const QPixmap symbol = Symbols::pixmap(QStringLiteral("exclamationmark.triangle"), 28, tint);
    painter.drawPixmap(QPointF(area.center().x() - 14, area.top() + 18), symbol);
    painter.setFont(Style::font(TextStyle::caption));
    painter.setPen(Style::color(NamedColor::secondary));
    // The text begins below the sign: 18 above it, 28 for its height and 8 between, so 54 from the
    // top. Lines that run past the area are cut by the clip.
    const QRectF text = area.adjusted(12, 18 + 28 + 8, -12, -8);
    painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, *unreadableReason_);
    painter.restore();
}

void RecordingCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide is centred on the path, so the half-unit inset keeps the whole border inside
    // the widget: on a card 280 wide the path runs from 0.5 to 279.5 and the stroke from 0 to 280.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    painter.fillPath(shape, hovering_ ? withAlpha(Style::color(NamedColor::accent), 0.1)
                                      : Style::color(NamedColor::controlBackground));
    painter.setPen(QPen(hovering_ ? withAlpha(Style::color(NamedColor::accent), 0.55)
                                  : Style::color(NamedColor::separator),
                        1));
    painter.drawPath(shape);

    const QRectF content =
        QRectF(rect()).adjusted(kCardPadding, kCardPadding, -kCardPadding, -kCardPadding);
    const QRectF thumb(content.topLeft(), QSizeF(content.width(), kThumbnailHeight));
    if (unreadableReason_) {
        paintUnreadableArea(painter, thumb);
    } else {
        paintThumbnailArea(painter, thumb);
    }

    const QFont titleFont = Style::font(TextStyle::headline);
    const QFontMetricsF titleMetrics(titleFont);
    const QRectF titleRect(content.left(), thumb.bottom() + kSpacing, content.width(),
                           titleMetrics.height());
    painter.setFont(titleFont);
    painter.setPen(Style::color(NamedColor::text));
    const QString title = unreadableReason_ ? LibraryTexts::unreadableTitle() : project_.title;
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title, Qt::ElideRight, titleRect.width()));

    const QColor accent = Style::color(NamedColor::accent);
    const BottomRow row = bottomRow();
    for (const auto& [rect, text] : row.badges) {
        paintCapsule(painter, rect, text, badgeFont(), withAlpha(accent, 0.13), accent);
    }
    // Font and pen are set again because the capsules changed them.
    painter.setFont(dateFont());
    painter.setPen(Style::color(NamedColor::secondary));
    painter.drawText(row.date, Qt::AlignRight | Qt::AlignVCenter, dateText());
}

QString RecordingCard::dateText() const {
    // Converted to local time before the day is taken, as a late evening in UTC can already be the
    // next day here.
    return QLocale().toString(project_.createdAt.toLocalTime().date(), QLocale::ShortFormat);
}

RecordingCard::BottomRow RecordingCard::bottomRow() const {
    // Under the picture and the title, each followed by the card's spacing.
    const QRectF content =
        QRectF(rect()).adjusted(kCardPadding, kCardPadding, -kCardPadding, -kCardPadding);
    // Must follow the same steps as paintEvent, which places the title from the picture's bottom
    // edge.
    const double top = content.top() + kThumbnailHeight + kSpacing +
                       QFontMetricsF(Style::font(TextStyle::headline)).height() + kSpacing;
    return bottomRow(featureBadges(), dateText(), content.left(), content.right(), top);
}

QFont RecordingCard::badgeFont() {
    return Style::font(TextStyle::caption2Semibold);
}

QFont RecordingCard::dateFont() {
    return Style::font(TextStyle::caption);
}

RecordingCard::BottomRow RecordingCard::bottomRow(const QStringList& badges, const QString& date,
                                                  double left, double right, double top) {
    constexpr double kGap = 6;
    const QFont font = badgeFont();
    const QFontMetricsF metrics(font);
    const double height = capsuleHeight(font);
    BottomRow row;
    // The date is measured first and keeps its full width at the right edge; the badges share what
    // remains. Rounding up keeps the text from being wider than its rectangle.
    const double dateWidth = std::ceil(QFontMetricsF(dateFont()).horizontalAdvance(date));
    row.date = QRectF(right - dateWidth, top, dateWidth, height);
    QList<double> widths;
    for (const QString& badge : badges) {
        widths.append(metrics.horizontalAdvance(badge));
    }
    const auto count = static_cast<double>(badges.size());
    // What is left for the badge texts alone, after the gap before the date, each capsule's
    // padding and the gaps between capsules. With left 12, the date starting at 208 and three
    // badges: 208 - 6 - 12 - 42 - 12 = 136. It can be negative on a narrow card.
    const double room =
        row.date.left() - kGap - left - count * kCapsulePadding - std::max(0.0, count - 1) * kGap;
    const double widest = badgeTextLimit(widths, room);
    QPointF at(left, top);
    for (qsizetype i = 0; i < badges.size(); ++i) {
        QString shown = badges[i];
        double width = widths[i];
        // Only texts above the limit are shortened; when everything fits the limit is infinite and
        // none are.
        if (width > widest) {
            shown = metrics.elidedText(badges[i], Qt::ElideRight, widest);
            width = widest;
        }
        const QRectF capsule(at, QSizeF(width + kCapsulePadding, height));
        row.badges.append({capsule, shown});
        at.rx() = capsule.right() + kGap;
    }
    return row;
}

// For widths 30, 50 and 90 in a room of 136: 30 fits its share of 45.3 and leaves 106, 50 fits 53
// and leaves 56, and 90 does not fit 56, so 56 is the limit and 30 + 50 + 56 fills the room
// exactly.
double RecordingCard::badgeTextLimit(const QList<double>& widths, double room) {
    // The narrowest texts are taken whole while each fits its even share of what is left; the
    // share that one does not fit in is every wider text's limit.
    QList<double> sorted = widths;
    std::sort(sorted.begin(), sorted.end());
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const double share = room / static_cast<double>(sorted.size() - i);
        if (sorted[i] > share) {
            // A negative room gives a negative share, which becomes a limit of 0.
            return std::max(0.0, share);
        }
        room -= sorted[i];
    }
    // Reached when every text fits, and also when there are no badges.
    return std::numeric_limits<double>::infinity();
}

}  // namespace quillorbit
