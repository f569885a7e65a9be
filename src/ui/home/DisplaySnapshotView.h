#pragma once

#include "platform/capture/DisplayCatalog.h"

#include <QImage>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

namespace quillorbit {

// A still of a display, fitted whole into the view on the under-page colour, or "Preview
// unavailable" when none could be taken. A new display or refresh identifier takes a new still
// off the main thread; the old one stays on screen meanwhile.
class DisplaySnapshotView : public QWidget {
    Q_OBJECT

  public:
    using Grabber = std::function<QImage(const DisplayInfo&)>;
    explicit DisplaySnapshotView(Grabber grab, QWidget* parent = nullptr);

    void showDisplay(const DisplayInfo& display, const QUuid& refreshID);
    const QImage& image() const { return image_; }

  signals:
    // A still arrived (or none could be taken) for the current display and refresh identifier.
    void snapshotLoaded(bool hasImage);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Grabber grab_;
    QString key_;
    int generation_ = 0;
    QImage image_;
};

}  // namespace quillorbit
