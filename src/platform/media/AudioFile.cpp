/*
 * Decodes the audio stream of a media file with FFmpeg into planar float samples at a chosen rate
 * and channel count, and writes PCM buffers out as M4A or WAV. Reading is driven by demand: read()
 * calls decodeMore() until enough converted frames wait in the state's pending buffer, and
 * decodeMore() feeds the decoder and passes its frames through the resampler. The resampler is
 * made from a decoded frame, not when the file is opened, and seek() discards it along with the
 * pending samples. readAll() is an open followed by reads in chunks, while the two writers use
 * none of the decoding state.
 */
#include "platform/media/AudioFile.h"

#include "platform/media/FfmpegHandles.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaLog.h"
#include "platform/media/MovieWriter.h"
#include "platform/media/WavWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace quillorbit {

struct AudioFile::State {
    ffmpeg::InputContextPtr input;
    ffmpeg::CodecContextPtr decoder;
    // Null until a frame has been decoded, and again after a seek.
    ffmpeg::SwrPtr swr;
    ffmpeg::PacketPtr packet;
    ffmpeg::FramePtr frame;
    int streamIndex = -1;
    int outputRate = 0;
    int outputChannels = 0;
    qint64 estimatedFrames = 0;
    PcmBuffer pending;         // decoded, converted, not yet handed out
    size_t pendingOffset = 0;  // frames of `pending` already handed out
    bool inputEnded = false;   // the decoder was sent its end
    bool flushed = false;      // the converter gave out its last samples
    // After a seek: samples before this time (stream time base) are dropped.
    std::optional<int64_t> skipUntil;

    // The first channel stands for the rest, because convertInto() leaves all of them equally
    // long. With 5000 samples held and 2000 handed out, 3000 are available.
    size_t available() const {
        return pending.channels.empty() ? 0 : pending.channels[0].size() - pendingOffset;
    }
};

// A rate or channel count of 0 or less keeps the source's own. Throws when the decoder reports no
// usable rate or channel count.
std::unique_ptr<AudioFile> AudioFile::open(const QString& path, int sampleRate, int channelCount) {
    auto s = std::make_unique<State>();
    s->input = ffmpeg::openInput(path);
    ffmpeg::StreamDecoder opened =
        ffmpeg::openDecoder(s->input.get(), AVMEDIA_TYPE_AUDIO, QStringLiteral("noAudio"),
                            QStringLiteral("The file has no audio."));
    s->streamIndex = opened.streamIndex;
    s->decoder = std::move(opened.decoder);
    AVStream* stream = s->input->streams[s->streamIndex];
    const int sourceRate = s->decoder->sample_rate;
    const int sourceChannels = s->decoder->ch_layout.nb_channels;
    if (sourceRate <= 0 || sourceChannels <= 0) {
        throw ffmpeg::decoderFailed(s->input.get(), AVERROR_INVALIDDATA);
    }
    s->outputRate = sampleRate > 0 ? sampleRate : sourceRate;
    s->outputChannels = channelCount > 0 ? channelCount : sourceChannels;
    // The limit applies to the output count: a 12-channel source is refused when its own count is
    // kept but passes when 2 channels are asked for.
    if (s->outputChannels > 8) {
        throw MediaError(QStringLiteral("invalidFormat"),
                         QStringLiteral("The audio has too many channels."));
    }
    // The stream's own duration is preferred to the container's; with neither, the estimate stays
    // 0. It counts output frames: 441000 ticks of 1/44100 s are 10 s, which is 480000 frames at an
    // output rate of 48000.
    double seconds = 0;
    if (stream->duration > 0) {
        seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    } else if (s->input->duration > 0) {
        seconds = static_cast<double>(s->input->duration) / AV_TIME_BASE;
    }
    s->estimatedFrames = static_cast<qint64>(std::llround(seconds * s->outputRate));
    s->packet = ffmpeg::allocPacket();
    s->frame = ffmpeg::allocFrame();
    s->pending.sampleRate = s->outputRate;
    // Sized before any decoding, since convertInto() reads channels[0] without checking that it
    // exists.
    s->pending.channels.resize(static_cast<size_t>(s->outputChannels));
    return std::unique_ptr<AudioFile>(new AudioFile(std::move(s)));
}

AudioFile::AudioFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
AudioFile::~AudioFile() = default;

int AudioFile::sampleRate() const {
    return state_->outputRate;
}
int AudioFile::channelCount() const {
    return state_->outputChannels;
}
// Comes from the declared duration, so the number of frames read may differ; 0 means the duration
// is unknown.
qint64 AudioFile::estimatedFrameCount() const {
    return state_->estimatedFrames;
}

// Converts the decoded frame from its sample `skip` on (or, with no frame, what the converter
// still holds) into `pending`. `file` is named in errors.
static void convertInto(const AVFormatContext* file, SwrContext* swr, const AVFrame* frame,
                        int skip, PcmBuffer& pending) {
    const int inFrames = frame != nullptr ? frame->nb_samples - skip : 0;
    std::array<const uint8_t*, AV_NUM_DATA_POINTERS> input{};
    if (frame != nullptr) {
        const auto format = static_cast<AVSampleFormat>(frame->format);
        const int planar = av_sample_fmt_is_planar(format);
        const int channels = frame->ch_layout.nb_channels;
        // Bytes between successive samples within one plane: 4 for interleaved 16-bit stereo,
        // which has a single plane, so a skip of 100 moves its pointer by 400 bytes.
        const int step = av_get_bytes_per_sample(format) * (planar ? 1 : channels);
        for (int p = 0; p < (planar ? channels : 1) && p < AV_NUM_DATA_POINTERS; ++p) {
            input[static_cast<size_t>(p)] = frame->extended_data[p] + ptrdiff_t{skip} * step;
        }
    }
    // An upper bound that includes what the converter still holds from earlier input. The channels
    // grow by this much and are cut back to what was really produced.
    const int capacity = swr_get_out_samples(swr, inFrames);
    if (capacity < 0) {
        throw ffmpeg::decoderFailed(file, capacity);
    }
    const size_t start = pending.channels[0].size();
    std::vector<uint8_t*> planes;
    for (auto& ch : pending.channels) {
        ch.resize(start + static_cast<size_t>(capacity));
        planes.push_back(reinterpret_cast<uint8_t*>(ch.data() + start));
    }
    // A null input with a count of 0 makes the converter give out its buffered tail.
    const int produced = swr_convert(swr, planes.data(), capacity,
                                     frame != nullptr ? input.data() : nullptr, inFrames);
    // Trimming comes before the error check, so a failed conversion leaves the pending buffer at
    // its former length.
    for (auto& ch : pending.channels) {
        ch.resize(start + static_cast<size_t>(std::max(produced, 0)));
    }
    if (produced < 0) {
        throw ffmpeg::decoderFailed(file, produced);
    }
}

// Runs until at least one new frame is pending and answers true, or answers false when the stream
// has ended and nothing was added. The decoder is asked for output first and fed only when it has
// none to give.
bool AudioFile::decodeMore() {
    State& s = *state_;
    const size_t before = s.available();
    for (;;) {
        int rc = avcodec_receive_frame(s.decoder.get(), s.frame.get());
        if (rc == 0) {
            if (!s.swr) {
                AVChannelLayout inLayout;
                av_channel_layout_default(&inLayout, s.frame->ch_layout.nb_channels);
                AVChannelLayout outLayout;
                av_channel_layout_default(&outLayout, s.outputChannels);
                SwrContext* raw = nullptr;
                rc = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_FLTP, s.outputRate,
                                         &inLayout, static_cast<AVSampleFormat>(s.frame->format),
                                         s.frame->sample_rate, 0, nullptr);
                // Ownership is taken before the result is checked, and both layouts are released
                // before the throw below, so a failure leaks nothing.
                s.swr.reset(raw);
                if (rc >= 0) {
                    rc = swr_init(s.swr.get());
                }
                av_channel_layout_uninit(&inLayout);
                av_channel_layout_uninit(&outLayout);
                if (rc < 0) {
                    throw ffmpeg::decoderFailed(s.input.get(), rc);
                }
            }
            // Samples before time 0 are the encoder's priming, which a fragmented file's edit
            // list puts there: they are not part of the sound.
            const AVStream* stream = s.input->streams[s.streamIndex];
            // Samples to drop from the front of this frame, counted at the source rate. A pts of
            // -1024 in units of 1/44100 s at 44100 Hz gives 1024, which drops a 1024-sample frame
            // whole.
            qint64 lead = 0;
            if (s.frame->pts != AV_NOPTS_VALUE && s.frame->pts < 0) {
                lead = av_rescale_q(-s.frame->pts, stream->time_base,
                                    AVRational{1, s.frame->sample_rate});
            }
            if (s.skipUntil && s.frame->pts != AV_NOPTS_VALUE) {
                // With a target of 48000 and a frame pts of 47104, both in 1/48000 s at 48000 Hz,
                // 896 samples go and a 1024-sample frame keeps its last 128. A frame that ends
                // before the target is dropped whole and the target stays set for the next one.
                // The value is negative when the frame starts after the target, hence the maximum
                // with the lead so far.
                const int64_t before = av_rescale_q(*s.skipUntil - s.frame->pts, stream->time_base,
                                                    AVRational{1, s.frame->sample_rate});
                lead = std::max<qint64>(lead, before);
                if (lead < s.frame->nb_samples) {
                    s.skipUntil.reset();
                }
            }
            if (lead < s.frame->nb_samples) {
                convertInto(s.input.get(), s.swr.get(), s.frame.get(), static_cast<int>(lead),
                            s.pending);
            }
            av_frame_unref(s.frame.get());
            // The converter may hold back all it was given, so a converted frame does not yet mean
            // progress.
            if (s.available() > before) {
                return true;
            }
            continue;
        }
        if (rc == AVERROR_EOF) {
            // The tail is drained once; later calls at the end find nothing new and answer false.
            // Without a converter there is no tail to drain.
            if (!s.flushed) {
                s.flushed = true;
                if (s.swr) {
                    convertInto(s.input.get(), s.swr.get(), nullptr, 0, s.pending);
                }
            }
            return s.available() > before;
        }
        if (rc == AVERROR_INVALIDDATA) {
            continue;  // a damaged frame is skipped
        }
        if (rc != AVERROR(EAGAIN)) {
            throw ffmpeg::decoderFailed(s.input.get(), rc);
        }
        // Reached only on EAGAIN, when the decoder needs more input before it can give a frame.
        ffmpeg::feedDecoder(s.input.get(), s.decoder.get(), s.packet.get(), s.streamIndex,
                            s.inputEnded);
    }
}

// Lands at or before the target and leaves the exact cut to decodeMore(), which drops samples up
// to skipUntil. Negative, infinite and NaN times mean the start.
void AudioFile::seek(double seconds) {
    State& s = *state_;
    if (!std::isfinite(seconds) || seconds < 0) {
        seconds = 0;
    }
    const AVStream* stream = s.input->streams[s.streamIndex];
    const int64_t target =
        av_rescale_q(std::llround(seconds * AV_TIME_BASE), AV_TIME_BASE_Q, stream->time_base);
    // A failed seek throws here, before the decoder, the converter or the pending samples are
    // touched.
    const int rc = av_seek_frame(s.input.get(), s.streamIndex, target, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) {
        throw ffmpeg::decoderFailed(s.input.get(), rc);
    }
    // Drops the frames buffered from the old position and lets a decoder that was already sent its
    // end take packets again, which matches clearing inputEnded below.
    avcodec_flush_buffers(s.decoder.get());
    // The converter is made again with the next frame, without the old position's tail.
    s.swr.reset();
    for (auto& ch : s.pending.channels) {
        ch.clear();
    }
    s.pendingOffset = 0;
    s.inputEnded = false;
    s.flushed = false;
    s.skipUntil = target;
}

// Replaces the contents of `out` with up to maxFrames frames, treating a maximum below 1 as 1.
// Fewer than wanted come back only at the end of the stream, so 0 means the end.
qint64 AudioFile::read(PcmBuffer& out, qint64 maxFrames) {
    State& s = *state_;
    const auto wanted = static_cast<size_t>(std::max<qint64>(maxFrames, 1));
    while (s.available() < wanted && decodeMore()) {
    }
    const size_t n = std::min(wanted, s.available());
    out.sampleRate = s.outputRate;
    out.channels.resize(static_cast<size_t>(s.outputChannels));
    for (size_t c = 0; c < out.channels.size(); ++c) {
        const std::vector<float>& from = s.pending.channels[c];
        const auto first = from.begin() + static_cast<std::ptrdiff_t>(s.pendingOffset);
        out.channels[c].assign(first, first + static_cast<std::ptrdiff_t>(n));
    }
    s.pendingOffset += n;
    // Erasing only once half the buffer is used up keeps the cost of moving the rest in proportion
    // to what was handed out. With 10000 frames held, an offset of 4096 stays as it is, while 8192
    // is erased and leaves 1808.
    if (s.pendingOffset > 0 && s.pendingOffset >= s.pending.channels[0].size() / 2) {
        for (auto& ch : s.pending.channels) {
            ch.erase(ch.begin(), ch.begin() + static_cast<std::ptrdiff_t>(s.pendingOffset));
        }
        s.pendingOffset = 0;
    }
    return static_cast<qint64>(n);
}

PcmBuffer AudioFile::readAll(const QString& path, int sampleRate, int channelCount,
                             double maxSeconds) {
    auto file = open(path, sampleRate, channelCount);
    // An infinite or NaN maxSeconds leaves this limit in place, so the whole file is read. A
    // negative one becomes 0 and gives an empty buffer that still has its rate and channels set.
    // Part frames round up: 0.5 s at 11025 Hz is 5513 frames.
    qint64 limit = std::numeric_limits<qint64>::max();
    if (std::isfinite(maxSeconds)) {
        limit = static_cast<qint64>(std::ceil(std::max(maxSeconds, 0.0) * file->sampleRate()));
    }
    PcmBuffer all;
    all.sampleRate = file->sampleRate();
    all.channels.resize(static_cast<size_t>(file->channelCount()));
    PcmBuffer chunk;
    while (all.frameCount() < limit) {
        const qint64 n = file->read(chunk, std::min<qint64>(limit - all.frameCount(), 65536));
        if (n == 0) {
            break;
        }
        for (size_t c = 0; c < all.channels.size(); ++c) {
            all.channels[c].insert(all.channels[c].end(), chunk.channels[c].begin(),
                                   chunk.channels[c].end());
        }
    }
    return all;
}

void AudioFile::writeM4a(const QString& path, const PcmBuffer& audio, qint64 bitRate) {
    MovieWriterOptions options;
    options.container = MovieContainer::AppleM4A;
    options.audio = AudioTrackOptions{audio.sampleRate, audio.channelCount(), bitRate};
    auto writer = MovieWriter::create(path, options);
    constexpr qint64 kChunk = 8192;
    PcmBuffer chunk;
    chunk.sampleRate = audio.sampleRate;
    chunk.channels.resize(audio.channels.size());
    for (qint64 start = 0; start < audio.frameCount(); start += kChunk) {
        // The last chunk may be shorter: 20000 frames go out as 8192, 8192 and 3616. Each is
        // stamped with its first frame's index over the sample rate, so the times follow on
        // without rounding.
        const qint64 n = std::min(kChunk, audio.frameCount() - start);
        for (size_t c = 0; c < audio.channels.size(); ++c) {
            const auto first = audio.channels[c].begin() + static_cast<std::ptrdiff_t>(start);
            chunk.channels[c].assign(first, first + static_cast<std::ptrdiff_t>(n));
        }
        const std::vector<float> samples = chunk.interleaved();
        // Any other answer ends the write without a retry. The general error below is thrown only
        // if finish() returns normally.
        if (writer->appendAudioSamples(samples, MediaTime{start, audio.sampleRate}) !=
            MovieWriter::AppendResult::Accepted) {
            writer->finish();  // throws the writer's error when it failed
            throw MediaError(QStringLiteral("writeFailed"),
                             QStringLiteral("The audio could not be written."));
        }
    }
    writer->finish();
}

void AudioFile::writeWav(const QString& path, const PcmBuffer& audio) {
    auto writer = WavWriter::create(path, audio.sampleRate, audio.channelCount());
    // Pointers into the caller's channels, so the samples are not copied here; they stay valid
    // because `audio` is not changed during the call.
    std::vector<const float*> planes;
    for (const auto& ch : audio.channels) {
        planes.push_back(ch.data());
    }
    writer->appendPlanar(planes.data(), audio.frameCount());
    writer->finish();
}

}  // namespace quillorbit
