/*
 * Lays the recorded key presses out as badges along the row, paints them and lets the user hide
 * them. The editor's key events are sampled for the current width and duration, and badges() turns
 * that sample into placed, merged rectangles. Painting, hit testing and tooltips all rebuild their
 * geometry through badges(), so what is clicked matches what is drawn. Hiding goes through hide(),
 * which runs a removal on the editor and keeps its error message for the next paint.
 */
#include "ui/timeline/ShortcutTimelineTrackView.h"

#include "editor/EditorVM.h"
#include "ui/common/BandedPaint.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/timeline/EditableTimelineBlock.h"
#include "ui/timeline/TimelineBlockLabels.h"
#include "ui/timeline/TimelineColors.h"
#include "ui/timeline/TimelineEventSampler.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace quillorbit {

namespace {
constexpr double kBadgeHeight = 22;
// The least room between two badges, and between a badge and the row's texts.
constexpr double kBadgeGap = 4;

QString countHelp() {
    return QStringLiteral(
        "Dense key events are sampled in the timeline. Preview and export still use all "
        "recorded keys.");
}

// The number of presses the sampling left out, as the row's right end shows it.
QString countText(qsizetype hidden) {
    return QStringLiteral("+%1").arg(hidden);
}

QString badgeHelp() {
    return QStringLiteral(
        "Click to hide this shortcut badge. Right-click to hide all matching badges.");
}
}  // namespace

ShortcutTimelineTrackView::ShortcutTimelineTrackView(EditorVM& editor, QWidget* parent)
    : QWidget(parent), editor_(&editor) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (auto changed : {&EditorVM::projectChanged, &EditorVM::renderRevisionChanged,
                         &EditorVM::selectedTimelineItemChanged}) {
        connect(&editor, changed, this, qOverload<>(&QWidget::update));
    }
    // A playhead step dirties narrow strips instead of the whole row, unlike the signals above.
    // The x must be computed by the same formula as in paintEvent(), or the wrong columns would be
    // repainted.
    connect(&editor, &EditorVM::playheadTimeChanged, this, [this] {
        if (editor_) {
            playhead_.moveTo(editor_->playheadTime() / placementDuration() * width());
        }
    });
}

void ShortcutTimelineTrackView::setShowsDeleteControls(bool shows) {
    if (showsDeleteControls_ != shows) {
        showsDeleteControls_ = shows;
        update();
    }
}

// A positive divisor for turning times into x positions: a missing editor or a zero, negative or
// non-finite duration gives 0.001.
double ShortcutTimelineTrackView::placementDuration() const {
    const double d = editor_ ? editor_->duration() : 0;
    return std::isfinite(d) && d > 0 ? std::max(d, 0.001) : 0.001;
}

// Needs a live editor_, which callers check first. The reference points into sample_, so it shows
// other presses once a later call takes a new sample.
const QList<KeyPressEvent>& ShortcutTimelineTrackView::sampledEvents() const {
    const QList<KeyPressEvent>& events = editor_->recordedKeyEvents();
    const double duration = editor_->duration();
    const double w = width();
    if (!sample_.from.isSharedWith(events) || sample_.duration != duration || sample_.width != w) {
        sample_ = {events, duration, w,
                   TimelineEventSampler::sampleKeyEvents(events, duration, w, kBadgeSpacing)};
    }
    return sample_.shown;
}

// Walks the sampled presses in order, giving each a capsule centred on its time, and merges a
// press into the last badge when the two would come too close. The counts of the result add up to
// the number of sampled presses, which hiddenCount() relies on.
QList<ShortcutTimelineTrackView::Badge> ShortcutTimelineTrackView::badges() const {
    if (!editor_) {
        return {};
    }
    const double w = width();
    const double d = placementDuration();
    const QFontMetricsF metrics(Style::font(TextStyle::caption2Semibold));
    const auto selected = editor_->selectedTimelineItem();
    const QList<KeyPressEvent>& shown = sampledEvents();
    const qsizetype hidden = editor_->recordedKeyEvents().size() - shown.size();
    // Badges keep clear of the label on the left and of the count on the right; in a row too
    // narrow for both the label wins.
    const double lowest = labelRect().right() + kBadgeGap;
    // In a row 400 wide with a "+12" text 20 wide, badges end at 400 - 8 - 20 - 4 = 368; with
    // nothing left out they may reach 392.
    const double highest =
        hidden >= 1 ? w - 8 - metrics.horizontalAdvance(countText(hidden)) - kBadgeGap : w - 8;
    const double top = (height() - kBadgeHeight) / 2;
    const auto widthOf = [&](const QString& text) { return metrics.horizontalAdvance(text) + 16; };
    // A badge centred at `centre` or, when it would reach past the right end, ending there.
    const auto placed = [&](double centre, const QString& text) {
        const double bw = widthOf(text);
        // Near the right end the badge slides left: centre 390, width 40 and a limit of 392 put
        // its left edge at min(370, 352) = 352. The outer max comes last, so the label's side has
        // the final say.
        return QRectF(std::max(std::min(centre - bw / 2, highest - bw), lowest), top, bw,
                      kBadgeHeight);
    };
    // `badge` stands for `more` presses besides its own: it reads "<first> +<others>" and grows
    // to the right (to the left only at the right end).
    const auto absorb = [&](Badge& badge, qsizetype more) {
        // The count includes the badge's own press, hence the - 1 in the text: a badge standing
        // for three presses reads "+2".
        badge.count += more;
        badge.text =
            badge.event.displayString + QStringLiteral(" +") + QString::number(badge.count - 1);
        const double bw = widthOf(badge.text);
        badge.rect = QRectF(std::max(std::min(badge.rect.left(), highest - bw), lowest), top, bw,
                            kBadgeHeight);
    };
    const auto overlaps = [](const QRectF& earlier, const QRectF& later) {
        // Compares one pair of edges, so it holds just for badges taken in left-to-right order.
        return later.left() < earlier.right() + kBadgeGap;
    };
    QList<Badge> result;
    for (const KeyPressEvent& event : shown) {
        const double raw = w * event.timestamp / d;
        // Centres stay 28 from either end: with width 400 and duration 10, times 0, 5 and 10 land
        // at 28, 200 and 372. In a row narrower than 56 the outer max wins and the centre is 28.
        const double x =
            std::max(std::min(std::isnan(raw) ? 0.0 : raw, w - kBadgeSpacing), kBadgeSpacing);
        const QRectF rect = placed(x, event.displayString);
        if (result.isEmpty() || !overlaps(result.last().rect, rect)) {
            const bool isSelected =
                selected == TimelineSelection{TimelineSelection::Kind::keyEvent, event.id};
            result.append({event, rect, isSelected, 1, event.displayString});
            continue;
        }
        absorb(result.last(), 1);
        // Pushed back from the right end, a grown badge may reach the one before it.
        while (result.size() >= 2 && overlaps(result[result.size() - 2].rect, result.last().rect)) {
            // The removed badge hands over its whole count, its own first press included: merging
            // a badge of 3 into one of 2 gives 5, reading "+4". The loop repeats because the grown
            // badge may be pushed left again.
            const qsizetype count = result.takeLast().count;
            absorb(result.last(), count);
        }
    }
    return result;
}

// Follows the layout paintEvent() uses for the icon and "Keys": start at 8, then 16 for the icon
// when there is one. Change both together, or badges will cover the label or leave a gap.
QRectF ShortcutTimelineTrackView::labelRect() const {
    const QFontMetricsF metrics(Style::font(TextStyle::caption2Semibold));
    const double symbol =
        Symbols::pixmap(QStringLiteral("keyboard"), 12, Style::color(NamedColor::secondary))
                .isNull()
            ? 0
            : 16;
    return {8, 0, symbol + metrics.horizontalAdvance(QStringLiteral("Keys")) + 1,
            static_cast<double>(height())};
}

qsizetype ShortcutTimelineTrackView::hiddenCount() const {
    return hiddenCount(badges());
}

// Merged presses count as shown. With 100 recorded presses, 30 of them sampled into 25 badges, the
// result is 70, not 75.
qsizetype ShortcutTimelineTrackView::hiddenCount(const QList<Badge>& shown) const {
    if (!editor_) {
        return 0;
    }
    qsizetype counted = 0;
    for (const Badge& badge : shown) {
        counted += badge.count;
    }
    return std::max<qsizetype>(0, editor_->recordedKeyEvents().size() - counted);
}

// The button juts 7 past the badge's right and top edges; with a 22 high badge in a 36 high row
// its top lies at exactly 0. The empty rectangle contains no point and adds nothing to a union, so
// callers need no check of their own.
QRectF ShortcutTimelineTrackView::deleteButtonRect(const Badge& badge) const {
    if (!showsDeleteControls_) {
        return {};
    }
    const double s = EditableTimelineBlock::kDeleteButtonSize;
    return {badge.rect.right() - s + 7, badge.rect.top() - 7, s, s};
}

// The right half of the row rather than the text's own box: the count is right-aligned in it, and
// its tooltip answers anywhere in that half where no badge is hit.
QRectF ShortcutTimelineTrackView::countRect() const {
    return {width() / 2.0, 0, width() / 2.0 - 8, static_cast<double>(height())};
}

void ShortcutTimelineTrackView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Style::color(NamedColor::underPageBackground));
    const QColor secondary = Style::color(NamedColor::secondary);
    const QFont font = Style::font(TextStyle::caption2Semibold);
    painter.setFont(font);
    double x = 8;
    const QPixmap icon = Symbols::pixmap(QStringLiteral("keyboard"), 12, secondary);
    if (!icon.isNull()) {
        painter.drawPixmap(QPointF(x, (height() - 12) / 2.0), icon);
        x += 16;
    }
    painter.setPen(secondary);
    const QFontMetricsF metrics(font);
    const QString keys = QStringLiteral("Keys");
    painter.drawText(QRectF(x, 0, metrics.horizontalAdvance(keys) + 1, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, keys);
    // Drawn before the badges, so they cover the message where the two meet.
    if (!statusText_.isEmpty()) {
        painter.setPen(TimelineColors::color(TimelineColor::red));
        painter.drawText(QRectF(x + metrics.horizontalAdvance(keys) + 8, 0, width(), height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, statusText_);
    }
    const QList<Badge> shown = badges();
    const qsizetype hidden = hiddenCount(shown);
    if (hidden >= 1) {
        painter.setPen(secondary);
        painter.drawText(countRect(), Qt::AlignRight | Qt::AlignVCenter, countText(hidden));
    }
    const QColor accent = TimelineColors::color(TimelineColor::accent);
    // Zoomed in, most badges lie outside the part being painted (the visible columns, the strip
    // a playhead step dirties): they are left out rather than clipped away.
    const QRectF exposed = QRectF(event->rect()).adjusted(-kBadgeGap, 0, kBadgeGap, 0);
    for (const Badge& badge : shown) {
        // The delete button is part of the test because it reaches outside the capsule; otherwise
        // a repaint of just that corner would lose it.
        if (!exposed.intersects(badge.rect.united(deleteButtonRect(badge)))) {
            continue;
        }
        const double r = badge.rect.height() / 2;
        // In bands: whole, a badge is a fill the raster engine would wait on.
        BandedPaint::paint(painter, badge.rect.toAlignedRect(), [&] {
            painter.setPen(Qt::NoPen);
            painter.setBrush(TimelineColors::color(TimelineColor::accent, 0.26));
            painter.drawRoundedRect(badge.rect, r, r);
            if (badge.isSelected) {
                painter.setPen(QPen(accent, 2));
                painter.setBrush(Qt::NoBrush);
                // Inset by 1 so that the outline, 2 wide, stays within the capsule.
                painter.drawRoundedRect(badge.rect.adjusted(1, 1, -1, -1), r - 1, r - 1);
            }
        });
        painter.setPen(accent);
        painter.drawText(badge.rect.adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextSingleLine,
                         badge.text);
        if (showsDeleteControls_) {
            paintTimelineDeleteButton(painter, deleteButtonRect(badge));
        }
    }
    if (editor_) {
        const double px = editor_->playheadTime() / placementDuration() * width();
        // Recorded before the finite check, so that a playhead that was not drawn is remembered as
        // such and the next step does not dirty an old strip.
        playhead_.paintedAt(px);
        if (std::isfinite(px)) {
            // One column on each side of px, matching the reach of 1 given to playhead_.
            BandedPaint::fillRect(painter, QRectF(px - 1, 0, 2, height()),
                                  TimelineColors::color(TimelineColor::accent, 0.8));
        }
    }
}

std::optional<ShortcutTimelineTrackView::Badge> ShortcutTimelineTrackView::badgeAt(
    QPointF position) const {
    const QList<Badge> shown = badges();
    // The later badge is drawn on top.
    for (auto it = shown.crbegin(); it != shown.crend(); ++it) {
        if (it->rect.contains(position) || deleteButtonRect(*it).contains(position)) {
            return *it;
        }
    }
    return std::nullopt;
}

void ShortcutTimelineTrackView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const auto badge = badgeAt(event->position());
    // Keeps the press's id rather than a badge, since the badges are rebuilt by the time the
    // button is released.
    pressedBadge_ = badge ? std::optional<QUuid>(badge->event.id) : std::nullopt;
}

void ShortcutTimelineTrackView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressedBadge_) {
        return;
    }
    const QUuid pressed = *pressedBadge_;
    // Cleared whatever the outcome, so letting go away from the badge cancels the click.
    pressedBadge_.reset();
    const auto badge = badgeAt(event->position());
    if (badge && badge->event.id == pressed) {
        hidePress(pressed);
    }
}

void ShortcutTimelineTrackView::contextMenuEvent(QContextMenuEvent* event) {
    const auto badge = badgeAt(event->pos());
    if (!badge) {
        return;
    }
    QMenu menu(this);
    const QUuid id = badge->event.id;
    const QString text = badge->event.displayString;
    menu.addAction(QStringLiteral("Hide this key"), this, [this, id] { hidePress(id); });
    // The label has its ampersands doubled for the menu, while the action receives the plain text,
    // which is what the removal has to match.
    menu.addAction(TimelineBlockLabels::menuText(QStringLiteral("Hide all ") + text), this,
                   [this, text] { hideAllMatching(text); });
    menu.exec(event->globalPos());
}

void ShortcutTimelineTrackView::hidePress(const QUuid& id) {
    hide([id](EditorVM& e) { e.removeKeyEvent(id); });
}

void ShortcutTimelineTrackView::hideAllMatching(const QString& displayString) {
    hide([displayString](EditorVM& e) { e.removeKeyEvents(displayString); });
}

// Listens for the editor's problem signal just while the removal runs, then shows what was heard.
// No message leaves the text empty, so a successful hide also clears an earlier failure.
void ShortcutTimelineTrackView::hide(const std::function<void(EditorVM&)>& removal) {
    if (!editor_) {
        return;
    }
    // A removal that could not be kept changes nothing, and the row says why in the editor's
    // words (a file that could not be written, a document that would grow past its limit).
    QString problem;
    const QMetaObject::Connection reported =
        connect(editor_.data(), &EditorVM::problemReported, this,
                [&problem](const QString& message) { problem = message; });
    removal(*editor_);
    // The slot writes to a local by reference, so the connection must be gone before this function
    // returns.
    disconnect(reported);
    statusText_ = problem;
    update();
}

bool ShortcutTimelineTrackView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Badges are tested before the count, because a badge can lie within the count's half of
        // the row.
        if (badgeAt(help->pos())) {
            QToolTip::showText(help->globalPos(), badgeHelp(), this);
        } else if (hiddenCount() > 0 && countRect().contains(help->pos())) {
            QToolTip::showText(help->globalPos(), countHelp(), this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace quillorbit
