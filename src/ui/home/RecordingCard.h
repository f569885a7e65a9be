#pragma once

#include "model/ProjectLibrary.h"
#include "model/RecordingProject.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QPair>
#include <QRectF>
#include <QSize>
#include <QWidget>

class QMenu;

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace quillorbit {

// One recording of the library: its first picture (or a grey placeholder with a camera
// symbol) with the duration in the corner, the title, the feature badges and the creation
// date, on a rounded card outlined in the accent colour while the pointer is over it. A click
// opens the recording; the context menu offers Open, Reveal Files and Delete. The picture is
// made off the main thread each time the card comes on screen, and the work is abandoned when
// the card leaves the screen or goes.
//
// A document that cannot be read gets a card of the same shape that says so and why, in place
// of the picture, dated by the document's last change. It opens nothing; its context menu
// offers Reveal Files (the document) and Delete.
class RecordingCard : public QWidget {
    Q_OBJECT

  public:
    using ThumbnailMaker = std::function<QImage(const QString& moviePath, const QSize& maxSize)>;
    static constexpr int kThumbnailHeight = 132;
    static QSize thumbnailMaxSize() { return {520, 300}; }

    // The bottom row of a card: every feature badge, from the left, and the creation date at
    // the right, 6 apart. The date is always shown whole. When the badges do not all fit beside
    // it they are shortened alike: each text wider than a common limit is elided to it, the
    // limit as wide as the room allows, so the shorter texts stay whole.
    struct BottomRow {
        QList<QPair<QRectF, QString>> badges;  // each capsule with the text it shows
        QRectF date;
    };
    static BottomRow bottomRow(const QStringList& badges, const QString& date, double left,
                               double right, double top);
    // The widest a badge's text may be when texts of `widths` share `room`: infinite when they
    // all fit, else the most that keeps their sum within it.
    static double badgeTextLimit(const QList<double>& widths, double room);
    // The bottom row as this card draws it at its present width.
    BottomRow bottomRow() const;
    // The fonts of the badges and of the date.
    static QFont badgeFont();
    static QFont dateFont();

    RecordingCard(const RecordingProject& project, ThumbnailMaker thumbnails,
                  QWidget* parent = nullptr);
    explicit RecordingCard(const ProjectLibrary::UnreadableDocument& document,
                           QWidget* parent = nullptr);
    ~RecordingCard() override;

    // For a document that cannot be read, what is known of it: its identifier, its file name
    // as the title, the document itself as the file to reveal and its last change as the date.
    const RecordingProject& project() const { return project_; }
    // Why the card's document cannot be read; nothing for a readable project.
    const std::optional<QString>& unreadableReason() const { return unreadableReason_; }
    const QImage& thumbnail() const { return thumbnail_; }
    bool isHovering() const { return hovering_; }
    bool isLoadingThumbnail() const { return loading_ != nullptr; }
    QStringList featureBadges() const;
    QString durationText() const;
    // The creation date in the locale's short format.
    QString dateText() const;

    // Whether the card is in the part of the library the user sees; the picture is made only
    // while it is, and made again each time it comes back into view.
    void setOnScreen(bool onScreen);
    bool isOnScreen() const { return onScreen_; }

    // The context menu's entries: Open (for a readable project), Reveal Files, Delete.
    void buildContextMenu(QMenu& menu);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    void openRequested(const RecordingProject& project);
    void revealRequested(const RecordingProject& project);
    void deleteRequested(const RecordingProject& project);
    // A thumbnail arrived (or none could be made) and was put on the card.
    void thumbnailSettled();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void loadThumbnail();
    void cancelThumbnail();
    void paintThumbnailArea(QPainter& painter, const QRectF& area);
    void paintUnreadableArea(QPainter& painter, const QRectF& area);

    RecordingProject project_;
    std::optional<QString> unreadableReason_;
    ThumbnailMaker thumbnails_;
    QImage thumbnail_;
    bool hovering_ = false;
    bool onScreen_ = true;
    // The running thumbnail work's cancellation flag; none while nothing runs.
    std::shared_ptr<std::atomic<bool>> loading_;
};

}  // namespace quillorbit
