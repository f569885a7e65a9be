#pragma once

#include <mutex>

namespace quillorbit {

// Held around every connection to the X server. Connecting reads the authority file through
// libXau, which keeps the file's name in one static buffer that it frees and reallocates on every
// call: two threads connecting at once write into freed memory.
inline std::mutex& xServerConnectMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace quillorbit
