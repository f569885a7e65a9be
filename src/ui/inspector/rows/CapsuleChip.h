#pragma once

#include <QColor>
#include <QWidget>

namespace quillorbit {

// A small capsule of text in the semibold caption2 style on a fill, painted. It may lead with a
// check mark in a filled circle or an empty circle (the readiness chips), and may stretch to
// share a row with its neighbours.
class CapsuleChip : public QWidget {
  public:
    enum class Mark { none, checked, open };

    CapsuleChip(const QString& text, QWidget* parent = nullptr);

    void set(const QString& text, Mark mark, const QColor& foreground, const QColor& fill);
    const QString& text() const { return text_; }
    Mark mark() const { return mark_; }
    const QColor& foreground() const { return foreground_; }
    const QColor& fill() const { return fill_; }
    // Stretched chips share their row (each at least as wide as its content) and centre their
    // content; others hug it.
    void setStretched(bool stretched);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int contentWidth() const;

    QString text_;
    Mark mark_ = Mark::none;
    QColor foreground_;
    QColor fill_;
    int horizontalPadding_ = 6;
    int verticalPadding_ = 3;
    bool stretched_ = false;
};

}  // namespace quillorbit
