/*
 * Answers each position() call with one query-pointer request and a wait for its reply, over a
 * connection that the locator owns. A broken connection, a missing reply and a pointer on another
 * screen all give an empty result.
 */
#include "platform/capture/PointerLocator.h"

#include "platform/capture/XcbConnection.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace quillorbit {

namespace {

class X11PointerLocator final : public PointerLocator {
  public:
    explicit X11PointerLocator(XcbConnection connection) : connection_(std::move(connection)) {}

    std::optional<QPointF> position() override {
        xcb_connection_t* c = connection_.get();
        if (xcb_connection_has_error(c)) {
            return std::nullopt;
        }
        xcb_query_pointer_reply_t* reply =
            xcb_query_pointer_reply(c, xcb_query_pointer(c, connection_.root()), nullptr);
        if (!reply) {
            return std::nullopt;
        }
        std::optional<QPointF> result;
        // root_x and root_y count from the root of the screen the pointer is on, so for another
        // screen they would not be positions in connection_.root().
        if (reply->same_screen) {
            result = QPointF(reply->root_x, reply->root_y);
        }
        std::free(reply);
        return result;
    }

  private:
    // xcb serialises requests and replies itself: position() needs no lock.
    const XcbConnection connection_;
};

}  // namespace

std::unique_ptr<PointerLocator> PointerLocator::createX11(const QByteArray& displayName) {
    return std::make_unique<X11PointerLocator>(XcbConnection::open(displayName));
}

}  // namespace quillorbit
