#pragma once

#include "ui/common/Style.h"

#include <QWidget>

#include <optional>

namespace quillorbit {

// A plain container painted as a rounded rectangle, with an optional outline.
class RoundedPanel : public QWidget {
  public:
    explicit RoundedPanel(std::optional<NamedColor> fill, std::optional<NamedColor> outline = {},
                          double radius = 8, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<NamedColor> fill_;
    std::optional<NamedColor> outline_;
    double radius_;
};

}  // namespace quillorbit
