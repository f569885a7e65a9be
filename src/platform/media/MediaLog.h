#pragma once

namespace quillorbit {

// FFmpeg's own log goes to standard error at every level by default. The media layer reports
// failures through its errors, so only FFmpeg's errors stay in the log. Safe to call often.
void quietFfmpegLog();

}  // namespace quillorbit
