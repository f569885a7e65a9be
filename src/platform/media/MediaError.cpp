/*
 * Builds media errors from FFmpeg return codes or given reasons, adding the file's name where its
 * content is to blame.
 */
#include "platform/media/MediaError.h"

#include <QFileInfo>

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

namespace quillorbit {

QString avErrorText(int averror) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // Fills in a generic text even for a code it does not know.
    av_strerror(averror, text, sizeof text);
    return QString::fromUtf8(text);
}

MediaError MediaError::fromAv(const QString& caseName, int averror) {
    return MediaError(caseName, avErrorText(averror));
}

MediaError MediaError::damaged(const QString& caseName, const QString& path, int averror) {
    if (averror == AVERROR(ENOENT) || averror == AVERROR(EACCES) || averror == AVERROR(ENOMEM)) {
        return fromAv(caseName, averror);
    }
    return damaged(caseName, path, avErrorText(averror));
}

MediaError MediaError::damaged(const QString& caseName, const QString& path,
                               const QString& reason) {
    // Both values go in with one `arg` call, so a file named "a%2.mov" keeps its "%2" instead of
    // having the reason put there.
    return MediaError(caseName,
                      QStringLiteral("The media file “%1” is damaged or in a format that isn’t "
                                     "supported: %2")
                          .arg(QFileInfo(path).fileName(), reason));
}

}  // namespace quillorbit
