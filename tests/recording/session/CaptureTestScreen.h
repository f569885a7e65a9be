#pragma once

// Test helper: a full-screen X window whose colour the test sets, drawn on its own
// connection, so the screen under the recorder changes when and how a test wants. While it
// exists it holds an exclusive lock on a file of the test session, so tests of different
// executables that paint the screen never overlap.

#include <xcb/xcb.h>

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quillorbit::testing {

class CaptureTestScreen {
  public:
    CaptureTestScreen() {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const std::string lockPath = std::string(runtime ? runtime : "/tmp") + "/qo-screen.lock";
        lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lockFd_ >= 0) {
            while (::flock(lockFd_, LOCK_EX) != 0) {
            }
        }
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) {
            throw std::runtime_error("no X display");
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        width_ = screen->width_in_pixels;
        height_ = screen->height_in_pixels;
        window_ = xcb_generate_id(connection_);
        const uint32_t values[] = {screen->black_pixel, 1};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, width_,
                          height_, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        gc_ = xcb_generate_id(connection_);
        xcb_create_gc(connection_, gc_, window_, 0, nullptr);
        xcb_map_window(connection_, window_);
        sync();
    }

    ~CaptureTestScreen() {
        stopAnimation();
        xcb_destroy_window(connection_, window_);
        xcb_free_gc(connection_, gc_);
        sync();
        xcb_disconnect(connection_);
        if (lockFd_ >= 0) {
            ::close(lockFd_);
        }
    }

    CaptureTestScreen(const CaptureTestScreen&) = delete;
    CaptureTestScreen& operator=(const CaptureTestScreen&) = delete;

    // Fills the whole screen with 0xRRGGBB and waits until the server has done it.
    void fill(quint32 rgb) {
        const uint32_t values[] = {rgb};
        xcb_change_gc(connection_, gc_, XCB_GC_FOREGROUND, values);
        const xcb_rectangle_t rect{0, 0, static_cast<uint16_t>(width_),
                                   static_cast<uint16_t>(height_)};
        xcb_poly_fill_rectangle(connection_, window_, gc_, 1, &rect);
        sync();
    }

    // Changes the colour every `interval` on a thread of its own until stopAnimation().
    void animate(std::chrono::milliseconds interval) {
        stopAnimation();
        running_ = true;
        animator_ = std::thread([this, interval] {
            quint32 step = 0;
            while (running_) {
                fill(0x101010u + (step * 0x0a0705u & 0x7f7f7fu));
                ++step;
                std::this_thread::sleep_for(interval);
            }
        });
    }

    void stopAnimation() {
        running_ = false;
        if (animator_.joinable()) {
            animator_.join();
        }
    }

    int width() const { return width_; }
    int height() const { return height_; }

  private:
    void sync() {
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    int lockFd_ = -1;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_gcontext_t gc_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::atomic<bool> running_{false};
    std::thread animator_;
};

}  // namespace quillorbit::testing
