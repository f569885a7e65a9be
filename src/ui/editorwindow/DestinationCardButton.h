#pragma once

#include "ui/editorwindow/ExportDestination.h"

#include <QAbstractButton>

namespace quillorbit {

// One destination card of the export sheet: symbol, title (with "Setup needed" when the
// destination is not available), description and the selection mark.
class DestinationCardButton : public QAbstractButton {
    Q_OBJECT

  public:
    explicit DestinationCardButton(const ExportDestinationCard& card, QWidget* parent = nullptr);

    ExportDestination destination() const { return card_.destination; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setAvailable(bool available);
    bool isAvailable() const { return available_; }

    QSize sizeHint() const override { return {460, 72}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ExportDestinationCard card_;
    bool selected_ = false;
    bool available_ = true;
};

}  // namespace quillorbit
