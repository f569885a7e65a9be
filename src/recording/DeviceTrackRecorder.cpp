/*
 * Records one device through a SideTrackRecorder. start() and stop() run as background tasks,
 * while pause() and resume() call the recorder directly on the caller's thread. Each task holds
 * its own reference to the Shared state, so that state outlives this object if a task is still
 * running.
 */
#include "recording/DeviceTrackRecorder.h"

#include "platform/base/FutureSupport.h"

namespace quillorbit {

struct DeviceTrackRecorder::Shared {
    Kind kind;
    CaptureSources sources;
    MediaDeviceCatalog::Discoverer discover;
    SideTrackRecorder recorder;
};

DeviceTrackRecorder::DeviceTrackRecorder(Kind kind, CaptureSources sources,
                                         MediaDeviceCatalog::Discoverer discover)
    : shared_(std::make_shared<Shared>()) {
    shared_->kind = std::move(kind);
    shared_->sources = std::move(sources);
    shared_->discover = std::move(discover);
}

DeviceTrackRecorder::~DeviceTrackRecorder() = default;

QFuture<void> DeviceTrackRecorder::start(const QUrl& outputURL,
                                         const std::optional<CaptureDevice>& device, bool paused) {
    return runInBackground([shared = shared_, outputURL, device, paused] {
        const Kind& kind = shared->kind;
        const std::optional<CaptureDevice> chosen =
            device ? device
                   : MediaDeviceCatalog::device(std::nullopt, kind.mediaType, shared->discover);
        // throwDeviceUnavailable() has to throw: `chosen` is dereferenced below without another
        // check.
        if (!chosen) {
            kind.throwDeviceUnavailable();
        }
        // The callback captures locals by reference, so it may run only while this start() call
        // lasts.
        shared->recorder.start(
            outputURL, kind.writerOptions,
            [&] { return kind.startStream(shared->sources, *chosen, shared->recorder); }, paused);
    });
}

QFuture<RecordedFile> DeviceTrackRecorder::stop(std::optional<qint64> atNs) {
    return runInBackground([shared = shared_, atNs] {
        RecordedFile file = shared->recorder.stop(atNs);
        // A problem "x" of a track named "Microphone" becomes "Microphone: x".
        for (QString& problem : file.problems) {
            problem = shared->kind.trackName + QStringLiteral(": ") + problem;
        }
        return file;
    });
}

void DeviceTrackRecorder::pause(std::optional<qint64> atNs) {
    shared_->recorder.pause(atNs);
}

void DeviceTrackRecorder::resume(std::optional<qint64> atNs) {
    shared_->recorder.resume(atNs);
}

}  // namespace quillorbit
