#pragma once

#include <QSize>
#include <QString>

namespace quillorbit {

// What a media file holds, read from its container without decoding.
struct MediaInfo {
    double duration = 0;  // seconds, the longest of the container and its streams; 0 if unknown
    // Seconds the first video stream lasts by itself (a sound track or the container may run
    // longer); 0 if unknown.
    double videoDuration = 0;
    bool hasVideo = false;
    QSize videoSize;       // coded picture size of the first video stream
    int rotation = 0;      // clockwise degrees (0, 90, 180, 270) to show the picture upright
    double frameRate = 0;  // average frames per second; 0 if unknown
    bool hasAudio = false;
    int audioSampleRate = 0;
    int audioChannelCount = 0;

    // The picture's size as shown, after the rotation.
    QSize displaySize() const { return rotation % 180 == 0 ? videoSize : videoSize.transposed(); }

    // Reads the file. Throws MediaError "openFailed" with FFmpeg's message. Blocks.
    static MediaInfo probe(const QString& path);
};

}  // namespace quillorbit
