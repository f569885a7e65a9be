#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace quillorbit {

// A labelled colour well: the label in the value rows' 76-point column, then a swatch of the
// colour (a checkerboard shows through its transparency). Pressing the swatch asks `choose`
// for a colour, opacity included; a chosen colour is written once, a cancelled choice writes
// nothing.
class InspectorColorWell : public QWidget {
  public:
    using Chooser = std::function<std::optional<QColor>(const QColor&, QWidget*)>;

    InspectorColorWell(const QString& label, std::function<QColor()> read,
                       std::function<void(const QColor&)> write, Chooser choose,
                       QWidget* parent = nullptr);

    // Shows the bound colour.
    void refresh();
    QColor shownColor() const { return shown_; }
    QToolButton* swatch() const { return swatch_; }

  private:
    void pick();

    std::function<QColor()> read_;
    std::function<void(const QColor&)> write_;
    Chooser choose_;
    QToolButton* swatch_ = nullptr;
    QColor shown_;
};

}  // namespace quillorbit
