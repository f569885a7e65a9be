#include "recording/MicrophoneRecorder.h"

#include "recording/BackgroundTask.h"

namespace quillorbit {

namespace {

QString micCaseName(MicrophoneRecorderError::Case c) {
    switch (c) {
        case MicrophoneRecorderError::Case::deviceUnavailable:
            return QStringLiteral("deviceUnavailable");
        case MicrophoneRecorderError::Case::configurationFailed:
            return QStringLiteral("configurationFailed");
        case MicrophoneRecorderError::Case::writerFailedToStart:
            return QStringLiteral("writerFailedToStart");
    }
    return {};
}

QString message(MicrophoneRecorderError::Case c) {
    switch (c) {
        case MicrophoneRecorderError::Case::deviceUnavailable:
            return QStringLiteral("No microphone device is available.");
        case MicrophoneRecorderError::Case::configurationFailed:
            return QStringLiteral("The selected microphone could not be configured.");
        case MicrophoneRecorderError::Case::writerFailedToStart:
            return QStringLiteral("The microphone audio writer could not start.");
    }
    return {};
}

}  // namespace

MicrophoneRecorderError::MicrophoneRecorderError(Case c)
    : Error(micCaseName(c), message(c)), case_(c) {}

struct MicrophoneRecorder::Shared {
    CaptureSources sources;
    MediaDeviceCatalog::Discoverer discover;
    SideTrackRecorder recorder;
};

MicrophoneRecorder::MicrophoneRecorder(CaptureSources sources,
                                       MediaDeviceCatalog::Discoverer discover)
    : shared_(std::make_shared<Shared>()) {
    shared_->sources = std::move(sources);
    shared_->discover = std::move(discover);
}

MicrophoneRecorder::~MicrophoneRecorder() = default;

QFuture<void> MicrophoneRecorder::start(const QUrl& outputURL,
                                        const std::optional<CaptureDevice>& device) {
    return runInBackground([shared = shared_, outputURL, device] {
        const std::optional<CaptureDevice> chosen =
            device ? device
                   : MediaDeviceCatalog::device(std::nullopt, CaptureMediaType::Audio,
                                                shared->discover);
        if (!chosen) {
            throw MicrophoneRecorderError(MicrophoneRecorderError::Case::deviceUnavailable);
        }
        MovieWriterOptions options;
        options.container = MovieContainer::AppleM4A;
        options.audio = AudioTrackOptions{48000, 1, 192000};
        options.realTime = true;
        SideTrackRecorder* recorder = &shared->recorder;
        shared->recorder.start(outputURL, options, [&] {
            AudioCaptureConfig config;
            config.sourceName = chosen->uniqueID;
            config.sampleRate = 48000;
            config.channelCount = 1;
            config.streamName = QStringLiteral("QuillOrbit microphone");
            return shared->sources.startAudio(config, [recorder](const AudioChunk& chunk) {
                if (chunk.sampleRate > 0) {
                    recorder->appendAudio(chunk.interleaved, chunk.timeNs,
                                          chunk.frameCount * 1'000'000'000 / chunk.sampleRate);
                }
            });
        });
    });
}

QFuture<std::optional<QUrl>> MicrophoneRecorder::stop() {
    return runInBackground([shared = shared_] { return shared->recorder.stop(); });
}

void MicrophoneRecorder::pause() {
    shared_->recorder.pause();
}

void MicrophoneRecorder::resume() {
    shared_->recorder.resume();
}

}  // namespace quillorbit
