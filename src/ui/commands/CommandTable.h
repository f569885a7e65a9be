#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace quillorbit {

class EditorActionRegistry;

// One command of the palette: how the palette shows it, and the registry action it runs.
struct CommandItem {
    QString title;
    QString subtitle;
    QString symbol;
    QStringList keywords;
    QString actionId;
    std::function<void()> action;
};

struct CommandSection {
    QString title;
    QList<CommandItem> items;
};

// The palette's 49 commands in seven sections, each running an action of the registry, and
// their filter. Main thread (the commands run the registry's actions).
class CommandTable {
  public:
    // The full table over `actions`.
    static QList<CommandSection> sections(EditorActionRegistry& actions);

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
