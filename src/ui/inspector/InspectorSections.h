#pragma once

#include "editor/EditorTool.h"
#include "editor/TimelineSelection.h"
#include "model/EditAction.h"
#include "ui/common/Style.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillorbit {

// The inspector's two lists of cards.
enum class InspectorMode { smart, advanced };

// Where the inspector goes for a timeline selection: the editor's tool, the mode and the title
// of the card scrolled to the top.
struct InspectorRoute {
    EditorTool tool = EditorTool::timeline;
    InspectorMode mode = InspectorMode::advanced;
    QString cardTitle;
    bool operator==(const InspectorRoute&) const = default;
};

// The cards' titles, symbols and tints, and the routing from a timeline selection. Pure.
class InspectorSections {
  public:
    // The symbol of a card, by exact title; other titles take "circle.grid.2x2".
    static QString icon(const QString& title);
    // The tint of a card, by exact title; other titles take the secondary colour.
    static NamedColor tint(const QString& title);
    // The titled cards of a mode, in order. The smart list leaves out the Smart Finish panel
    // (not a titled card) and holds "Layouts" and "Camera Polish" only with the webcam on;
    // "Feature Status" is listed although its group may be collapsed.
    static QStringList cardTitles(InspectorMode mode, bool webcamEnabled);
    // None without a selection (nothing changes). An edit action is looked up in `actions`
    // by identifier for its type; an unknown one routes like a cut's card with the timeline
    // tool.
    static std::optional<InspectorRoute> route(const std::optional<TimelineSelection>& selection,
                                               const QList<EditAction>& actions);
};

}  // namespace quillorbit
