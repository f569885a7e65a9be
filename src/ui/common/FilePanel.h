#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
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
    static FileKind png() { return {QStringLiteral("image/png"), QStringLiteral("png")}; }
    // Every audio or every video type ("audio/*", "video/*"); for open panels only.
    static FileKind anyAudio() { return {QStringLiteral("audio/*"), QString()}; }
    static FileKind anyVideo() { return {QStringLiteral("video/*"), QString()}; }
};

// What a save panel that does not block proposes.
struct SavePanelRequest {
    QString proposedName;     // file name shown in the panel
    QString directory;        // folder to start in; empty: the panel's own choice
    QStringList nameFilters;  // e.g. "MPEG-4 movie (*.mp4)"
    QString defaultSuffix;    // added when the user types a name without one
};

// The open and save panels, main thread only. The application uses QtFilePanel; views take
// one injected, so tests answer with a fake. Every answer is the chosen local path, or nothing
// when the user cancelled.
class FilePanel {
  public:
    virtual ~FilePanel() = default;

    // Modal: these block the caller until the user closes the panel (the panel keeps the event
    // loop turning).
    // One existing file of one of `kinds` (all of them offered, the first chosen at first).
    virtual std::optional<QString> openFile(QWidget* parent, const QString& title,
                                            const QList<FileKind>& kinds) = 0;
    // A file to write, of `kind`, the name field reading `suggestedName`. The path keeps the
    // extension the user typed; the kind's suffix is added only to a name without one.
    virtual std::optional<QString> saveFile(QWidget* parent, const QString& title,
                                            const FileKind& kind, const QString& suggestedName) = 0;
    // One folder, which the user may create in the panel.
    virtual std::optional<QString> chooseFolder(QWidget* parent, const QString& title) = 0;
    // Shows a save panel over `parent` and returns at once. `done` is called later on the main
    // thread with the answer; not at all when `parent` is gone by then.
    virtual void chooseSaveLocation(QWidget* parent, const SavePanelRequest& request,
                                    std::function<void(std::optional<QString>)> done) = 0;
};

}  // namespace quillorbit
