#pragma once

#include <QString>

namespace quillorbit {

// Whether this user may open the cameras.
enum class CameraAccess {
    granted,  // a capture node opened, or there is no camera to refuse anything
    denied,   // every node refused with EACCES or EPERM (not in the `video` group)
};

class CameraAccessProbe {
  public:
    // Tries the `video*` nodes of `folder` for reading and writing, closing each at once. A
    // node that is busy or fails otherwise counts as accessible: it did not refuse this user.
    [[nodiscard]] static CameraAccess probe(const QString& folder = QStringLiteral("/dev"));
};

}  // namespace quillorbit
