#pragma once

#include "editor/EditorVM.h"
#include "model/KeyPressEvent.h"
#include "ui/timeline/PlayheadStrip.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace quillorbit {

// The "Keys" row: the recorded key presses as badges at their times, thinned to one per 28
// points (TimelineEventSampler) with the number left out shown as "+N" at the right end.
// Badges stay clear of the "Keys" label and of that count; a badge that would overlap the one
// before it is merged into it, and the merged badge reads "<first press> +<others>". A click on
// a badge hides its (first) press; its context menu hides it or every press with the same
// text. Hiding rewrites the project's key-events file; a failed write is shown in the row.
class ShortcutTimelineTrackView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kHeight = 36;
    static constexpr double kBadgeSpacing = 28;

    explicit ShortcutTimelineTrackView(EditorVM& editor, QWidget* parent = nullptr);

    void setShowsDeleteControls(bool shows);

    struct Badge {
        KeyPressEvent event;  // the first press the badge stands for
        QRectF rect;          // the capsule
        bool isSelected = false;
        qsizetype count = 1;  // the shown presses merged into this badge
        QString text;         // what the badge reads
    };
    // The badges as drawn now, in time order, and how many presses are left out.
    QList<Badge> badges() const;
    qsizetype hiddenCount() const;
    // The "Keys" label with its symbol; no badge covers it.
    QRectF labelRect() const;
    // The delete button of a badge (empty unless delete controls are shown).
    QRectF deleteButtonRect(const Badge& badge) const;
    // The last hide's failure, or empty.
    const QString& statusText() const { return statusText_; }

    // The row's two hide operations, as a click and the context menu call them.
    void hidePress(const QUuid& id);
    void hideAllMatching(const QString& displayString);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

  private:
    // The presses sampled for the row, kept with the list they were taken from. Holding that
    // list keeps the editor from changing it in place (a change leaves the editor a list of its
    // own), so while the editor's list is still this one and the width and duration are the
    // same, a paint or a hit test takes the sample again without looking at each press.
    struct Sample {
        QList<KeyPressEvent> from;
        double duration = 0;
        double width = 0;
        QList<KeyPressEvent> shown;
    };
    const QList<KeyPressEvent>& sampledEvents() const;
    double placementDuration() const;
    QRectF countRect() const;
    qsizetype hiddenCount(const QList<Badge>& shown) const;
    std::optional<Badge> badgeAt(QPointF position) const;
    void hide(const std::function<void(EditorVM&)>& removal);

    QPointer<EditorVM> editor_;
    bool showsDeleteControls_ = false;
    std::optional<QUuid> pressedBadge_;
    QString statusText_;
    PlayheadStrip playhead_{*this, 1};
    mutable Sample sample_;
};

}  // namespace quillorbit
