/*
 * Lowers FFmpeg's process-wide log level to errors, once, whichever thread calls first.
 */
#include "platform/media/MediaLog.h"

#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace quillorbit {

void quietFfmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

}  // namespace quillorbit
