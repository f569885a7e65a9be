#pragma once

// Shared pieces of the benchmark programs.
#include <QString>
#include <QStringList>

namespace quillorbit::bench {

// The ffmpeg tool's output options for the H.264 settings an export uses: libx264 preset
// "fast", profile High, no B-frames, a key frame every `fps` frames without scene-cut key
// frames, an average bit rate, 4:2:0 and BT.709 tags.
inline QStringList x264ExportOptions(int fps, qint64 bitRate) {
    return {"-pix_fmt",
            "yuv420p",
            "-c:v",
            "libx264",
            "-preset",
            "fast",
            "-profile:v",
            "high",
            "-bf",
            "0",
            "-g",
            QString::number(fps),
            "-keyint_min",
            QString::number(fps),
            "-x264-params",
            "scenecut=0",
            "-b:v",
            QString::number(bitRate),
            "-colorspace",
            "bt709",
            "-color_primaries",
            "bt709",
            "-color_trc",
            "bt709"};
}

}  // namespace quillorbit::bench
