#pragma once

#include "platform/capture/InputEvents.h"

#include <QObject>

#include <functional>
#include <memory>

namespace quillorbit {

// A key press inside this application, as Qt reports it.
struct InAppKeyPress {
    // Qt::Key of the press and its text with only Shift applied (empty for keys without one).
    int qtKey = 0;
    QString text;
    // The native (X) key code, 0 when the platform gives none.
    quint32 nativeKeycode = 0;
    // InputModifier bits.
    quint32 modifiers = 0;
    // The window system's time of the press in milliseconds (X server time on X11).
    quint64 time = 0;
};

// Sees the mouse and key events Qt delivers to this application's windows, before they reach
// them, and passes them on unchanged. Each event is seen once, at its window. Lives on the
// application's main thread; handlers run there.
class InAppInputFilter : public QObject {
  public:
    using PointerHandler = std::function<void(const InputPointerEvent&)>;
    using KeyHandler = std::function<void(const InAppKeyPress&)>;

    // Installs a filter on the application; nothing when there is no application object or
    // the caller is not on its thread. Handlers may be empty.
    [[nodiscard]] static std::unique_ptr<InAppInputFilter> install(PointerHandler onPointer,
                                                                   KeyHandler onKey);
    ~InAppInputFilter() override;

    // Removes `filter` (empty afterwards): at once on the application's thread, otherwise on
    // that thread's next turn, so the application never meets a half-destroyed filter.
    static void dispose(std::unique_ptr<InAppInputFilter>& filter);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    InAppInputFilter(PointerHandler onPointer, KeyHandler onKey);

    const PointerHandler onPointer_;
    const KeyHandler onKey_;
};

}  // namespace quillorbit
