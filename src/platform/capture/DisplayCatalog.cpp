/*
 * Lists the screens of an X server by asking RandR for its monitors over a connection opened for
 * the call. displays() puts a primary monitor ahead of those already listed and, when RandR yields
 * nothing usable, describes the whole root window as one screen, so the list it returns is never
 * empty. display() searches a fresh list each time.
 */
#include "platform/capture/DisplayCatalog.h"

#include "platform/capture/XcbConnection.h"
#include "platform/capture/XcbReply.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <memory>

namespace quillorbit {

namespace {

// Waits for the server's answer; a failed request gives an empty name.
QString atomName(xcb_connection_t* c, xcb_atom_t atom) {
    XcbReply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    if (!reply) {
        return {};
    }
    // The name in the reply has no terminating zero, so its length must be passed along.
    return QString::fromUtf8(xcb_get_atom_name_name(reply.get()),
                             xcb_get_atom_name_name_length(reply.get()));
}

QString outputName(xcb_connection_t* c, xcb_randr_output_t output) {
    XcbReply<xcb_randr_get_output_info_reply_t> reply(xcb_randr_get_output_info_reply(
        c, xcb_randr_get_output_info(c, output, XCB_CURRENT_TIME), nullptr));
    if (!reply) {
        return {};
    }
    return QString::fromUtf8(
        reinterpret_cast<const char*>(xcb_randr_get_output_info_name(reply.get())),
        xcb_randr_get_output_info_name_length(reply.get()));
}

// Monitor requests came with RandR 1.5: a server answering 1.4 gives false, 1.5 or 2.0 gives true,
// and no answer gives false.
bool hasMonitors(xcb_connection_t* c) {
    XcbReply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    return version && (version->major_version > 1 ||
                       (version->major_version == 1 && version->minor_version >= 5));
}

}  // namespace

QList<DisplayInfo> DisplayCatalog::displays(const QByteArray& displayName) {
    const XcbConnection connection = XcbConnection::open(displayName);
    xcb_connection_t* c = connection.get();
    QList<DisplayInfo> result;

    // This reply belongs to the connection's cache and must not be freed, hence a plain pointer
    // where the other replies use XcbReply.
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr && randr->present && hasMonitors(c)) {
        XcbReply<xcb_randr_get_monitors_reply_t> reply(xcb_randr_get_monitors_reply(
            c, xcb_randr_get_monitors(c, connection.root(), 1), nullptr));
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t* monitor = it.data;
                DisplayInfo info;
                info.frame = QRect(monitor->x, monitor->y, monitor->width, monitor->height);
                info.isPrimary = monitor->primary != 0;
                if (xcb_randr_monitor_info_outputs_length(monitor) > 0) {
                    const xcb_randr_output_t first = xcb_randr_monitor_info_outputs(monitor)[0];
                    // The id and the name both come from the monitor's first output, even if it
                    // spans several.
                    info.displayID = first;
                    info.name = outputName(c, first);
                } else {
                    // Without an output, the atom of the monitor's name serves as its number.
                    info.displayID = monitor->name;
                }
                // Reached when there is no output or its name could not be read.
                if (info.name.isEmpty()) {
                    info.name = atomName(c, monitor->name);
                }
                if (info.frame.isEmpty()) {
                    continue;
                }
                if (info.isPrimary) {
                    result.prepend(info);
                } else {
                    result.append(info);
                }
            }
        }
    }
    // Covers a missing or older RandR, a failed reply and a list in which each monitor had an
    // empty frame. The root window's id becomes the displayID, so display() can find this entry by
    // number as well.
    if (result.isEmpty()) {
        DisplayInfo whole;
        whole.displayID = connection.root();
        whole.name = QStringLiteral("screen");
        whole.frame = QRect(0, 0, connection.rootWidth(), connection.rootHeight());
        whole.isPrimary = true;
        result.append(whole);
    }
    return result;
}

std::optional<DisplayInfo> DisplayCatalog::display(quint32 displayID,
                                                   const QByteArray& displayName) {
    for (const DisplayInfo& info : displays(displayName)) {
        if (info.displayID == displayID) {
            return info;
        }
    }
    return std::nullopt;
}

}  // namespace quillorbit
