/*
 * Constant lookups that describe the inspector's cards and decide which card a timeline selection
 * leads to. Titles are the keys throughout: icon() and tint() search one table by title,
 * cardTitles() lists the titles of a mode in display order, and route() answers with a title
 * beside a tool and a mode. A title spelled differently in one place no longer matches the others.
 * The functions keep no state, so they can be called in any order.
 */
#include "ui/inspector/InspectorSections.h"

#include <array>

namespace quillorbit {

namespace {

struct CardLook {
    const char* title;
    const char* icon;
    NamedColor tint;
};

// The size must follow the number of rows: too many rows fail to compile, too few leave trailing
// entries with a null title.
constexpr std::array<CardLook, 14> kLooks{{
    {"Cursor", "scope", NamedColor::blue},
    {"Focus", "scope", NamedColor::blue},
    {"Overlays", "sparkles", NamedColor::purple},
    {"Visual Marks", "sparkles", NamedColor::purple},
    {"Audio", "waveform", NamedColor::teal},
    {"Cleanup", "waveform", NamedColor::teal},
    {"Camera Polish", "video", NamedColor::mint},
    {"Layouts", "video", NamedColor::mint},
    {"Story & Brand", "sparkles.tv", NamedColor::orange},
    {"Title Cards & Brand", "sparkles.tv", NamedColor::orange},
    {"Share Page", "play.rectangle.on.rectangle", NamedColor::green},
    {"Output", "square.and.arrow.up", NamedColor::green},
    {"Feature Status", "checklist", NamedColor::accent},
    {"Essentials", "slider.horizontal.3", NamedColor::accent},
}};

// Returns a pointer into the constant table, valid for the whole run, or null for a title without
// a row, such as "Preview" or "Utilities"; callers supply the fallback.
const CardLook* lookOf(const QString& title) {
    for (const CardLook& look : kLooks) {
        if (title == QLatin1String(look.title)) {
            return &look;
        }
    }
    return nullptr;
}

}  // namespace

QString InspectorSections::icon(const QString& title) {
    const CardLook* look = lookOf(title);
    return QLatin1String(look ? look->icon : "circle.grid.2x2");
}

NamedColor InspectorSections::tint(const QString& title) {
    const CardLook* look = lookOf(title);
    return look ? look->tint : NamedColor::secondary;
}

QStringList InspectorSections::cardTitles(InspectorMode mode, bool webcamEnabled) {
    if (mode == InspectorMode::advanced) {
        return {QStringLiteral("Preview"),
                QStringLiteral("Look"),
                QStringLiteral("Depth"),
                QStringLiteral("Cursor"),
                QStringLiteral("Overlays"),
                QStringLiteral("Visual Marks"),
                QStringLiteral("Chapters & Notes"),
                QStringLiteral("Title Cards & Brand"),
                QStringLiteral("Audio"),
                QStringLiteral("Utilities"),
                QStringLiteral("Share Page"),
                QStringLiteral("Output")};
    }
    QStringList titles{QStringLiteral("Quick Looks"), QStringLiteral("Background"),
                       QStringLiteral("Feature Status"), QStringLiteral("Essentials"),
                       QStringLiteral("Story & Brand")};
    // The webcam cards go between "Story & Brand" and "Focus", so the smart list has 9 titles
    // without a webcam and 11 with one.
    if (webcamEnabled) {
        titles << QStringLiteral("Layouts") << QStringLiteral("Camera Polish");
    }
    titles << QStringLiteral("Focus") << QStringLiteral("Cleanup") << QStringLiteral("Share Page")
           << QStringLiteral("Output");
    return titles;
}

// The title in a route has to be one that cardTitles() can list for the same mode, because it
// names a card of that list. For example, a speed change pairs the smart mode with "Cleanup",
// which the advanced list does not hold.
std::optional<InspectorRoute> InspectorSections::route(
    const std::optional<TimelineSelection>& selection, const QList<EditAction>& actions) {
    if (!selection) {
        return std::nullopt;
    }
    using Kind = TimelineSelection::Kind;
    const auto to = [](EditorTool tool, InspectorMode mode, const char* title) {
        return InspectorRoute{tool, mode, QLatin1String(title)};
    };
    switch (selection->kind) {
        case Kind::zoom:
            return to(EditorTool::zoom, InspectorMode::advanced, "Cursor");
        case Kind::editAction: {
            for (const EditAction& action : actions) {
                // Only the action with the selected identifier decides the route; the others are
                // passed over whatever their type.
                if (action.id != selection->id) {
                    continue;
                }
                switch (action.type) {
                    case EditAction::EditType::cut:
                        return to(EditorTool::cut, InspectorMode::advanced, "Preview");
                    case EditAction::EditType::speedChange:
                        return to(EditorTool::speed, InspectorMode::smart, "Cleanup");
                    case EditAction::EditType::hideCursor:
                        return to(EditorTool::timeline, InspectorMode::advanced, "Cursor");
                }
            }
            // Reached when no listed action led to a route, for instance when the selected
            // identifier is no longer in the list. The selection still gets a card, with the
            // timeline tool in place of the cut tool.
            return to(EditorTool::timeline, InspectorMode::advanced, "Preview");
        }
        case Kind::overlay:
            return to(EditorTool::timeline, InspectorMode::advanced, "Visual Marks");
        case Kind::titleCard:
            return to(EditorTool::timeline, InspectorMode::advanced, "Title Cards & Brand");
        case Kind::cameraLayout:
            return to(EditorTool::timeline, InspectorMode::smart, "Layouts");
        case Kind::effectSegment:
            return to(EditorTool::effects, InspectorMode::advanced, "Audio");
        case Kind::keyEvent:
            return to(EditorTool::timeline, InspectorMode::advanced, "Overlays");
    }
    // The cases above all return, so this is reached only for a kind that none of them names.
    return std::nullopt;
}

}  // namespace quillorbit
