#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace quillorbit {

class EditorVM;

// One command of the palette.
struct CommandItem {
    QString title;
    QString subtitle;
    QString symbol;
    QStringList keywords;
    std::function<void()> action;
};

struct CommandSection {
    QString title;
    QList<CommandItem> items;
};

// What the palette asks of the editor window.
struct CommandCallbacks {
    std::function<void()> openCaptions;
    std::function<void()> exportVideo;
    std::function<void()> addMusic;
    std::function<void()> saveFrame;
    std::function<void()> extractAssets;
    // Shows a failure in the editor's status line ("Save failed: ...").
    std::function<void(const QString&)> report;
};

// The palette's 49 commands in seven sections, bound to one editor model, and their filter.
// Qt Core only; main thread (the commands call the editor model).
class CommandTable {
  public:
    // The full table, built afresh around the editor's current state.
    static QList<CommandSection> sections(EditorVM& editor, const CommandCallbacks& callbacks);

    // The sections whose items contain the trimmed, lower-cased query in their title,
    // subtitle, a keyword or their section's title; all sections for an empty query; sections
    // left without items are dropped.
    static QList<CommandSection> filtered(const QList<CommandSection>& sections,
                                          const QString& query);

    // The range "Add Quiet Segment" asks for: the selection, or the 5 s after the playhead,
    // cut at the end of the recording (`duration` <= 0 or not finite counts as 0).
    static std::pair<double, double> quietRange(double playhead, std::optional<double> start,
                                                std::optional<double> end, double duration);

    // The watermark text "Enable Watermark" keeps: the current text when set, else the share
    // page's creator, else "QuillOrbit" (each trimmed).
    static QString watermarkText(const QString& current, const QString& creator);
};

}  // namespace quillorbit
