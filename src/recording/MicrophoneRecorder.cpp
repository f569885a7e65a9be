#include "recording/MicrophoneRecorder.h"

#include "model/JsonReader.h"
#include "recording/RecordingQueueBounds.h"

namespace quillorbit {

namespace {

using MicCase = MicrophoneRecorderError::Case;

constexpr EnumName<MicCase> kMicrophoneCases[] = {
    {MicCase::deviceUnavailable, "deviceUnavailable"},
    {MicCase::configurationFailed, "configurationFailed"},
    {MicCase::writerFailedToStart, "writerFailedToStart"},
};

constexpr EnumName<MicCase> kMicrophoneMessages[] = {
    {MicCase::deviceUnavailable, "No microphone device is available."},
    {MicCase::configurationFailed, "The selected microphone could not be configured."},
    {MicCase::writerFailedToStart, "The microphone audio writer could not start."},
};

DeviceTrackRecorder::Kind microphoneTrack() {
    DeviceTrackRecorder::Kind kind;
    kind.mediaType = CaptureMediaType::Audio;
    kind.trackName = QStringLiteral("Microphone");
    kind.writerOptions = MicrophoneRecorder::audioFileSettings();
    kind.throwDeviceUnavailable = [] { throw MicrophoneRecorderError(MicCase::deviceUnavailable); };
    kind.startStream = [](const CaptureSources& sources, const CaptureDevice& device,
                          SideTrackRecorder& recorder) {
        AudioCaptureConfig config;
        config.sourceName = device.uniqueID;
        config.sampleRate = 48000;
        config.channelCount = 1;
        config.streamName = QStringLiteral("QuillOrbit microphone");
        return sources.startAudio(config, [&recorder](const AudioChunk& chunk) {
            recorder.appendAudio(chunk.interleaved, chunk.frameCount, chunk.sampleRate,
                                 chunk.timeNs);
        });
    };
    return kind;
}

}  // namespace

MicrophoneRecorderError::MicrophoneRecorderError(Case c)
    : Error(enumName<Case>(kMicrophoneCases, c), enumName<Case>(kMicrophoneMessages, c)),
      case_(c) {}

MicrophoneRecorder::MicrophoneRecorder(CaptureSources sources,
                                       MediaDeviceCatalog::Discoverer discover)
    : DeviceTrackRecorder(microphoneTrack(), std::move(sources), std::move(discover)) {}

MovieWriterOptions MicrophoneRecorder::audioFileSettings() {
    MovieWriterOptions options;
    options.container = MovieContainer::AppleM4A;
    options.audio = AudioTrackOptions{48000, 1, 192000};
    options.realTime = true;
    // Nothing waits ahead of the sound in this file: its queue holds two seconds of it, however
    // finely the sound server cuts it.
    RecordingQueueBounds::apply(options);
    return options;
}

}  // namespace quillorbit
