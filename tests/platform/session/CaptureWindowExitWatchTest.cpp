#include "platform/capture/CaptureBackendError.h"
#include "platform/capture/WindowExitWatch.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>

namespace quillorbit {
namespace {

using std::chrono::milliseconds;

// Windows of the test's own on the session's X server, out of any window manager's hands.
class TestWindows {
  public:
    TestWindows() : connection_(xcb_connect(nullptr, nullptr)) {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    }
    ~TestWindows() { xcb_disconnect(connection_); }
    TestWindows(const TestWindows&) = delete;
    TestWindows& operator=(const TestWindows&) = delete;

    bool connected() const { return xcb_connection_has_error(connection_) == 0; }

    // A window of `parent` (the root when none), mapped when `mapped`.
    xcb_window_t make(xcb_window_t parent = XCB_NONE, bool mapped = true) {
        const xcb_window_t window = xcb_generate_id(connection_);
        const uint32_t values[] = {screen_->black_pixel, 1};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window,
                          parent == XCB_NONE ? screen_->root : parent, 20, 20, 200, 120, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        if (mapped) {
            xcb_map_window(connection_, window);
        }
        sync();
        return window;
    }
    void unmap(xcb_window_t window) {
        xcb_unmap_window(connection_, window);
        sync();
    }
    void destroy(xcb_window_t window) {
        xcb_destroy_window(connection_, window);
        sync();
    }

  private:
    // Waits until the server has done what was asked.
    void sync() {
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    xcb_connection_t* connection_;
    const xcb_screen_t* screen_ = nullptr;
};

TEST(CaptureWindowExitWatchTest, WaitsUntilTheTopLevelWindowsThatShowThemHaveLeft) {
    TestWindows x;
    ASSERT_TRUE(x.connected());
    // A window inside a frame, as a window manager shows it, and one shown by itself; one
    // never shown and one that does not exist have nothing to wait for.
    const xcb_window_t frame = x.make();
    const xcb_window_t framed = x.make(frame);
    const xcb_window_t lone = x.make();
    const xcb_window_t neverShown = x.make(XCB_NONE, false);
    const auto watch = WindowExitWatch::createX11({framed, lone, neverShown, lone + 4000});

    EXPECT_FALSE(watch->waitUntilGone(milliseconds(100))) << "both are shown";
    x.unmap(framed);
    EXPECT_FALSE(watch->waitUntilGone(milliseconds(100))) << "its frame is still shown";
    x.unmap(frame);
    EXPECT_FALSE(watch->waitUntilGone(milliseconds(100))) << "the lone window is still shown";
    x.destroy(lone);
    EXPECT_TRUE(watch->waitUntilGone(milliseconds(5000)));

    EXPECT_TRUE(WindowExitWatch::createX11({neverShown, framed})->waitUntilGone(milliseconds(0)));
    x.destroy(frame);
    x.destroy(neverShown);
}

TEST(CaptureWindowExitWatchTest, UnreachableServerThrows) {
    EXPECT_THROW((void)WindowExitWatch::createX11({1}, ":4242"), CaptureBackendError);
}

}  // namespace
}  // namespace quillorbit
