/*
 * Waits until a set of windows is no longer on screen. The constructor maps each given window to
 * its top-level ancestor, asks the server for events on those, then drops the ones that are not
 * viewable. waitUntilGone() removes windows as their unmap or destroy events arrive, and succeeds
 * once the list is empty. The list survives a timeout, so a further call waits only for the
 * windows that are left.
 */
#include "platform/capture/WindowExitWatch.h"

#include "platform/capture/XcbConnection.h"
#include "platform/capture/XcbReply.h"

#include <xcb/xcb.h>

#include <poll.h>

namespace quillorbit {

namespace {

// The child of the root window among `window` and its ancestors; 0 when the window does not
// exist.
xcb_window_t topLevelOf(xcb_connection_t* c, xcb_window_t root, xcb_window_t window) {
    while (window != XCB_NONE) {
        XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree) {
            return XCB_NONE;
        }
        // A window manager may have put the window inside a frame: for root > frame > window, the
        // first pass moves up to the frame and the second returns it. The root itself has no
        // parent and gives XCB_NONE.
        if (tree->parent == root || tree->parent == XCB_NONE) {
            return tree->parent == root ? window : XCB_NONE;
        }
        window = tree->parent;
    }
    return XCB_NONE;
}

class X11WindowExitWatch final : public WindowExitWatch {
  public:
    X11WindowExitWatch(XcbConnection connection, const QList<quint32>& windows)
        : connection_(std::move(connection)) {
        xcb_connection_t* c = connection_.get();
        for (const quint32 window : windows) {
            const xcb_window_t top = topLevelOf(c, connection_.root(), window);
            // Several windows can share one top-level ancestor, which is then watched once.
            if (top != XCB_NONE && !shown_.contains(top)) {
                shown_.append(top);
            }
        }
        // Their unmapping and destruction are reported from now on; a window found not
        // shown after that has nothing to wait for.
        const uint32_t mask[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        for (const xcb_window_t top : shown_) {
            xcb_change_window_attributes(c, top, XCB_CW_EVENT_MASK, mask);
        }
        // All requests go out before the first reply is awaited, so the waits overlap instead of
        // costing a round trip per window.
        QList<xcb_get_window_attributes_cookie_t> cookies;
        for (const xcb_window_t top : shown_) {
            cookies.append(xcb_get_window_attributes(c, top));
        }
        // Runs backwards so that removing entry i leaves the lower entries of shown_ in step with
        // their cookies.
        for (qsizetype i = cookies.size() - 1; i >= 0; --i) {
            XcbReply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(c, cookies[i], nullptr));
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
                shown_.removeAt(i);
            }
        }
    }

    bool waitUntilGone(std::chrono::milliseconds timeout) override {
        xcb_connection_t* c = connection_.get();
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // Events may already sit in xcb's own queue, read along with earlier replies. poll()
            // sees only the socket, so the queue has to be emptied before sleeping.
            while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
                left(event.get());
            }
            if (shown_.isEmpty()) {
                return true;
            }
            if (xcb_connection_has_error(c)) {
                return false;
            }
            const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // The remainder is cut to whole milliseconds, so less than 1 ms counts as expired. A
            // negative value must not reach poll(), which would take it as no time limit.
            if (remaining.count() <= 0) {
                return false;
            }
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(remaining.count()));
        }
    }

  private:
    // Forgets the window an unmap or destruction event is about.
    void left(const xcb_generic_event_t* event) {
        xcb_window_t window = XCB_NONE;
        // The top bit only marks events sent by another client, so it is masked off before
        // comparing.
        switch (event->response_type & 0x7f) {
            case XCB_UNMAP_NOTIFY:
                window = reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window;
                break;
            case XCB_DESTROY_NOTIFY:
                window = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
                break;
            default:
                return;
        }
        // A window that is unmapped and then destroyed gives two events; the second finds nothing
        // to remove.
        shown_.removeAll(window);
    }

    const XcbConnection connection_;
    QList<xcb_window_t> shown_;  // the caller's thread only
};

}  // namespace

std::unique_ptr<WindowExitWatch> WindowExitWatch::createX11(const QList<quint32>& windows,
                                                            const QByteArray& displayName) {
    return std::make_unique<X11WindowExitWatch>(XcbConnection::open(displayName), windows);
}

}  // namespace quillorbit
