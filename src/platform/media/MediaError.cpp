#include "platform/media/MediaError.h"

extern "C" {
#include <libavutil/error.h>
}

namespace quillorbit {

QString avErrorText(int averror) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    return QString::fromUtf8(text);
}

MediaError MediaError::fromAv(const QString& caseName, int averror) {
    return MediaError(caseName, avErrorText(averror));
}

MediaError MediaError::decoderFailed(int averror) {
    return fromAv(QStringLiteral("decoderFailed"), averror);
}

}  // namespace quillorbit
