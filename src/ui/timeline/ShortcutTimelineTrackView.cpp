#include "ui/timeline/ShortcutTimelineTrackView.h"

#include "editor/EditorVM.h"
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
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace quillorbit {

namespace {
constexpr double kBadgeHeight = 22;

QString countHelp() {
    return QStringLiteral(
        "Dense key events are sampled in the timeline. Preview and export still use all "
        "recorded keys.");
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

double ShortcutTimelineTrackView::placementDuration() const {
    const double d = editor_ ? editor_->duration() : 0;
    return std::isfinite(d) && d > 0 ? std::max(d, 0.001) : 0.001;
}

QList<ShortcutTimelineTrackView::Badge> ShortcutTimelineTrackView::badges() const {
    if (!editor_) {
        return {};
    }
    const double w = width();
    const double d = placementDuration();
    const QFontMetricsF metrics(Style::font(TextStyle::caption2Semibold));
    const auto selected = editor_->selectedTimelineItem();
    QList<Badge> result;
    for (const KeyPressEvent& event : TimelineEventSampler::sampleKeyEvents(
             editor_->recordedKeyEvents(), editor_->duration(), w, kBadgeSpacing)) {
        const double raw = w * event.timestamp / d;
        const double x =
            std::max(std::min(std::isnan(raw) ? 0.0 : raw, w - kBadgeSpacing), kBadgeSpacing);
        const double bw = metrics.horizontalAdvance(event.displayString) + 16;
        const bool isSelected =
            selected == TimelineSelection{TimelineSelection::Kind::keyEvent, event.id};
        result.append({event, QRectF(x - bw / 2, (height() - kBadgeHeight) / 2, bw, kBadgeHeight),
                       isSelected});
    }
    return result;
}

qsizetype ShortcutTimelineTrackView::hiddenCount() const {
    if (!editor_) {
        return 0;
    }
    return std::max<qsizetype>(0, editor_->recordedKeyEvents().size() - badges().size());
}

QRectF ShortcutTimelineTrackView::deleteButtonRect(const Badge& badge) const {
    if (!showsDeleteControls_) {
        return {};
    }
    const double s = EditableTimelineBlock::kDeleteButtonSize;
    return {badge.rect.right() - s + 7, badge.rect.top() - 7, s, s};
}

QRectF ShortcutTimelineTrackView::countRect() const {
    return {width() / 2.0, 0, width() / 2.0 - 8, static_cast<double>(height())};
}

void ShortcutTimelineTrackView::paintEvent(QPaintEvent*) {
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
    if (!statusText_.isEmpty()) {
        painter.setPen(TimelineColors::color(TimelineColor::red));
        painter.drawText(QRectF(x + metrics.horizontalAdvance(keys) + 8, 0, width(), height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, statusText_);
    }
    const QList<Badge> shown = badges();
    const qsizetype hidden = editor_ ? editor_->recordedKeyEvents().size() - shown.size() : 0;
    if (hidden >= 1) {
        painter.setPen(secondary);
        painter.drawText(countRect(), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("+%1").arg(hidden));
    }
    const QColor accent = TimelineColors::color(TimelineColor::accent);
    for (const Badge& badge : shown) {
        const double r = badge.rect.height() / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(TimelineColors::color(TimelineColor::accent, 0.26));
        painter.drawRoundedRect(badge.rect, r, r);
        if (badge.isSelected) {
            painter.setPen(QPen(accent, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(badge.rect.adjusted(1, 1, -1, -1), r - 1, r - 1);
        }
        painter.setPen(accent);
        painter.drawText(badge.rect.adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextSingleLine,
                         badge.event.displayString);
        if (showsDeleteControls_) {
            paintTimelineDeleteButton(painter, deleteButtonRect(badge));
        }
    }
    if (editor_) {
        const double px = editor_->playheadTime() / placementDuration() * width();
        playhead_.paintedAt(px);
        if (std::isfinite(px)) {
            painter.fillRect(QRectF(px - 1, 0, 2, height()),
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
    pressedBadge_ = badge ? std::optional<QUuid>(badge->event.id) : std::nullopt;
}

void ShortcutTimelineTrackView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressedBadge_) {
        return;
    }
    const QUuid pressed = *pressedBadge_;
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

void ShortcutTimelineTrackView::hide(const std::function<void(EditorVM&)>& removal) {
    if (!editor_) {
        return;
    }
    const qsizetype before = editor_->recordedKeyEvents().size();
    const qint64 revision = editor_->renderRevision();
    removal(*editor_);
    // Storing the shortened list always advances the render revision; a failed write of the
    // key-events file leaves it where it was.
    const bool removed = editor_->recordedKeyEvents().size() < before;
    statusText_ = removed && editor_->renderRevision() == revision
                      ? QStringLiteral("Failed to save key events")
                      : QString();
    update();
}

bool ShortcutTimelineTrackView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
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
