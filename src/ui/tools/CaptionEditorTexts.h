#pragma once

#include "ui/common/FilePanel.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillorbit {

// The caption sheet's texts, its file kinds and the reading of its time fields.
class CaptionEditorTexts {
  public:
    enum class ExportFormat { json, srt, vtt };

    // "<n> caption segments", the same wording for one.
    static QString countText(qsizetype count);
    // "No filler words found." or "Cleaned <n> filler word(s).".
    static QString cleanedText(int removed);
    static QString importingText(const QString& fileName);
    static QString importedText(const QString& fileName);
    static QString importFailedText(const QString& reason);
    static QString exportedText(const QString& fileName);
    static QString exportFailedText(const QString& reason);

    // The kinds the import panel accepts: JSON, plain text (read as JSON), SubRip, WebVTT.
    static QList<FileKind> importKinds();
    static FileKind exportKind(ExportFormat format);
    // "captions." and the format's extension.
    static QString exportFileName(ExportFormat format);

    // A time as its field shows it: two decimals in the user's locale, without grouping.
    static QString timeText(double seconds);
    // The time typed into a field: a number of at least 0 in the user's locale (or with a
    // full stop), without grouping, else nothing and the field keeps its value.
    static std::optional<double> parseTime(const QString& text);
};

}  // namespace quillorbit
