#pragma once

#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace quillorbit {

// One kind of file a panel offers: its MIME type (the filter the panel shows) and the suffix
// added to a typed name that has none.
struct FileKind {
    QString mimeType;
    QString suffix;

    bool operator==(const FileKind&) const = default;

    static FileKind json() { return {QStringLiteral("application/json"), QStringLiteral("json")}; }
    static FileKind plainText() { return {QStringLiteral("text/plain"), QStringLiteral("txt")}; }
    static FileKind subRip() {
        return {QStringLiteral("application/x-subrip"), QStringLiteral("srt")};
    }
    static FileKind webVtt() { return {QStringLiteral("text/vtt"), QStringLiteral("vtt")}; }
};

// The modal open and save panels. Both run on the main thread, block it until the user closes
// the panel (the panel keeps the event loop turning), and give the chosen local path, or
// nothing when the user cancelled. Views take one injected, so tests answer with a fake.
class FilePanels {
  public:
    virtual ~FilePanels() = default;
    // One existing file of one of `kinds` (all of them offered, the first chosen at first).
    virtual std::optional<QString> openFile(QWidget* parent, const QString& title,
                                            const QList<FileKind>& kinds) = 0;
    // A file to write, of `kind`, the name field reading `suggestedName`. The path keeps the
    // extension the user typed; the kind's suffix is added only to a name without one.
    virtual std::optional<QString> saveFile(QWidget* parent, const QString& title,
                                            const FileKind& kind, const QString& suggestedName) = 0;
};

}  // namespace quillorbit
