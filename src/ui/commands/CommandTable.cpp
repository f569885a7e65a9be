/*
 * Holds the palette's rows as static text and turns them into items that can be shown, searched
 * and run. sections() builds the list from the look presets and the static table, binding each row
 * to the registry by action id; filtered() then narrows such a list without changing it. The rows
 * carry no behaviour of their own: running one only calls trigger() on the registry, so an id here
 * has to be spelled exactly as it was registered. quietRange() and watermarkText() stand apart and
 * work out values from their arguments alone.
 */
#include "ui/commands/CommandTable.h"

#include "model/EditorLookPreset.h"
#include "ui/commands/EditorActionRegistry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillorbit {

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

QStringList words(const std::vector<const char*>& list) {
    QStringList out;
    for (const char* w : list) {
        out << q(w);
    }
    return out;
}

// One palette row: the action it runs, then how the palette shows it.
struct Row {
    const char* action;
    const char* title;
    const char* subtitle;
    const char* symbol;
    // Extra search words that the title and subtitle may lack; filtered() looks through them. A
    // row that names none gets an empty list.
    std::vector<const char*> keywords = {};
};

struct Section {
    const char* title;
    std::vector<Row> rows;
};

// The rows of the looks are made from the look presets.
const Section kSections[] = {
    {"Edit",
     {
         {"tool.timeline", "Timeline Tool", "Switch to the main timeline.", "timeline.selection"},
         {"tool.cut", "Cut Tool", "Cut or delete selected regions.", "scissors"},
         {"tool.segment effects",
          "Segment Effects Tool",
          "Apply audio and visual overrides to a selected range.",
          "slider.horizontal.3",
          {"segments", "effects", "mute", "music", "sound"}},
         {"tool.speed", "Speed Tool", "Speed up or slow down ranges.", "speedometer"},
         {"tool.manual zoom", "Manual Zoom Tool", "Add or adjust zoom focus.",
          "plus.magnifyingglass"},
         {"zoom.add", "Add Zoom Here", "Insert a zoom at the playhead.", "plus.magnifyingglass"},
         {"typing.speedUp", "Speed Up Typing", "Find typing clusters and apply speed changes.",
          "keyboard.badge.ellipsis"},
         {"zoom.regenerate",
          "Regenerate Auto Zooms",
          "Rebuild click-driven zoom blocks from mouse data.",
          "wand.and.stars",
          {"mouse", "click", "focus", "autozoom", "auto zoom"}},
         {"finish.smartFinish",
          "Apply Smart Finish",
          "Apply the default polished look, focus, keyboard, and share metadata.",
          "sparkles",
          {"smart", "finish", "effects", "polish"}},
         {"effects.quietHere",
          "Add Quiet Segment",
          "Mute music, click sounds, and key sounds in the selected range.",
          "speaker.slash",
          {"segment", "mute", "music", "sound", "quiet"}},
     }},
    {"Captions",
     {
         {"captions.generate", "Generate Captions", "Create local captions from audio.",
          "waveform.and.magnifyingglass"},
         {"captions.edit", "Edit Transcript", "Open caption rows and import/export captions.",
          "captions.bubble"},
         {"captions.cleanFillers", "Clean Filler Words",
          "Remove ums, uhs, and repeated verbal fillers.", "text.badge.checkmark"},
         {"captions.cutFillerPauses", "Cut Filler Pauses",
          "Remove filler-only caption segments from the timeline.", "text.badge.minus"},
         {"chapters.generate", "Generate Chapters", "Build viewer chapters from captions.",
          "list.bullet.rectangle"},
     }},
    {"Visuals",
     {
         {"layout.overlay", "Layout: Overlay", "Use the standard screen with camera overlay.",
          "rectangle.inset.filled.and.person.filled"},
         {"layout.camera", "Layout: Camera", "Switch to a full camera scene.",
          "person.crop.rectangle"},
         {"layout.screen", "Layout: Screen", "Hide camera for this section.", "display"},
         {"layout.split", "Layout: Split", "Show screen and camera side by side.",
          "rectangle.split.2x1"},
         {"overlay.blur", "Add Blur Mask", "Hide sensitive content at the playhead.",
          "rectangle.dashed"},
         {"overlay.highlight", "Add Highlight", "Draw attention to an area.", "highlighter"},
         {"overlay.spotlight", "Add Spotlight", "Dim everything outside a focus area.", "scope"},
         {"overlay.text", "Add Text Callout", "Place an editable text overlay.", "text.bubble"},
         {"visuals.storyCards", "Add Intro/Outro Cards",
          "Create polished story cards from project metadata.", "sparkles.tv"},
         {"visuals.sectionCard", "Add Section Card", "Insert a lower-third title at the playhead.",
          "text.rectangle"},
         {"visuals.watermark", "Enable Watermark", "Show a small brand mark on exported video.",
          "seal"},
         {"music.add", "Add Music", "Choose a local music or audio file.", "music.note"},
     }},
    {"Audio",
     {
         {"audio.micCleanup",
          "Enable Mic Cleanup",
          "Apply microphone noise gate during export.",
          "mic.badge.plus",
          {"microphone", "noise", "denoise", "voice", "cleanup"}},
         {"audio.reduceMicNoise",
          "Reduce Mic Noise",
          "Use a stronger microphone gate for noisy recordings.",
          "waveform.path.ecg",
          {"microphone", "noise", "gate", "quiet", "voice", "denoise"}},
         {"audio.clickSounds",
          "Enable Click Sounds",
          "Render mouse click sounds in preview/export.",
          "cursorarrow.click.2",
          {"mouse", "sound", "click", "effects"}},
         {"audio.keySounds",
          "Enable Key Sounds",
          "Render keyboard sounds in export audio.",
          "keyboard",
          {"keyboard", "sound", "keys", "effects"}},
     }},
    {"Cursor and Keys",
     {
         {"keys.showBadges",
          "Show Keyboard Badges",
          "Enable shortcut badges in preview and export.",
          "keyboard.badge.eye",
          {"keys", "keyboard", "shortcut", "badge"}},
         {"keys.hidePlain",
          "Hide Plain Keys",
          "Show only modified shortcuts like Command or Option combinations.",
          "keyboard.badge.ellipsis",
          {"keys", "keyboard", "shortcut", "single"}},
         {"keys.showPlain",
          "Show Plain Keys",
          "Show single-key badges as well as shortcut combinations.",
          "keyboard.badge.eye",
          {"keys", "keyboard", "shortcut", "single"}},
         {"cursor.hideStatic",
          "Hide Static Cursor",
          "Fade cursor when it stops moving unless clicking.",
          "cursorarrow.motionlines",
          {"mouse", "cursor", "static", "hide"}},
         {"cursor.keepVisible",
          "Keep Cursor Visible",
          "Always render cursor in preview and export.",
          "cursorarrow",
          {"mouse", "cursor", "visible"}},
     }},
    {"Share",
     {
         {"frame.save", "Save Current Frame", "Export a thumbnail PNG from the playhead.", "photo"},
         {"assets.extract", "Extract Raw Assets", "Copy raw media and project JSON.",
          "shippingbox"},
         {"project.export", "Export", "Render video, GIF, cloud upload, or local share page.",
          "square.and.arrow.up"},
         {"project.save", "Save Project", "Persist local project changes.", "tray.and.arrow.down"},
     }},
};

// Takes the id first, but the braces below fill CommandItem by position, so their order must
// follow the fields of that struct. The id goes in twice: as actionId and inside the callback.
CommandItem item(EditorActionRegistry& actions, const QString& id, QString title, QString subtitle,
                 QString symbol, QStringList keywords = {}) {
    // The callback keeps a reference to the registry, so the registry must outlive each item and
    // its copies. The id is captured by value because the parameter is a reference that may be
    // gone by the time the command runs. trigger() gets no surface, so the run counts as started
    // from ActionSurface::window, and its result is dropped: choosing a disabled action does
    // nothing.
    return {std::move(title),
            std::move(subtitle),
            std::move(symbol),
            std::move(keywords),
            id,
            [&actions, id] { actions.trigger(id); }};
}

// Lower-cases only the text, so the query must already be in lower case, as filtered() makes it. A
// query of "Zoom" would match nothing here.
bool contains(const QString& text, const QString& query) {
    return text.toLower().contains(query);
}

}  // namespace

// Builds a new list on each call and does not ask whether the actions are enabled; trigger()
// checks that when a command runs. The rows therefore stay listed while their action is running or
// not allowed.
QList<CommandSection> CommandTable::sections(EditorActionRegistry& actions) {
    QList<CommandSection> out;
    CommandSection looks{q("Looks"), {}};
    for (const EditorLookPresetTexts& l : kEditorLookPresetTexts) {
        // The id comes from the preset's title, so a title of "Soft Glow" would give "look.soft
        // glow", with the space kept. Changing a preset's title changes the id the registry must
        // hold, and trigger() returns false for an id it does not know.
        looks.items.append(item(actions, q("look.") + q(l.title).toLower(),
                                q("Apply ") + q(l.title) + q(" Look"), q(l.subtitle),
                                q(l.systemImage)));
    }
    // Appended ahead of the static table, which makes the looks the first section of the palette.
    out.append(looks);
    for (const Section& section : kSections) {
        CommandSection shown{q(section.title), {}};
        for (const Row& row : section.rows) {
            shown.items.append(item(actions, q(row.action), q(row.title), q(row.subtitle),
                                    q(row.symbol), words(row.keywords)));
        }
        out.append(shown);
    }
    return out;
}

// Keeps sections and rows in their given order. The query is searched as one piece, not word by
// word: "add blur" finds "Add Blur Mask", while "blur add" does not.
QList<CommandSection> CommandTable::filtered(const QList<CommandSection>& sections,
                                             const QString& query) {
    const QString needle = query.trimmed().toLower();
    // Tested after trimming, so a query of nothing but spaces also gives the full list.
    if (needle.isEmpty()) {
        return sections;
    }
    QList<CommandSection> result;
    for (const CommandSection& section : sections) {
        CommandSection kept{section.title, {}};
        for (const CommandItem& item : section.items) {
            const bool keywordMatch =
                std::any_of(item.keywords.begin(), item.keywords.end(),
                            [&](const QString& k) { return contains(k, needle); });
            // A match in the section's title counts for each of its rows, so "captions" keeps the
            // whole Captions section, while rows elsewhere must match by themselves. Keywords
            // reach rows whose visible text lacks the word: "denoise" finds "Enable Mic Cleanup"
            // that way.
            if (contains(item.title, needle) || contains(item.subtitle, needle) || keywordMatch ||
                contains(section.title, needle)) {
                kept.items.append(item);
            }
        }
        if (!kept.items.isEmpty()) {
            result.append(kept);
        }
    }
    return result;
}

std::pair<double, double> CommandTable::quietRange(double playhead, std::optional<double> start,
                                                   std::optional<double> end, double duration) {
    // NaN already fails the > 0 test; isfinite() is needed to turn an infinite duration into 0.
    const double d = std::isfinite(duration) && duration > 0 ? duration : 0;
    // Taking the smaller bound here and the larger one below puts a backward selection in order:
    // start 8 and end 3 in a recording of 20 s give 3 to 8.
    const double from = std::min(start.value_or(playhead), end.value_or(playhead));
    // Each missing bound falls back on its own. With no selection, the playhead at 10 and a
    // duration of 12, the end is min(12, 15) = 12. With only a start of 4, the playhead at 10 and
    // a duration of 20, the range is 4 to 15.
    const double to =
        std::min(d, std::max(start.value_or(playhead + 5), end.value_or(playhead + 5)));
    return {from, to};
}

QString CommandTable::watermarkText(const QString& current, const QString& creator) {
    // Trimming serves only the test for blank text; a text that passes is returned unchanged, with
    // any spaces around it.
    if (!current.trimmed().isEmpty()) {
        return current;
    }
    // The creator's name, unlike the current text, is returned trimmed. A name of spaces counts as
    // none and gives the fixed text.
    const QString name = creator.trimmed();
    return name.isEmpty() ? QStringLiteral("QuillOrbit") : name;
}

}  // namespace quillorbit
