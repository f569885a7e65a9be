#pragma once

#include <QLabel>

namespace quillorbit {

// A one-line text that takes the width its layout gives it: shortened in the middle ("…") when
// the whole text does not fit, so its start and end stay readable. text() is the whole text.
// Its least width is 0, so a long text never widens the row it sits in.
class ElidedLabel : public QLabel {
    Q_OBJECT

  public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // The text as drawn at the current width.
    QString shownText() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quillorbit
