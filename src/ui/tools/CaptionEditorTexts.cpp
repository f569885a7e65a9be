/*
 * Builds the caption sheet's messages and file choices, and converts caption times to and from
 * field text. exportFileName() takes its suffix from exportKind(), so the suggested name and the
 * panel's file kind agree. timeText() and parseTime() share one locale setup, so that a shown time
 * can be read back.
 */
#include "ui/tools/CaptionEditorTexts.h"

#include <QLocale>

#include <cmath>

namespace quillorbit {

QString CaptionEditorTexts::countText(qsizetype count) {
    return QString::number(count) + QStringLiteral(" caption segments");
}

QString CaptionEditorTexts::cleanedText(int removed) {
    if (removed < 1) {
        return QStringLiteral("No filler words found.");
    }
    // 1 gives "Cleaned 1 filler word." and 3 gives "Cleaned 3 filler words."
    return QStringLiteral("Cleaned ") + QString::number(removed) + QStringLiteral(" filler word") +
           (removed == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(".");
}

QString CaptionEditorTexts::importingText(const QString& fileName) {
    return QStringLiteral("Importing ") + fileName + QStringLiteral("...");
}

QString CaptionEditorTexts::importedText(const QString& fileName) {
    return QStringLiteral("Imported ") + fileName + QStringLiteral(".");
}

QString CaptionEditorTexts::importFailedText(const QString& reason) {
    return QStringLiteral("Import failed: ") + reason;
}

QString CaptionEditorTexts::exportedText(const QString& fileName) {
    return QStringLiteral("Exported ") + fileName + QStringLiteral(".");
}

QString CaptionEditorTexts::exportFailedText(const QString& reason) {
    return QStringLiteral("Export failed: ") + reason;
}

QList<FileKind> CaptionEditorTexts::importKinds() {
    return {FileKind::json(), FileKind::plainText(), FileKind::subRip(), FileKind::webVtt()};
}

FileKind CaptionEditorTexts::exportKind(ExportFormat format) {
    switch (format) {
        case ExportFormat::json:
            return FileKind::json();
        case ExportFormat::srt:
            return FileKind::subRip();
        case ExportFormat::vtt:
            return FileKind::webVtt();
    }
    // Reached only by a value outside the enumeration, which is treated as JSON.
    return FileKind::json();
}

QString CaptionEditorTexts::exportFileName(ExportFormat format) {
    return QStringLiteral("captions.") + exportKind(format).suffix;
}

namespace {

// A caption time field's numbers: the locale's digits and decimal sign, without grouping, so a
// field reads back what it shows ("1234,50", not "1.234,50").
QLocale captionTimeFieldLocale(QLocale locale) {
    // The first option shapes the output, the second makes parsing refuse separators: with a
    // decimal comma, "1.234" is not taken for 1234.
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

}  // namespace

QString CaptionEditorTexts::timeText(double seconds) {
    return captionTimeFieldLocale(QLocale()).toString(seconds, 'f', 2);
}

std::optional<double> CaptionEditorTexts::parseTime(const QString& text) {
    bool ok = false;
    // The user's locale goes first, so "1,5" is read as 1.5 where the comma is the decimal sign.
    // "1.5" fails there and is read by the C locale on the second try.
    double value = captionTimeFieldLocale(QLocale()).toDouble(text.trimmed(), &ok);
    if (!ok) {
        value = captionTimeFieldLocale(QLocale::c()).toDouble(text.trimmed(), &ok);
    }
    // Zero passes; negative and non-finite numbers count as unreadable.
    if (!ok || !std::isfinite(value) || value < 0) {
        return std::nullopt;
    }
    return value;
}

}  // namespace quillorbit
