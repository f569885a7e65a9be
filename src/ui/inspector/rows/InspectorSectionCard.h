#pragma once

#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace quillorbit {

// One titled card of the inspector: a title row of the card's symbol (18 points wide) and its
// semibold title, over a box tinted by the title (fill at 9 %, 1-point outline at 20 %, radius
// 8) holding the controls 10 points apart, inset 10. The title identifies the card for
// scrolling. A card whose controls are not made yet shows only its title row.
class InspectorSectionCard : public QWidget {
  public:
    explicit InspectorSectionCard(const QString& title, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    // The box's column; adding the first control shows the box.
    QVBoxLayout* content();

  private:
    class Box;
    QString title_;
    Box* box_ = nullptr;
    QVBoxLayout* content_ = nullptr;
};

}  // namespace quillorbit
