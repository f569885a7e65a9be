#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QToolButton;

namespace quillorbit {

// A labelled colour well with opacity: a swatch button that opens the colour chooser (alpha
// shown) and writes the picked colour as the chooser reports it; refresh() shows the stored
// colour.
class OverlayColorWell : public QWidget {
  public:
    OverlayColorWell(const QString& label, std::function<QColor()> read,
                     std::function<void(const QColor&)> write, QWidget* parent = nullptr);

    void refresh();
    // What a confirmed choice does: writes `color`.
    void choose(const QColor& color);
    QToolButton* swatch() const { return swatch_; }
    const QColor& shown() const { return shown_; }

  private:
    void openChooser();

    QString label_;
    std::function<QColor()> read_;
    std::function<void(const QColor&)> write_;
    QToolButton* swatch_ = nullptr;
    QColor shown_;
};

}  // namespace quillorbit
