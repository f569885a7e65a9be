#include "platform/capture/InputEventSource.h"

#include "platform/base/ExceptionBoundary.h"
#include "platform/capture/CaptureBackendError.h"
#include "platform/capture/KeyboardLayout.h"
#include "platform/capture/PointerLocator.h"
#include "platform/capture/XcbConnection.h"
#include "platform/capture/XcbReply.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

namespace quillorbit {

namespace {

// Owns one eventfd used to wake the event thread.
class WakeFd {
  public:
    WakeFd() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        if (fd_ < 0) {
            throw CaptureBackendError(QStringLiteral("inputMonitoringUnavailable"),
                                      QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    WakeFd(const WakeFd&) = delete;
    WakeFd& operator=(const WakeFd&) = delete;
    ~WakeFd() { ::close(fd_); }

    int get() const { return fd_; }
    void signal() const {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
    }

  private:
    int fd_;
};

[[noreturn]] void unavailable(const QString& message) {
    throw CaptureBackendError(QStringLiteral("inputMonitoringUnavailable"), message);
}

class X11InputEventSource final : public InputEventSource {
  public:
    X11InputEventSource(XcbConnection connection, quint8 xinputOpcode, QByteArray displayName)
        : connection_(std::move(connection)),
          xinputOpcode_(xinputOpcode),
          displayName_(std::move(displayName)) {}

    ~X11InputEventSource() override { stop(); }

    void start(PointerHandler onPointer, KeyHandler onKey) override {
        if (thread_.joinable()) {
            return;
        }
        try {
            // Keys need the keymap and pointer events the pointer's position; each costs a few
            // round trips, so only what is asked for is set up.
            if (onKey) {
                layout_.emplace(KeyboardLayout::fromX11(connection_));
            }
            if (onPointer) {
                locator_ = PointerLocator::createX11(displayName_);
            }
        } catch (const Error& e) {
            unavailable(e.userMessage());
        }
        onPointer_ = std::move(onPointer);
        onKey_ = std::move(onKey);
        quint32 mask = 0;
        if (onPointer_) {
            mask |= XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                    XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE | XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
        }
        if (onKey_) {
            mask |= XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE;
        }
        struct {
            xcb_input_event_mask_t head;
            quint32 mask;
        } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask};
        xcb_connection_t* c = connection_.get();
        xcb_input_xi_select_events(c, connection_.root(), 1, &selection.head);
        // One round trip: the selection is in force once start() returns.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        thread_ = std::thread([this] {
            catchAtBoundary([this] { run(); }, [this](const QString& m) { setFailure(m); });
        });
    }

    void stop() override {
        if (thread_.joinable()) {
            wake_.signal();
            thread_.join();
        }
    }

    quint16 virtualKeyCode(quint32 nativeKeycode) const override {
        if (!layout_) {
            return static_cast<quint16>(KeyboardLayout::kUnmappedKeyCodeBase +
                                        (nativeKeycode & 0xFF));
        }
        return layout_->virtualKeyCode(nativeKeycode);
    }

    std::optional<QString> failure() const override {
        std::lock_guard lock(failureMutex_);
        return failure_;
    }

  private:
    void setFailure(const QString& message) {
        std::lock_guard lock(failureMutex_);
        failure_ = message;
    }

    // Event thread: drains the connection, then sleeps until the server or stop() writes.
    // Only this thread reads events from the connection, so nothing can sit unseen in its queue
    // while the thread sleeps.
    void run() {
        xcb_connection_t* c = connection_.get();
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
        for (;;) {
            bool moved = false;
            while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
                const XcbReply<xcb_generic_event_t> event(raw);
                handle(event.get(), moved);
            }
            if (moved) {
                deliverPointer(InputPointerEvent::Kind::moved);
            }
            if (xcb_connection_has_error(c)) {
                setFailure(
                    QStringLiteral("Input events stopped: the connection to the X server "
                                   "was lost."));
                return;
            }
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
                setFailure(QStringLiteral("Input events stopped: %1")
                               .arg(QString::fromLocal8Bit(std::strerror(errno))));
                return;
            }
            if (fds[1].revents != 0) {
                return;
            }
        }
    }

    // `moved` collects raw motion until the queue is drained: one position query serves every
    // motion event of a burst.
    void handle(const xcb_generic_event_t* event, bool& moved) {
        if ((event->response_type & 0x7F) != XCB_GE_GENERIC) {
            return;
        }
        const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (ge->extension != xinputOpcode_) {
            return;
        }
        switch (ge->event_type) {
            case XCB_INPUT_RAW_MOTION:
                moved = true;
                break;
            case XCB_INPUT_RAW_BUTTON_PRESS:
            case XCB_INPUT_RAW_BUTTON_RELEASE: {
                const auto* e = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
                moved = false;  // the button event carries the current position
                handleButton(e->detail, ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS);
                break;
            }
            case XCB_INPUT_RAW_KEY_PRESS:
            case XCB_INPUT_RAW_KEY_RELEASE: {
                const auto* e = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event);
                if (!layout_) {
                    break;
                }
                if (ge->event_type == XCB_INPUT_RAW_KEY_RELEASE) {
                    layout_->release(e->detail);
                } else if (auto key = layout_->press(e->detail); key && onKey_) {
                    key->nativeKeycode = e->detail;
                    key->time = e->time;
                    onKey_(*key);
                }
                break;
            }
            default:
                break;
        }
    }

    void handleButton(quint32 button, bool down) {
        using Kind = InputPointerEvent::Kind;
        using Button = InputPointerEvent::Button;
        if (button >= 4 && button <= 7) {
            // Wheel steps are button presses: 4 up, 5 down, 6 and 7 sideways.
            if (down) {
                deliverPointer(Kind::scroll, Button::other,
                               button == 4 ? 1.0 : (button == 5 ? -1.0 : 0.0));
            }
            return;
        }
        const Button which =
            button == 1 ? Button::left : (button == 3 ? Button::right : Button::other);
        deliverPointer(down ? Kind::buttonDown : Kind::buttonUp, which);
    }

    void deliverPointer(InputPointerEvent::Kind kind,
                        InputPointerEvent::Button button = InputPointerEvent::Button::left,
                        double scrollDelta = 0) {
        if (!onPointer_ || !locator_) {
            return;
        }
        const std::optional<QPointF> position = locator_->position();
        if (!position) {
            return;
        }
        onPointer_(InputPointerEvent{kind, button, *position, scrollDelta});
    }

    const XcbConnection connection_;
    const quint8 xinputOpcode_;
    const QByteArray displayName_;
    const WakeFd wake_;
    // Set by start() before the thread begins, not replaced afterwards. The layout's state is
    // then changed by the event thread only; virtualKeyCode reads its fixed table.
    std::optional<KeyboardLayout> layout_;
    std::unique_ptr<PointerLocator> locator_;
    PointerHandler onPointer_;
    KeyHandler onKey_;
    std::thread thread_;  // owning thread only
    mutable std::mutex failureMutex_;
    std::optional<QString> failure_;  // guarded by failureMutex_
};

}  // namespace

std::unique_ptr<InputEventSource> InputEventSource::createX11(const QByteArray& displayName) {
    try {
        XcbConnection connection = XcbConnection::open(displayName);
        xcb_connection_t* c = connection.get();
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_input_id);
        if (!ext || !ext->present) {
            unavailable(QStringLiteral("The X server offers no XInput extension."));
        }
        const XcbReply<xcb_input_xi_query_version_reply_t> version(
            xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
        if (!version || version->major_version < 2 ||
            (version->major_version == 2 && version->minor_version < 2)) {
            unavailable(QStringLiteral("The X server does not offer XInput 2.2."));
        }
        return std::make_unique<X11InputEventSource>(std::move(connection), ext->major_opcode,
                                                     displayName);
    } catch (const CaptureBackendError& e) {
        if (e.caseName() == QLatin1String("inputMonitoringUnavailable")) {
            throw;
        }
        unavailable(e.userMessage());
    }
}

}  // namespace quillorbit
