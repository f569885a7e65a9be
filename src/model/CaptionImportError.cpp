/*
 * Builds the errors of a caption import, each factory pairing a fixed case name with a finished
 * message.
 */
#include "model/CaptionImportError.h"

namespace quillorbit {

namespace {

// `text` with its "%1" replaced by the limit in whole MiB, at least 1.
QString withMegabytes(const QString& text, quint64 bytes) {
    constexpr quint64 mebibyte = 1048576;
    // The division rounds down: 10485760 bytes give 10 and 1572864 give 1, while anything under
    // one MiB gives 1 instead of 0.
    return text.arg(bytes >= mebibyte ? bytes / mebibyte : 1);
}

}  // namespace

CaptionImportError::CaptionImportError(QString caseName, QString message, quint64 maxBytes)
    : Error(std::move(caseName), std::move(message)), maxBytes_(maxBytes) {}

CaptionImportError CaptionImportError::fileTooLarge(quint64 maxBytes) {
    return CaptionImportError(
        QStringLiteral("fileTooLarge"),
        withMegabytes(QStringLiteral("Caption file is too large. Choose a file under %1 MB."),
                      maxBytes),
        maxBytes);
}

CaptionImportError CaptionImportError::tooManyCaptions(quint64 maxBytes) {
    return CaptionImportError(
        QStringLiteral("tooManyCaptions"),
        withMegabytes(
            QStringLiteral("There are too many captions: their list would be larger than %1 MB."),
            maxBytes),
        maxBytes);
}

CaptionImportError CaptionImportError::notAFile(const QString& fileName, ItemKind kind) {
    QString what;
    // There is no default branch, so a kind added to the enum needs its own case here, or its
    // message is left with a gap.
    switch (kind) {
        case ItemKind::folder:
            what = QStringLiteral("a folder");
            break;
        case ItemKind::namedPipe:
            what = QStringLiteral("a named pipe");
            break;
        case ItemKind::device:
            what = QStringLiteral("a device");
            break;
        case ItemKind::socket:
            what = QStringLiteral("a socket");
            break;
    }
    // Both texts go into one arg() call, which replaces them in a single pass, so a file name that
    // itself contains "%2" stays intact. The limit is 0 because no size is involved.
    return CaptionImportError(
        QStringLiteral("notAFile"),
        QStringLiteral("\u201C%1\u201D is %2, not a caption file.").arg(fileName, what), 0);
}

}  // namespace quillorbit
