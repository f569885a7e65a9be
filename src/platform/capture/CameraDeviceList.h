#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quillorbit {

struct CameraDeviceInfo {
    // Stable identifier: the driver's bus location ("usb-0000:00:14.0-1"), or the node path
    // when the driver reports none.
    QString uniqueID;
    QString name;      // the card name shown to people
    QString nodePath;  // "/dev/video0"
    bool operator==(const CameraDeviceInfo&) const = default;
};

// Lists the V4L2 video-capture nodes (`/dev/video*` in `folder`) by VIDIOC_QUERYCAP, in node
// number order. Nodes that cannot be opened or do not capture video (metadata nodes, output
// devices) are left out. Stateless; any thread; never throws.
class CameraDeviceList {
  public:
    [[nodiscard]] static QList<CameraDeviceInfo> devices(
        const QString& folder = QStringLiteral("/dev"));
    // The capture node's description, or absent when `nodePath` is not a V4L2 capture device.
    [[nodiscard]] static std::optional<CameraDeviceInfo> probe(const QString& nodePath);
};

}  // namespace quillorbit
