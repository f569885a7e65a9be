#pragma once

#include <QByteArray>

#include <memory>

struct xcb_connection_t;

namespace quillorbit {

// Owns one connection to the X server. Move-only; internal to the capture backend (its .cpp
// files are the only users of the raw handle).
class XcbConnection {
  public:
    // Connects to `displayName` (empty: $DISPLAY). Throws CaptureBackendError when the server
    // cannot be reached. Blocks for the connection handshake.
    [[nodiscard]] static XcbConnection open(const QByteArray& displayName = {});

    xcb_connection_t* get() const { return connection_.get(); }
    int screenNumber() const { return screen_; }
    // The root window of the default screen.
    quint32 root() const { return root_; }
    int rootDepth() const { return rootDepth_; }
    int rootWidth() const { return rootWidth_; }
    int rootHeight() const { return rootHeight_; }

  private:
    struct Deleter {
        void operator()(xcb_connection_t* c) const;
    };
    XcbConnection() = default;

    std::unique_ptr<xcb_connection_t, Deleter> connection_;
    int screen_ = 0;
    quint32 root_ = 0;
    int rootDepth_ = 0;
    int rootWidth_ = 0;
    int rootHeight_ = 0;
};

}  // namespace quillorbit
