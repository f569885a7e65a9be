#pragma once

#include <QColor>
#include <QToolButton>

#include <functional>

namespace quillorbit {

// A colour well with opacity: a swatch of the bound colour that opens the colour choice
// (alpha channel shown) when pressed. A picked colour goes to `write` as the choice reports
// it; a cancelled choice changes nothing.
class InspectorColorWell : public QToolButton {
  public:
    InspectorColorWell(std::function<QColor()> read, std::function<void(const QColor&)> write,
                       QWidget* parent = nullptr);

    // What the colour choice calls with the user's colour.
    void pick(const QColor& color);
    // Shows the bound colour again.
    void refresh();
    QColor shownColor() const { return shown_; }

  private:
    void choose();
    void show(const QColor& color);

    std::function<QColor()> read_;
    std::function<void(const QColor&)> write_;
    QColor shown_;
};

}  // namespace quillorbit
