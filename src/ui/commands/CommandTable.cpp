#include "ui/commands/CommandTable.h"

#include "editor/EditorVM.h"
#include "platform/base/ExceptionBoundary.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

QStringList words(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* w : list) {
        out << q(w);
    }
    return out;
}

CommandSection looks(EditorVM& e) {
    CommandSection section{q("Looks"), {}};
    for (const EditorLookPresetTexts& l : kEditorLookPresetTexts) {
        const EditorLookPreset look = l.look;
        section.items.append({q("Apply ") + q(l.title) + q(" Look"),
                              q(l.subtitle),
                              q(l.systemImage),
                              {},
                              [&e, look] { e.applyLookPreset(look); }});
    }
    return section;
}

CommandSection edit(EditorVM& e) {
    auto tool = [&e](EditorTool t) { return [&e, t] { e.setSelectedTool(t); }; };
    return {
        q("Edit"),
        {
            {q("Timeline Tool"),
             q("Switch to the main timeline."),
             q("timeline.selection"),
             {},
             tool(EditorTool::timeline)},
            {q("Cut Tool"),
             q("Cut or delete selected regions."),
             q("scissors"),
             {},
             tool(EditorTool::cut)},
            {q("Segment Effects Tool"), q("Apply audio and visual overrides to a selected range."),
             q("slider.horizontal.3"), words({"segments", "effects", "mute", "music", "sound"}),
             tool(EditorTool::effects)},
            {q("Speed Tool"),
             q("Speed up or slow down ranges."),
             q("speedometer"),
             {},
             tool(EditorTool::speed)},
            {q("Manual Zoom Tool"),
             q("Add or adjust zoom focus."),
             q("plus.magnifyingglass"),
             {},
             tool(EditorTool::zoom)},
            {q("Add Zoom Here"),
             q("Insert a zoom at the playhead."),
             q("plus.magnifyingglass"),
             {},
             [&e] { e.addZoomSegment(e.playheadTime()); }},
            {q("Speed Up Typing"),
             q("Find typing clusters and apply speed changes."),
             q("keyboard.badge.ellipsis"),
             {},
             [&e] { e.speedUpTypingSegments(3); }},
            {q("Regenerate Auto Zooms"), q("Rebuild click-driven zoom blocks from mouse data."),
             q("wand.and.stars"), words({"mouse", "click", "focus", "autozoom", "auto zoom"}),
             [&e] { e.regenerateAutomaticZooms(true); }},
            {q("Apply Smart Finish"),
             q("Apply the default polished look, focus, keyboard, and share metadata."),
             q("sparkles"), words({"smart", "finish", "effects", "polish"}),
             [&e] { e.applySmartFinish(); }},
            {q("Add Quiet Segment"),
             q("Mute music, click sounds, and key sounds in the selected range."),
             q("speaker.slash"), words({"segment", "mute", "music", "sound", "quiet"}),
             [&e] {
                 const auto [start, end] = CommandTable::quietRange(
                     e.playheadTime(), e.selectedRangeStart(), e.selectedRangeEnd(), e.duration());
                 e.addEffectSegment(start, end, EffectSegmentPreset::quiet);
                 e.setSelectedTool(EditorTool::effects);
             }},
        }};
}

CommandSection captions(EditorVM& e, const CommandCallbacks& c) {
    return {q("Captions"),
            {
                {q("Generate Captions"),
                 q("Create local captions from audio."),
                 q("waveform.and.magnifyingglass"),
                 {},
                 [&e] {
                     // Nothing while a transcription runs or without a recording to transcribe.
                     if (!e.isGeneratingCaptions() && e.canGenerateCaptions()) {
                         e.generateCaptions();
                     }
                 }},
                {q("Edit Transcript"),
                 q("Open caption rows and import/export captions."),
                 q("captions.bubble"),
                 {},
                 c.openCaptions},
                {q("Clean Filler Words"),
                 q("Remove ums, uhs, and repeated verbal fillers."),
                 q("text.badge.checkmark"),
                 {},
                 [&e] { e.cleanFillerWordsFromCaptions(false); }},
                {q("Cut Filler Pauses"),
                 q("Remove filler-only caption segments from the timeline."),
                 q("text.badge.minus"),
                 {},
                 [&e] { e.cleanFillerWordsFromCaptions(true); }},
                {q("Generate Chapters"),
                 q("Build viewer chapters from captions."),
                 q("list.bullet.rectangle"),
                 {},
                 [&e] { e.generateChaptersFromTranscript(); }},
            }};
}

CommandSection visuals(EditorVM& e, const CommandCallbacks& c) {
    auto layout = [&e](CameraLayoutMode m) { return [&e, m] { e.addCameraLayout(m); }; };
    auto overlay = [&e](OverlayType t) { return [&e, t] { e.addOverlay(t, e.playheadTime()); }; };
    return {q("Visuals"),
            {
                {q("Layout: Overlay"),
                 q("Use the standard screen with camera overlay."),
                 q("rectangle.inset.filled.and.person.filled"),
                 {},
                 layout(CameraLayoutMode::defaultOverlay)},
                {q("Layout: Camera"),
                 q("Switch to a full camera scene."),
                 q("person.crop.rectangle"),
                 {},
                 layout(CameraLayoutMode::cameraOnly)},
                {q("Layout: Screen"),
                 q("Hide camera for this section."),
                 q("display"),
                 {},
                 layout(CameraLayoutMode::screenOnly)},
                {q("Layout: Split"),
                 q("Show screen and camera side by side."),
                 q("rectangle.split.2x1"),
                 {},
                 layout(CameraLayoutMode::sideBySide)},
                {q("Add Blur Mask"),
                 q("Hide sensitive content at the playhead."),
                 q("rectangle.dashed"),
                 {},
                 overlay(OverlayType::blur)},
                {q("Add Highlight"),
                 q("Draw attention to an area."),
                 q("highlighter"),
                 {},
                 overlay(OverlayType::highlight)},
                {q("Add Spotlight"),
                 q("Dim everything outside a focus area."),
                 q("scope"),
                 {},
                 overlay(OverlayType::spotlight)},
                {q("Add Text Callout"),
                 q("Place an editable text overlay."),
                 q("text.bubble"),
                 {},
                 overlay(OverlayType::text)},
                {q("Add Intro/Outro Cards"),
                 q("Create polished story cards from project metadata."),
                 q("sparkles.tv"),
                 {},
                 [&e] { e.addSmartTitleCards(); }},
                {q("Add Section Card"),
                 q("Insert a lower-third title at the playhead."),
                 q("text.rectangle"),
                 {},
                 [&e] { e.addTitleCard(TitleCardKind::section, e.playheadTime()); }},
                {q("Enable Watermark"),
                 q("Show a small brand mark on exported video."),
                 q("seal"),
                 {},
                 [&e] {
                     e.changeProject([](RecordingProject& p) {
                         p.style.watermarkEnabled = true;
                         p.style.watermarkText = CommandTable::watermarkText(
                             p.style.watermarkText,
                             p.sharePageSettings ? p.sharePageSettings->creatorName : QString());
                     });
                 }},
                {q("Add Music"),
                 q("Choose a local music or audio file."),
                 q("music.note"),
                 {},
                 c.addMusic},
            }};
}

CommandSection audio(EditorVM& e) {
    auto style = [&e](std::function<void(StylePreset&)> change) {
        return [&e, change] { e.changeProject([&](RecordingProject& p) { change(p.style); }); };
    };
    return {q("Audio"),
            {
                {q("Enable Mic Cleanup"), q("Apply microphone noise gate during export."),
                 q("mic.badge.plus"), words({"microphone", "noise", "denoise", "voice", "cleanup"}),
                 style([](StylePreset& s) { s.micNoiseReductionEnabled = true; })},
                {q("Reduce Mic Noise"), q("Use a stronger microphone gate for noisy recordings."),
                 q("waveform.path.ecg"),
                 words({"microphone", "noise", "gate", "quiet", "voice", "denoise"}),
                 style([](StylePreset& s) {
                     s.micNoiseGateThreshold = -38.0f;
                     s.micNoiseReductionEnabled = true;
                 })},
                {q("Enable Click Sounds"), q("Render mouse click sounds in preview/export."),
                 q("cursorarrow.click.2"), words({"mouse", "sound", "click", "effects"}),
                 style([](StylePreset& s) { s.clickSoundEnabled = true; })},
                {q("Enable Key Sounds"), q("Render keyboard sounds in export audio."),
                 q("keyboard"), words({"keyboard", "sound", "keys", "effects"}),
                 style([](StylePreset& s) { s.keyboardSoundEnabled = true; })},
            }};
}

CommandSection cursorAndKeys(EditorVM& e) {
    auto style = [&e](std::function<void(StylePreset&)> change) {
        return [&e, change] { e.changeProject([&](RecordingProject& p) { change(p.style); }); };
    };
    return {
        q("Cursor and Keys"),
        {
            {q("Show Keyboard Badges"), q("Enable shortcut badges in preview and export."),
             q("keyboard.badge.eye"), words({"keys", "keyboard", "shortcut", "badge"}),
             [&e] {
                 e.changeProject([](RecordingProject& p) {
                     p.showKeyboardShortcuts = true;
                     p.style.showKeyboardShortcuts = true;
                 });
             }},
            {q("Hide Plain Keys"),
             q("Show only modified shortcuts like Command or Option combinations."),
             q("keyboard.badge.ellipsis"), words({"keys", "keyboard", "shortcut", "single"}),
             style([](StylePreset& s) { s.shortcutBadgeShowSingleKeys = false; })},
            {q("Show Plain Keys"), q("Show single-key badges as well as shortcut combinations."),
             q("keyboard.badge.eye"), words({"keys", "keyboard", "shortcut", "single"}),
             style([](StylePreset& s) { s.shortcutBadgeShowSingleKeys = true; })},
            {q("Hide Static Cursor"), q("Fade cursor when it stops moving unless clicking."),
             q("cursorarrow.motionlines"), words({"mouse", "cursor", "static", "hide"}),
             style([](StylePreset& s) { s.hideStaticCursor = true; })},
            {q("Keep Cursor Visible"), q("Always render cursor in preview and export."),
             q("cursorarrow"), words({"mouse", "cursor", "visible"}),
             style([](StylePreset& s) { s.hideStaticCursor = false; })},
        }};
}

CommandSection share(EditorVM& e, const CommandCallbacks& c) {
    return {q("Share"),
            {
                {q("Save Current Frame"),
                 q("Export a thumbnail PNG from the playhead."),
                 q("photo"),
                 {},
                 c.saveFrame},
                {q("Extract Raw Assets"),
                 q("Copy raw media and project JSON."),
                 q("shippingbox"),
                 {},
                 c.extractAssets},
                {q("Export"),
                 q("Render video, GIF, cloud upload, or local share page."),
                 q("square.and.arrow.up"),
                 {},
                 c.exportVideo},
                {q("Save Project"),
                 q("Persist local project changes."),
                 q("tray.and.arrow.down"),
                 {},
                 [&e, report = c.report] {
                     try {
                         e.saveProject();
                     } catch (...) {
                         if (report) {
                             report(QStringLiteral("Save failed: ") +
                                    errorMessage(std::current_exception()));
                         }
                     }
                 }},
            }};
}

bool contains(const QString& text, const QString& query) {
    return text.toLower().contains(query);
}

}  // namespace

QList<CommandSection> CommandTable::sections(EditorVM& editor, const CommandCallbacks& callbacks) {
    return {looks(editor),
            edit(editor),
            captions(editor, callbacks),
            visuals(editor, callbacks),
            audio(editor),
            cursorAndKeys(editor),
            share(editor, callbacks)};
}

QList<CommandSection> CommandTable::filtered(const QList<CommandSection>& sections,
                                             const QString& query) {
    const QString needle = query.trimmed().toLower();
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
    const double d = std::isfinite(duration) && duration > 0 ? duration : 0;
    const double from = std::min(start.value_or(playhead), end.value_or(playhead));
    const double to =
        std::min(d, std::max(start.value_or(playhead + 5), end.value_or(playhead + 5)));
    return {from, to};
}

QString CommandTable::watermarkText(const QString& current, const QString& creator) {
    if (!current.trimmed().isEmpty()) {
        return current;
    }
    const QString name = creator.trimmed();
    return name.isEmpty() ? QStringLiteral("QuillOrbit") : name;
}

}  // namespace quillorbit
