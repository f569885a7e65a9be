#pragma once

namespace quillorbit {

// The video codec of a movie: chosen in an export profile (stored there by name) and written by
// the movie writer.
enum class VideoCodec {
    h264,  // libx264, profile High
    hevc,  // libx265, tagged "hvc1" in QuickTime files
};

}  // namespace quillorbit
