/*
 * Tests in turn for a reachable display, the XInput extension and a sufficient version, each
 * needed before the next can be asked. The owning pointers disconnect and free the reply on every
 * return.
 */
#include "platform/desktop/EventAccessProbe.h"

#include "platform/base/XServerConnectLock.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace quillorbit {

namespace {
struct ConnectionCloser {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

struct ReplyFree {
    void operator()(void* p) const { std::free(p); }
};
}  // namespace

bool EventAccessProbe::canMonitorInput() {
    // xcb_connect always returns an object that must be disconnected, even on failure.
    Connection connection = [] {
        // Held only while connecting; the queries below run after the lock is released.
        const std::scoped_lock lock(xServerConnectMutex());
        return Connection(xcb_connect(nullptr, nullptr));
    }();
    if (xcb_connection_has_error(connection.get())) {
        return false;
    }
    // This data belongs to the connection's cache and must not be freed, unlike the version reply
    // below.
    const xcb_query_extension_reply_t* ext =
        xcb_get_extension_data(connection.get(), &xcb_input_id);
    if (!ext || !ext->present) {
        return false;
    }
    const auto cookie = xcb_input_xi_query_version(connection.get(), 2, 2);
    std::unique_ptr<xcb_input_xi_query_version_reply_t, ReplyFree> reply(
        xcb_input_xi_query_version_reply(connection.get(), cookie, nullptr));
    if (!reply) {
        return false;
    }
    // Compares major before minor: 2.1 fails, while 2.2 and 3.0 pass.
    return reply->major_version > 2 || (reply->major_version == 2 && reply->minor_version >= 2);
}

}  // namespace quillorbit
