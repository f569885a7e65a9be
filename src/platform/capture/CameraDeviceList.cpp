/*
 * Finds cameras by listing the video nodes of a folder, ordering them by number and asking each
 * driver what its node can do. devices() hands each name to probe(), which gives a description or
 * nothing, so one failing node drops out without ending the listing.
 */
#include "platform/capture/CameraDeviceList.h"

#include "platform/capture/FileDescriptor.h"

#include <QDir>

#include <linux/videodev2.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quillorbit {

namespace {

// strnlen ends the scan at the field's size even if the driver filled it without a terminating
// zero.
QString fixedText(const __u8* text, size_t size) {
    return QString::fromUtf8(
        reinterpret_cast<const char*>(text),
        static_cast<qsizetype>(strnlen(reinterpret_cast<const char*>(text), size)));
}

// Reads what follows the five letters of "video": "video10" gives 10, while plain "video" gives -1
// and is filtered out by devices().
int nodeNumber(const QString& fileName) {
    bool ok = false;
    const int n = fileName.mid(5).toInt(&ok);
    return ok ? n : -1;
}

}  // namespace

std::optional<CameraDeviceInfo> CameraDeviceList::probe(const QString& nodePath) {
    FileDescriptor fd = FileDescriptor::open(nodePath, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (!fd.isValid()) {
        return std::nullopt;
    }
    v4l2_capability caps{};
    int r;
    do {
        r = ioctl(fd.get(), VIDIOC_QUERYCAP, &caps);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        return std::nullopt;
    }
    // capabilities covers the whole physical device and device_caps this node alone. Without the
    // choice, a camera's metadata node would pass for a capture node.
    const __u32 nodeCaps =
        (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    if (!(nodeCaps & V4L2_CAP_VIDEO_CAPTURE) || !(nodeCaps & V4L2_CAP_STREAMING)) {
        return std::nullopt;
    }
    CameraDeviceInfo info;
    info.nodePath = nodePath;
    info.name = fixedText(caps.card, sizeof caps.card);
    const QString bus = fixedText(caps.bus_info, sizeof caps.bus_info);
    info.uniqueID = bus.isEmpty() ? nodePath : bus;
    if (info.name.isEmpty()) {
        info.name = nodePath;
    }
    return info;
}

QList<CameraDeviceInfo> CameraDeviceList::devices(const QString& folder) {
    QStringList nodes =
        QDir(folder).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(),
                               [](const QString& n) { return nodeNumber(n) < 0; }),
                nodes.end());
    // Sorted as numbers, since as text video10 would come before video2.
    std::sort(nodes.begin(), nodes.end(),
              [](const QString& a, const QString& b) { return nodeNumber(a) < nodeNumber(b); });
    QList<CameraDeviceInfo> result;
    for (const QString& node : nodes) {
        if (auto info = probe(QDir(folder).filePath(node))) {
            result.append(*info);
        }
    }
    return result;
}

}  // namespace quillorbit
