#pragma once

#include <cstdlib>
#include <memory>

namespace quillorbit {

// Owns a reply or an event the xcb library allocated, which is freed with free(). Internal to
// the capture backend.
struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, XcbFree>;

}  // namespace quillorbit
