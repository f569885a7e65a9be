#include "recording/MediaDeviceCatalog.h"

#include "platform/audio/AudioDeviceList.h"
#include "platform/base/Console.h"
#include "platform/capture/CameraDeviceList.h"

#include <QCollator>
#include <QSet>

#include <algorithm>

namespace quillorbit {

namespace {

QList<MediaDeviceOption> optionsFor(CaptureMediaType type, const QString& fallbackName,
                                    const MediaDeviceCatalog::Discoverer& discover) {
    const DeviceDiscovery discovery = discover(type);
    const QString defaultName = discovery.defaultDevice ? QStringLiteral("Default - ") +
                                                              discovery.defaultDevice->localizedName
                                                        : fallbackName;
    std::optional<QString> defaultID;
    if (discovery.defaultDevice) {
        defaultID = discovery.defaultDevice->uniqueID;
    }
    return MediaDeviceCatalog::options(defaultName, defaultID,
                                       MediaDeviceCatalog::devices(discovery));
}

}  // namespace

DeviceDiscovery MediaDeviceCatalog::systemDiscovery(CaptureMediaType type) {
    DeviceDiscovery discovery;
    if (type == CaptureMediaType::Audio) {
        try {
            const AudioServerDevices server = AudioDeviceList::query();
            for (const AudioSourceInfo& source : server.sources) {
                if (source.isMonitor) {
                    continue;
                }
                CaptureDevice device{source.name, source.description, {}};
                discovery.devices.append(device);
                if (source.name == server.defaultSourceName) {
                    discovery.defaultDevice = device;
                }
            }
        } catch (const std::exception& e) {
            printLine(QStringLiteral("Microphones could not be listed: ") +
                      QString::fromUtf8(e.what()));
        }
        return discovery;
    }
    for (const CameraDeviceInfo& camera : CameraDeviceList::devices()) {
        discovery.devices.append(CaptureDevice{camera.uniqueID, camera.name, camera.nodePath});
    }
    if (!discovery.devices.isEmpty()) {
        discovery.defaultDevice = discovery.devices.first();
    }
    return discovery;
}

QList<CaptureDevice> MediaDeviceCatalog::deduplicated(const QList<CaptureDevice>& devices) {
    QList<CaptureDevice> result;
    QSet<QString> seen;
    for (const CaptureDevice& device : devices) {
        if (!seen.contains(device.uniqueID)) {
            seen.insert(device.uniqueID);
            result.append(device);
        }
    }
    return result;
}

QList<CaptureDevice> MediaDeviceCatalog::devices(const DeviceDiscovery& discovery) {
    QList<CaptureDevice> result = deduplicated(discovery.devices);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(result.begin(), result.end(),
                     [&](const CaptureDevice& a, const CaptureDevice& b) {
                         return collator.compare(a.localizedName, b.localizedName) < 0;
                     });
    return result;
}

QList<MediaDeviceOption> MediaDeviceCatalog::options(const QString& defaultName,
                                                     const std::optional<QString>& defaultDeviceID,
                                                     const QList<CaptureDevice>& devices) {
    QList<MediaDeviceOption> result{{QStringLiteral("default"), defaultName, true}};
    for (const CaptureDevice& device : deduplicated(devices)) {
        QString name = device.localizedName;
        if (defaultDeviceID && *defaultDeviceID == device.uniqueID) {
            name += QStringLiteral(" (Default)");
        }
        result.append({device.uniqueID, name, false});
    }
    return result;
}

QList<MediaDeviceOption> MediaDeviceCatalog::microphoneOptions(const Discoverer& discover) {
    return optionsFor(CaptureMediaType::Audio, QStringLiteral("Default Microphone"), discover);
}

QList<MediaDeviceOption> MediaDeviceCatalog::cameraOptions(const Discoverer& discover) {
    return optionsFor(CaptureMediaType::Video, QStringLiteral("Default Camera"), discover);
}

std::optional<CaptureDevice> MediaDeviceCatalog::device(const std::optional<QString>& id,
                                                        CaptureMediaType type,
                                                        const Discoverer& discover) {
    const DeviceDiscovery discovery = discover(type);
    if (id && *id != QStringLiteral("default")) {
        for (const CaptureDevice& device : discovery.devices) {
            if (device.uniqueID == *id) {
                return device;
            }
        }
    }
    return discovery.defaultDevice;
}

}  // namespace quillorbit
