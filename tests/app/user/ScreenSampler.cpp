/*
 * Polls one screen pixel on a background thread that starts with the object, appending each
 * converted colour to a list shared under a mutex. Callers may copy the list while reading goes
 * on, or end the thread first and get the final one.
 */
#include "ScreenSampler.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace quillorbit::testing {

// The thread starts here and uses the other members at once, so it has to be initialised after
// them.
ScreenSampler::ScreenSampler(QPoint global, std::function<int(QColor)> read)
    : global_(global),
      read_(std::move(read)),
      thread_([this](const std::stop_token& stop) { run(stop); }) {}

ScreenSampler::~ScreenSampler() = default;

std::vector<int> ScreenSampler::stop() {
    thread_.request_stop();
    // A second call finds the thread already joined and returns the same values.
    if (thread_.joinable()) {
        thread_.join();
    }
    return values();
}

std::vector<int> ScreenSampler::values() const {
    const std::scoped_lock lock(mutex_);
    return values_;
}

void ScreenSampler::run(const std::stop_token& stop) {
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get())) {
        return;  // nothing read: the caller sees no values
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;
    while (!stop.stop_requested()) {
        const xcb_get_image_cookie_t cookie = xcb_get_image(
            connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(global_.x()),
            static_cast<int16_t>(global_.y()), 1, 1, ~0U);
        // The reply is malloc'd by xcb; a failed request gives null, and that round adds no value.
        const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(connection.get(), cookie, nullptr), &std::free);
        if (reply && xcb_get_image_data_length(reply.get()) >= 3) {
            // A 24-bit screen sends each pixel as blue, green, red and a pad byte.
            const uint8_t* bgr = xcb_get_image_data(reply.get());
            // Runs on the sampling thread, before the lock, so a slow conversion doesn't hold up
            // values().
            const int value = read_(QColor(bgr[2], bgr[1], bgr[0]));
            const std::scoped_lock lock(mutex_);
            values_.push_back(value);
        }
        // The server gets a breath between two reads.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace quillorbit::testing
