/*
 * Builds the table of real services for the recording setup sheet: the access probe and the info
 * dictionary are created at once, while the other entries are callables that do their work only
 * when called.
 */
#include "ui/home/SourcePickerServices.h"

#include "platform/capture/DisplayStill.h"
#include "platform/capture/V4l2CameraPreviewBackend.h"
#include "platform/desktop/SettingsPaneLauncher.h"
#include "recording/MediaDeviceCatalog.h"
#include "ui/home/SystemAccessProbe.h"

namespace quillorbit {

SourcePickerServices SourcePickerServices::system() {
    SourcePickerServices services;
    services.access = std::make_shared<SystemAccessProbe>();
    services.listDisplays = [] { return DisplayCatalog::displays(); };
    services.grabStill = [](const DisplayInfo& display) {
        return DisplayStill::grab(display.frame);
    };
    services.openSettingsPane = [](const QString& anchor) {
        return SettingsPaneLauncher().open(anchor);
    };
    services.makeLevelMonitor = [] {
        return std::make_shared<MicrophoneLevelMonitor>(
            MicrophoneLevelMonitor::pulseAudio(), [](const std::optional<QString>& id) {
                // The callback turns the chosen id into the device's uniqueID; an id with no
                // matching device gives an empty string.
                const auto device = MediaDeviceCatalog::device(id, CaptureMediaType::Audio);
                return device ? device->uniqueID : QString();
            });
    };
    services.makeCameraBackend = [] {
        return std::make_unique<V4l2CameraPreviewBackend>([](const std::optional<QString>& id) {
            // Same rule as for audio, but V4L2 works on a device node, so nodePath is passed on.
            const auto device = MediaDeviceCatalog::device(id, CaptureMediaType::Video);
            return device ? device->nodePath : QString();
        });
    };
    services.info = InfoDictionary::bundled();
    return services;
}

}  // namespace quillorbit
