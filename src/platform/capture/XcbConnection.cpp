/*
 * Connects to an X server and copies the facts about its default screen out of the setup data, so
 * later readers need no further request. The handle is owned as soon as it exists, so a throw in
 * open also disconnects it.
 */
#include "platform/capture/XcbConnection.h"

#include "platform/base/XServerConnectLock.h"
#include "platform/capture/CaptureBackendError.h"

#include <xcb/xcb.h>

#include <mutex>

namespace quillorbit {

void XcbConnection::Deleter::operator()(xcb_connection_t* c) const {
    xcb_disconnect(c);
}

XcbConnection XcbConnection::open(const QByteArray& displayName) {
    XcbConnection result;
    int screen = 0;
    xcb_connection_t* raw = nullptr;
    {
        const std::scoped_lock lock(xServerConnectMutex());
        raw = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screen);
    }
    // Owned before the error check, because a failed xcb_connect still returns an object that must
    // be disconnected.
    result.connection_.reset(raw);
    if (!raw || xcb_connection_has_error(raw)) {
        throw CaptureBackendError(QStringLiteral("displayUnavailable"),
                                  QStringLiteral("Cannot connect to the X display."));
    }
    result.screen_ = screen;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(raw));
    // Screens can only be stepped through in order: screen 1 is reached after one step. rem counts
    // the screens left, so 0 means the number lies past the end.
    for (int i = 0; i < screen && it.rem; ++i) {
        xcb_screen_next(&it);
    }
    if (!it.rem) {
        throw CaptureBackendError(QStringLiteral("displayUnavailable"),
                                  QStringLiteral("The X display has no screen %1.").arg(screen));
    }
    result.root_ = it.data->root;
    result.rootDepth_ = it.data->root_depth;
    result.rootWidth_ = it.data->width_in_pixels;
    result.rootHeight_ = it.data->height_in_pixels;
    return result;
}

}  // namespace quillorbit
