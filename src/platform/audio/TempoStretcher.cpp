/*
 * Stretches audio by running it through a libavfilter graph: a buffer source, one or more atempo
 * stages, a format filter and a buffer sink. create builds and configures the graph once; push
 * copies planar samples into a frame and queues it at the source, and drain pulls whatever the
 * sink can give. finish marks the end of input, after which push throws. The graph, the running
 * timestamp and the finished flag live in State and carry over between calls, so the pieces must
 * arrive in order.
 */
#include "platform/audio/TempoStretcher.h"

#include "platform/media/FfmpegHandles.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaLog.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace quillorbit {

namespace {

MediaError filterError(int rc) {
    return MediaError::fromAv(QStringLiteral("filterFailed"), rc);
}

}  // namespace

// Everything that lasts between calls. The two filter pointers are valid just as long as `graph`,
// which frees its filters with itself.
struct TempoStretcher::State {
    ffmpeg::FilterGraphPtr graph;
    AVFilterContext* source = nullptr;  // owned by the graph
    AVFilterContext* sink = nullptr;    // owned by the graph
    ffmpeg::FramePtr frame;
    int sampleRate = 0;
    int channels = 0;
    // Start of the next pushed piece, counted in sample frames.
    std::int64_t nextPts = 0;
    // Set once the end of input has been sent; it never goes back.
    bool finished = false;
};

std::vector<double> TempoStretcher::stageFactors(double factor) {
    std::vector<double> stages;
    // Written as a negated comparison so that NaN is refused too. The empty list keeps infinity
    // out of the loop below, where halving would never end.
    if (!(factor > 0) || !std::isfinite(factor)) {
        return stages;
    }
    // Whole stages of 2 or 0.5 are split off until the rest fits one stage. For 5: 2 leaves 2.5, 2
    // leaves 1.25, giving {2, 2, 1.25}. For 0.2: 0.5 leaves 0.4, 0.5 leaves 0.8, giving {0.5, 0.5,
    // 0.8}.
    double rest = factor;
    while (rest > 2.0) {
        stages.push_back(2.0);
        rest /= 2.0;
    }
    while (rest < 0.5) {
        stages.push_back(0.5);
        rest /= 0.5;
    }
    stages.push_back(rest);
    return stages;
}

std::unique_ptr<TempoStretcher> TempoStretcher::create(int sampleRate, int channelCount,
                                                       double factor) {
    // Refuses the same factors for which stageFactors returns an empty list, so the chain below
    // has at least one stage.
    if (!(factor > 0) || !std::isfinite(factor) || sampleRate < 1 || sampleRate > 768000 ||
        channelCount < 1 || channelCount > 8) {
        throw MediaError(QStringLiteral("invalidFormat"),
                         QStringLiteral("The audio format or tempo factor is invalid."));
    }
    quietFfmpegLog();
    auto s = std::make_unique<State>();
    s->sampleRate = sampleRate;
    s->channels = channelCount;
    s->graph.reset(avfilter_graph_alloc());
    if (!s->graph) {
        throw filterError(AVERROR(ENOMEM));
    }
    // Keeps the filters from starting worker threads of their own.
    s->graph->nb_threads = 1;

    // The filters take the layout as text, so the default layout for the channel count is turned
    // into its name, such as "stereo" for 2.
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channelCount);
    char layoutName[64] = {};
    av_channel_layout_describe(&layout, layoutName, sizeof layoutName);
    av_channel_layout_uninit(&layout);
    // The time base of one tick per sample frame is what lets push use plain frame counts as
    // timestamps. `%1` stands twice, and one arg() fills both.
    const QByteArray sourceArgs = QStringLiteral(
                                      "time_base=1/%1:sample_rate=%1:sample_fmt=fltp:"
                                      "channel_layout=%2")
                                      .arg(sampleRate)
                                      .arg(QString::fromLatin1(layoutName))
                                      .toLatin1();
    int rc = avfilter_graph_create_filter(&s->source, avfilter_get_by_name("abuffer"), "in",
                                          sourceArgs.constData(), nullptr, s->graph.get());
    if (rc < 0) {
        throw filterError(rc);
    }
    // `previous` is the tail of the chain; each stage is linked behind it and becomes the new
    // tail.
    AVFilterContext* previous = s->source;
    int index = 0;
    for (double stage : stageFactors(factor)) {
        AVFilterContext* tempo = nullptr;
        // Numbered to give each stage its own instance name: tempo0, tempo1 and so on.
        const QByteArray name = QByteArray("tempo") + QByteArray::number(index++);
        // 17 significant digits carry the double through text unchanged, so the product of the
        // stages stays the requested factor.
        const QByteArray args = QByteArray("tempo=") + QByteArray::number(stage, 'g', 17);
        rc = avfilter_graph_create_filter(&tempo, avfilter_get_by_name("atempo"), name.constData(),
                                          args.constData(), nullptr, s->graph.get());
        if (rc < 0 || (rc = avfilter_link(previous, 0, tempo, 0)) < 0) {
            throw filterError(rc);
        }
        previous = tempo;
    }
    // The output keeps the input's planar float format, rate and layout.
    AVFilterContext* format = nullptr;
    const QByteArray formatArgs = QStringLiteral(
                                      "sample_fmts=fltp:sample_rates=%1:"
                                      "channel_layouts=%2")
                                      .arg(sampleRate)
                                      .arg(QString::fromLatin1(layoutName))
                                      .toLatin1();
    rc = avfilter_graph_create_filter(&format, avfilter_get_by_name("aformat"), "format",
                                      formatArgs.constData(), nullptr, s->graph.get());
    if (rc < 0 || (rc = avfilter_link(previous, 0, format, 0)) < 0) {
        throw filterError(rc);
    }
    rc = avfilter_graph_create_filter(&s->sink, avfilter_get_by_name("abuffersink"), "out", nullptr,
                                      nullptr, s->graph.get());
    // Configuring comes last, since it checks the links and settles formats across the complete
    // graph. A throw anywhere above frees the filters through `s`.
    if (rc < 0 || (rc = avfilter_link(format, 0, s->sink, 0)) < 0 ||
        (rc = avfilter_graph_config(s->graph.get(), nullptr)) < 0) {
        throw filterError(rc);
    }
    s->frame = ffmpeg::allocFrame();
    return std::unique_ptr<TempoStretcher>(new TempoStretcher(std::move(s)));
}

TempoStretcher::TempoStretcher(std::unique_ptr<State> state) : state_(std::move(state)) {}
TempoStretcher::~TempoStretcher() = default;

// An empty input queues nothing but still drains. The sample rate of `input` is not checked; its
// samples are taken to be at the stretcher's rate.
void TempoStretcher::push(const PcmBuffer& input, PcmBuffer& output) {
    State& s = *state_;
    if (s.finished) {
        throw filterError(AVERROR_EOF);
    }
    if (input.channelCount() != s.channels) {
        throw MediaError(QStringLiteral("invalidFormat"),
                         QStringLiteral("The audio has the wrong number of channels."));
    }
    const std::int64_t frames = input.frameCount();
    if (frames > 0) {
        // A frame counts its samples in an int. The quarter also keeps the bytes of one channel,
        // four per float, within an int.
        if (frames > std::numeric_limits<int>::max() / 4) {
            throw MediaError(QStringLiteral("invalidFormat"),
                             QStringLiteral("The audio buffer is too long."));
        }
        // Format, rate, layout and sample count must be set before av_frame_get_buffer, which
        // sizes the planes from them.
        ffmpeg::FramePtr in = ffmpeg::allocFrame();
        in->format = AV_SAMPLE_FMT_FLTP;
        in->sample_rate = s.sampleRate;
        in->nb_samples = static_cast<int>(frames);
        av_channel_layout_default(&in->ch_layout, s.channels);
        int rc = av_frame_get_buffer(in.get(), 0);
        if (rc < 0) {
            throw filterError(rc);
        }
        // Copies `frames` samples from every channel, so each channel vector must hold at least
        // frameCount() samples.
        for (int c = 0; c < s.channels; ++c) {
            std::memcpy(in->extended_data[c], input.channels[static_cast<size_t>(c)].data(),
                        static_cast<size_t>(frames) * sizeof(float));
        }
        // Pieces follow without gaps: after a first push of 480 frames the next one starts at 480.
        in->pts = s.nextPts;
        s.nextPts += frames;
        // On success the source takes over the frame's buffers and leaves `in` empty to be freed.
        // The filtering itself happens as drain pulls.
        rc = av_buffersrc_add_frame_flags(s.source, in.get(), 0);
        if (rc < 0) {
            throw filterError(rc);
        }
    }
    drain(output);
}

void TempoStretcher::finish(PcmBuffer& output) {
    State& s = *state_;
    if (!s.finished) {
        // Set before the call, so even when that fails, the end is not sent twice and push stays
        // closed.
        s.finished = true;
        // A null frame tells the source that the input has ended, which makes the stages flush the
        // samples they hold back.
        const int rc = av_buffersrc_add_frame_flags(s.source, nullptr, 0);
        if (rc < 0) {
            throw filterError(rc);
        }
    }
    drain(output);
}

void TempoStretcher::drain(PcmBuffer& output) {
    State& s = *state_;
    // Samples already in `output` are kept and new ones go behind them; the rate and channel count
    // are set even when nothing is ready.
    output.sampleRate = s.sampleRate;
    output.channels.resize(static_cast<size_t>(s.channels));
    for (;;) {
        const int rc = av_buffersink_get_frame(s.sink, s.frame.get());
        // EAGAIN means the filters need more input, EOF that they are empty after finish; both end
        // the call normally.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
            return;
        }
        if (rc < 0) {
            throw filterError(rc);
        }
        const int n = s.frame->nb_samples;
        for (int c = 0; c < s.channels; ++c) {
            const auto* data = reinterpret_cast<const float*>(s.frame->extended_data[c]);
            auto& ch = output.channels[static_cast<size_t>(c)];
            ch.insert(ch.end(), data, data + n);
        }
        // The one frame is reused for each pull, so its buffers are released before the next.
        av_frame_unref(s.frame.get());
    }
}

}  // namespace quillorbit
