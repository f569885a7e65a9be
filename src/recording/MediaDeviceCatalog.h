#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quillorbit {

enum class CaptureMediaType { Audio, Video };

// A capture device as the recorders open it.
struct CaptureDevice {
    QString uniqueID;       // PulseAudio source name, or the camera's bus location
    QString localizedName;  // shown to people
    QString nodePath;       // the V4L2 node of a camera; empty for microphones
    bool operator==(const CaptureDevice&) const = default;
};

// One entry of a device picker.
struct MediaDeviceOption {
    QString id;  // "default" or the device's uniqueID
    QString name;
    bool isDefault = false;
    bool operator==(const MediaDeviceOption&) const = default;
};

// What the system reports for one media type.
struct DeviceDiscovery {
    QList<CaptureDevice> devices;  // in discovery order, possibly with repeats
    std::optional<CaptureDevice> defaultDevice;
};

// Lists the microphones and cameras to choose from and turns a stored choice back into a
// device. Keeps no state; every call discovers afresh; any thread.
class MediaDeviceCatalog {
  public:
    using Discoverer = std::function<DeviceDiscovery(CaptureMediaType)>;

    // Microphones: PulseAudio sources without the monitors; the default is the server's
    // default source unless that is a monitor. Cameras: V4L2 capture nodes; the default is
    // the first of them. A sound server that cannot be reached lists no microphone.
    static DeviceDiscovery systemDiscovery(CaptureMediaType type);

    static QList<MediaDeviceOption> microphoneOptions(
        const Discoverer& discover = &systemDiscovery);
    static QList<MediaDeviceOption> cameraOptions(const Discoverer& discover = &systemDiscovery);
    // "default" or absent: the default device; another id: that device, or the default one
    // when it is gone. Absent only when there is no default device.
    static std::optional<CaptureDevice> device(const std::optional<QString>& id,
                                               CaptureMediaType type,
                                               const Discoverer& discover = &systemDiscovery);

    // The discovered devices once each (first report kept), sorted by name without regard to
    // case, devices of equal names in discovery order.
    static QList<CaptureDevice> devices(const DeviceDiscovery& discovery);
    static QList<MediaDeviceOption> options(const QString& defaultName,
                                            const std::optional<QString>& defaultDeviceID,
                                            const QList<CaptureDevice>& devices);
    static QList<CaptureDevice> deduplicated(const QList<CaptureDevice>& devices);
};

}  // namespace quillorbit
