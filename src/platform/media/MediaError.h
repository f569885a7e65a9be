#pragma once

#include "platform/base/Error.h"

namespace quillorbit {

// A failure of the media layer. The message is FFmpeg's own text for its error codes
// (av_strerror), or a sentence of ours for failures FFmpeg does not report.
class MediaError : public Error {
  public:
    using Error::Error;

    // An error for an FFmpeg return code; the message is FFmpeg's text for it.
    static MediaError fromAv(const QString& caseName, int averror);
    // "decoderFailed" for an FFmpeg return code of opening or running a decoder.
    static MediaError decoderFailed(int averror);
};

// FFmpeg's text for an error code.
QString avErrorText(int averror);

}  // namespace quillorbit
