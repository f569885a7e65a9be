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
    // A bare swatch, for a row that lays out its own label; it asks the colour dialog.
    InspectorColorWell(std::function<QColor()> read, std::function<void(const QColor&)> write,
                       QWidget* parent = nullptr);

    // The colour dialog with opacity; nothing when cancelled.
    static std::optional<QColor> askDialog(const QColor& initial, QWidget* parent);

    // What a choice does with the user's colour: writes it (an invalid colour writes nothing)
    // and shows it.
    void pick(const QColor& color);
    // Shows the bound colour.
    void refresh();
    QColor shownColor() const { return shown_; }
    QToolButton* swatch() const { return swatch_; }

  private:
    void build(const QString& label);
    void choose();

    std::function<QColor()> read_;
    std::function<void(const QColor&)> write_;
    Chooser choose_;
    QToolButton* swatch_ = nullptr;
    QColor shown_;
};

}  // namespace quillorbit
