#include "model/CaptionImportError.h"

namespace quillorbit {

CaptionImportError::CaptionImportError(QString caseName, QString message, quint64 maxBytes)
    : Error(std::move(caseName), std::move(message)), maxBytes_(maxBytes) {}

CaptionImportError CaptionImportError::fileTooLarge(quint64 maxBytes) {
    constexpr quint64 mebibyte = 1048576;
    const quint64 megabytes = maxBytes >= mebibyte ? maxBytes / mebibyte : 1;
    return CaptionImportError(
        QStringLiteral("fileTooLarge"),
        QStringLiteral("Caption file is too large. Choose a file under %1 MB.").arg(megabytes),
        maxBytes);
}

}  // namespace quillorbit
