/*
 * Opens the video nodes in turn and stops at the first outcome that is not a permission refusal,
 * so the answer is denied only after at least one refusal and nothing else.
 */
#include "platform/capture/CameraAccessProbe.h"

#include <QDir>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace quillorbit {

CameraAccess CameraAccessProbe::probe(const QString& folder) {
    const QStringList nodes =
        QDir(folder).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    bool refused = false;
    for (const QString& name : nodes) {
        const QByteArray path = QDir(folder).filePath(name).toLocal8Bit();
        const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return CameraAccess::granted;
        }
        // errno still belongs to the failed open, because no other call runs in between.
        if (errno == EACCES || errno == EPERM) {
            refused = true;
        } else {
            return CameraAccess::granted;
        }
    }
    return refused ? CameraAccess::denied : CameraAccess::granted;
}

}  // namespace quillorbit
