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
    // An error for an FFmpeg return code met while reading the content of the file at `path`:
    // the message names the file and says it is damaged or not supported, FFmpeg's text after
    // it. Codes of the file system (no such file, no access, no memory) keep FFmpeg's text
    // alone.
    static MediaError damaged(const QString& caseName, const QString& path, int averror);
    // The same for a failure FFmpeg does not report: `reason` follows the sentence.
    static MediaError damaged(const QString& caseName, const QString& path, const QString& reason);
};

// FFmpeg's text for an error code.
QString avErrorText(int averror);

}  // namespace quillorbit
