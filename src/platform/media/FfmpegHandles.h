#pragma once

// Owners of FFmpeg's C handles, for the .cpp files of the media layer. Each handle has exactly
// one owner: a std::unique_ptr with the deleter below, which calls the matching FFmpeg free
// function. Only the structs are named here; FFmpeg's headers stay in the .cpp files.

#include "platform/media/MediaError.h"

#include <QString>

#include <functional>
#include <memory>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;
struct AVDictionary;
struct AVAudioFifo;
struct AVStream;
struct AVFilterGraph;

namespace quillorbit::ffmpeg {

struct InputContextDeleter {
    void operator()(AVFormatContext* c) const;  // avformat_close_input
};
struct OutputContextDeleter {
    void operator()(AVFormatContext* c) const;  // closes the file, avformat_free_context
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* c) const;
};
struct FrameDeleter {
    void operator()(AVFrame* f) const;
};
struct PacketDeleter {
    void operator()(AVPacket* p) const;
};
struct SwsDeleter {
    void operator()(SwsContext* c) const;
};
struct SwrDeleter {
    void operator()(SwrContext* c) const;
};
struct AudioFifoDeleter {
    void operator()(AVAudioFifo* f) const;
};
struct FilterGraphDeleter {
    void operator()(AVFilterGraph* g) const;  // avfilter_graph_free (frees its filters too)
};

using InputContextPtr = std::unique_ptr<AVFormatContext, InputContextDeleter>;
using OutputContextPtr = std::unique_ptr<AVFormatContext, OutputContextDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoDeleter>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphDeleter>;

// An AVDictionary of options, freed on destruction (the option functions take its address).
class Dictionary {
  public:
    Dictionary() = default;
    ~Dictionary();
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    void set(const char* key, const char* value);
    AVDictionary** address() { return &dict_; }

  private:
    AVDictionary* dict_ = nullptr;
};

// Opens a local media file for reading with the "file" protocol alone and only the container
// formats a recording, an import or a sound can use, so a crafted file cannot make FFmpeg
// read playlists, other files or the network. Only a regular file (or a link to one) is
// opened: a FIFO or a device would block or never end. Reads the stream information, decoding
// no picture larger than kMaxFramePixels. Throws MediaError "openFailed": with a sentence of
// ours for anything but a regular file, MediaError::damaged for what FFmpeg cannot read.
InputContextPtr openInput(const QString& path);

// The largest video frames decoded: 16384 pixels on a side and 8192 × 8192 pixels in all. A
// bigger frame needs gigabytes (a 16000 × 16000 picture is 1 GB as BGRA) for no picture that
// can be shown.
inline constexpr int kMaxFrameSide = 16384;
inline constexpr long long kMaxFramePixels = 8192LL * 8192;
// Whether frames of `width` × `height` stay within the limits above.
bool isDecodableFrameSize(long long width, long long height);

// The clockwise rotation (0, 90, 180 or 270 degrees) that shows a stream's picture upright.
int streamRotation(const AVStream* stream);

// Opens a decoder for the best stream of a media type (AVMEDIA_TYPE_AUDIO or _VIDEO, passed as
// int). Throws MediaError `missingCase` with `missingMessage` when the file has no such stream,
// "frameTooLarge" for a video whose frames are not isDecodableFrameSize (a decoder never
// allocates a larger frame either), "decoderFailed" (see decoderFailed) when the decoder
// cannot be opened. `threadType` (FF_THREAD_FRAME and/or FF_THREAD_SLICE) limits the decoder's
// kinds of threads; 0 lets FFmpeg choose. Threads are `threadCount`, or with 0 one per core.
struct StreamDecoder {
    int streamIndex = -1;
    CodecContextPtr decoder;
};
StreamDecoder openDecoder(AVFormatContext* input, int mediaType, const QString& missingCase,
                          const QString& missingMessage, int threadType = 0, int threadCount = 0);

// Reads the next packet and sends it to the decoder when it belongs to `streamIndex`; at the end
// of the input sends the decoder its end once (`inputEnded` records that). Damaged packets are
// skipped. Returns false when the input had already ended. Throws MediaError "decoderFailed"
// (see decoderFailed).
bool feedDecoder(AVFormatContext* input, AVCodecContext* decoder, AVPacket* packet, int streamIndex,
                 bool& inputEnded);

// "decoderFailed" for an FFmpeg return code met while opening or running the decoder of a file
// opened by openInput, or while reading or seeking in it: MediaError::damaged, naming the file.
MediaError decoderFailed(const AVFormatContext* input, int averror);
// The same for a failure FFmpeg does not report, `reason` saying what failed.
MediaError decoderFailed(const AVFormatContext* input, const QString& reason);

// Sends `frame` (null to drain) to an opened encoder and hands each packet it gives back to
// `onPacket`, which takes its content (the packet is reused). Throws MediaError "encodeFailed".
void encodeFrame(AVCodecContext* encoder, const AVFrame* frame, AVPacket* packet,
                 const std::function<void(AVPacket*)>& onPacket);

// Throwing allocators: MediaError "outOfMemory" when FFmpeg cannot allocate.
FramePtr allocFrame();
PacketPtr allocPacket();

}  // namespace quillorbit::ffmpeg
