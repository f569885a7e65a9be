#pragma once

#include <QAbstractButton>

namespace quillorbit {

// One row of the command palette: symbol, title and an optional one-line subtitle on a rounded
// panel; pressing it runs the command. The highlighted row (the one Return runs) is drawn
// darker with an accent outline.
class CommandRowButton : public QAbstractButton {
    Q_OBJECT

  public:
    CommandRowButton(const QString& symbol, const QString& title, const QString& subtitle,
                     QWidget* parent = nullptr);

    QString title() const { return text(); }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString symbol_;
    QString subtitle_;
    bool highlighted_ = false;
};

}  // namespace quillorbit
