/*
 * Opens a file and gathers its durations and the properties of its first video and first audio
 * stream in one pass over the streams.
 */
#include "platform/media/MediaInfo.h"

#include "platform/media/FfmpegHandles.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
}

namespace quillorbit {

MediaInfo MediaInfo::probe(const QString& path) {
    ffmpeg::InputContextPtr input = ffmpeg::openInput(path);
    MediaInfo info;
    // An unknown duration is a negative marker in FFmpeg, so it fails this test and 0 stays.
    if (input->duration > 0) {
        info.duration = static_cast<double>(input->duration) / AV_TIME_BASE;
    }
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* s = input->streams[i];
        if (s->duration > 0) {
            // A stream of 6000 ticks at 1/600 s lasts 10 s and replaces a container duration of
            // 9.5.
            info.duration =
                std::max(info.duration, static_cast<double>(s->duration) * av_q2d(s->time_base));
        }
        const AVCodecParameters* par = s->codecpar;
        // Cover art is stored as a video stream too; skipping it keeps a song with a cover from
        // counting as a movie.
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && !info.hasVideo &&
            (s->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
            info.hasVideo = true;
            if (s->duration > 0) {
                info.videoDuration = static_cast<double>(s->duration) * av_q2d(s->time_base);
            }
            info.videoSize = QSize(par->width, par->height);
            info.rotation = ffmpeg::streamRotation(s);
            // A zero denominator means the rate is unknown, and dividing by it must be avoided.
            if (s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0) {
                info.frameRate = av_q2d(s->avg_frame_rate);
            } else if (s->r_frame_rate.num > 0 && s->r_frame_rate.den > 0) {
                info.frameRate = av_q2d(s->r_frame_rate);
            }
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && !info.hasAudio) {
            info.hasAudio = true;
            info.audioSampleRate = par->sample_rate;
            info.audioChannelCount = par->ch_layout.nb_channels;
        }
    }
    return info;
}

}  // namespace quillorbit
