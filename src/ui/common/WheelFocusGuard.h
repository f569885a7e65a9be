#pragma once

#include <QObject>

class QWidget;

namespace quillorbit {

// Keeps the mouse wheel from editing controls that the pointer merely passes over while a panel
// scrolls: inside a scroll area a drop-down, a spin box or a slider takes the wheel only while it
// has the keyboard focus; otherwise the wheel scrolls the area. Such controls no longer take the
// focus from the wheel either (only from a click or Tab). One filter on the application serves
// every window. Main thread only.
class WheelFocusGuard : public QObject {
    Q_OBJECT

  public:
    // Installs the application's guard; later calls do nothing. Controls made before keep their
    // wheel focus until they are polished again, so views that hold such controls call it
    // before making them.
    static void install();
    static bool isInstalled();

    // The scroll area whose page the wheel over `widget` turns instead of the widget, or null
    // when the widget takes the wheel itself.
    static QWidget* wheelPage(const QWidget* widget);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using QObject::QObject;
};

}  // namespace quillorbit
