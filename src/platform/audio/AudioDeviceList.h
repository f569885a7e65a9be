#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace quillorbit {

struct AudioSourceInfo {
    QString name;         // the server's unique source name
    QString description;  // the name shown to people
    bool isMonitor = false;
    bool operator==(const AudioSourceInfo&) const = default;
};

struct AudioServerDevices {
    QList<AudioSourceInfo> sources;  // every source, monitors included, in the server's order
    QString defaultSourceName;       // empty when the server has none
    QString defaultSinkName;         // empty when the server has none
};

// Asks the sound server for its sources and defaults. Stateless; any thread; blocks for a few
// round trips. Throws AudioBackendError when the server cannot be reached.
class AudioDeviceList {
  public:
    [[nodiscard]] static AudioServerDevices query(const QByteArray& serverName = {});
};

}  // namespace quillorbit
