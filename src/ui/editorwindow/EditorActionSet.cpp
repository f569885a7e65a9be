/*
 * Fills an EditorActionRegistry with the editor's commands. install() wraps the registry in an
 * Adder and passes it through one helper per group; each helper pairs an id, title and symbol with
 * a lambda that calls the editor or its operations, sometimes with an enabling condition or keys.
 * The lambdas keep references to the editor and the operations and copies of the hooks, so those
 * two objects must outlive the actions. Finally the editor's change signals are forwarded to the
 * registry's stateChanged, which tells views such as the menu to ask again what is enabled.
 */
#include "ui/editorwindow/EditorActionSet.h"

#include "editor/EditorVM.h"
#include "model/EditorLookPreset.h"
#include "ui/commands/CommandTable.h"
#include "ui/commands/EditorActionRegistry.h"
#include "ui/editorwindow/EditorOperations.h"

#include <QKeySequence>

namespace quillorbit {

namespace {

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

// Adds actions that report nothing of their own (or report through the operations).
class Adder {
  public:
    Adder(EditorActionRegistry& registry) : registry_(registry) {}

    // Wraps a plain callback in the signature the registry expects: the surface that started the
    // action is ignored and the result is a plain done(). The strings are copied into QStrings, so
    // callers may pass pointers to temporaries. Leaving out `enabled` registers an empty function,
    // which states no condition.
    void operator()(const char* id, const char* title, const char* symbol,
                    std::function<void()> run, std::function<bool()> enabled = {},
                    QList<QKeySequence> keys = {}) {
        registry_.add({utf8(id), utf8(title), utf8(symbol), std::move(keys), std::move(enabled),
                       [run = std::move(run)](ActionSurface) {
                           // A hook the window left out arrives here as an empty function, and
                           // calling an empty std::function would throw.
                           if (run) {
                               run();
                           }
                           return ActionRun::done();
                       }});
    }

    // For actions with a result of their own: the callback learns which surface started it, and
    // its ActionRun is passed on unchanged. Such actions get neither a condition nor keys.
    void running(const char* id, const char* title, const char* symbol,
                 std::function<ActionRun(ActionSurface)> run) {
        registry_.add({utf8(id), utf8(title), utf8(symbol), {}, {}, std::move(run)});
    }

  private:
    EditorActionRegistry& registry_;
};

void addLooksAndTools(Adder& add, EditorVM& e) {
    for (const EditorLookPresetTexts& l : kEditorLookPresetTexts) {
        // Copied out of the table row so that the lambda holds the value, not a reference to the
        // loop variable.
        const EditorLookPreset look = l.look;
        const QString title = utf8("Apply ") + utf8(l.title) + utf8(" Look");
        // The id comes from the displayed title in lower case, so renaming a look also changes its
        // id, and whatever refers to that id must follow.
        const QString id = utf8("look.") + utf8(l.title).toLower();
        // The temporary byte arrays live until the end of this statement, long enough for the
        // Adder to copy them.
        add(id.toUtf8().constData(), title.toUtf8().constData(), l.systemImage,
            [&e, look] { e.applyLookPreset(look); });
    }
    const std::pair<const char*, EditorTool> tools[] = {
        {"Timeline Tool", EditorTool::timeline},
        {"Cut Tool", EditorTool::cut},
        {"Segment Effects Tool", EditorTool::effects},
        {"Speed Tool", EditorTool::speed},
        {"Manual Zoom Tool", EditorTool::zoom}};
    // Runs parallel to `tools`: entry i is the symbol of tool i. A new tool needs an entry in both
    // arrays and a higher loop bound.
    const char* symbols[] = {"timeline.selection", "scissors", "slider.horizontal.3", "speedometer",
                             "plus.magnifyingglass"};
    for (int i = 0; i < 5; ++i) {
        const EditorTool tool = tools[i].second;
        // Inner spaces stay in the id: "Timeline Tool" becomes "tool.timeline", but "Manual Zoom
        // Tool" becomes "tool.manual zoom".
        const QString id = utf8("tool.") + utf8(tools[i].first).toLower().remove(utf8(" tool"));
        add(id.toUtf8().constData(), tools[i].first, symbols[i],
            [&e, tool] { e.setSelectedTool(tool); });
    }
}

// A document setting the palette switches on or off.
void addSettings(Adder& add, EditorVM& e) {
    // Turns a change to the style alone into a complete action callback, so that each edit goes
    // through changeProject(). The change is copied into the callback because the action runs long
    // after this function has returned.
    const auto style = [&e](std::function<void(StylePreset&)> change) {
        return [&e, change] { e.changeProject([&](RecordingProject& p) { change(p.style); }); };
    };
    add("audio.micCleanup", "Enable Mic Cleanup", "mic.badge.plus",
        style([](StylePreset& s) { s.micNoiseReductionEnabled = true; }));
    // Sets the gate threshold and also turns on the same noise reduction flag as
    // "audio.micCleanup", so it works without running that action first.
    add("audio.reduceMicNoise", "Reduce Mic Noise", "waveform.path.ecg", style([](StylePreset& s) {
            s.micNoiseGateThreshold = -38.0f;
            s.micNoiseReductionEnabled = true;
        }));
    add("audio.clickSounds", "Enable Click Sounds", "cursorarrow.click.2",
        style([](StylePreset& s) { s.clickSoundEnabled = true; }));
    add("audio.keySounds", "Enable Key Sounds", "keyboard",
        style([](StylePreset& s) { s.keyboardSoundEnabled = true; }));
    // The flag exists on both the project and its style, and the two are set together in one
    // change. The `style` helper reaches only the style, so it cannot be used here.
    add("keys.showBadges", "Show Keyboard Badges", "keyboard.badge.eye", [&e] {
        e.changeProject([](RecordingProject& p) {
            p.showKeyboardShortcuts = true;
            p.style.showKeyboardShortcuts = true;
        });
    });
    // Hide and show are two actions that set a fixed value, not one toggle, so running either
    // twice gives the same result.
    add("keys.hidePlain", "Hide Plain Keys", "keyboard.badge.ellipsis",
        style([](StylePreset& s) { s.shortcutBadgeShowSingleKeys = false; }));
    add("keys.showPlain", "Show Plain Keys", "keyboard.badge.eye",
        style([](StylePreset& s) { s.shortcutBadgeShowSingleKeys = true; }));
    add("cursor.hideStatic", "Hide Static Cursor", "cursorarrow.motionlines",
        style([](StylePreset& s) { s.hideStaticCursor = true; }));
    add("cursor.keepVisible", "Keep Cursor Visible", "cursorarrow",
        style([](StylePreset& s) { s.hideStaticCursor = false; }));
    // The text is worked out when the action runs, from the current watermark text and the creator
    // name; without share page settings the name is an empty string.
    add("visuals.watermark", "Enable Watermark", "seal", [&e] {
        e.changeProject([](RecordingProject& p) {
            p.style.watermarkEnabled = true;
            p.style.watermarkText = CommandTable::watermarkText(
                p.style.watermarkText,
                p.sharePageSettings ? p.sharePageSettings->creatorName : QString());
        });
    });
}

void addVisuals(Adder& add, EditorOperations& ops, const std::function<double()>& time) {
    EditorVM& e = ops.editor();
    const std::tuple<const char*, const char*, const char*, CameraLayoutMode> layouts[] = {
        {"layout.overlay", "Layout: Overlay", "rectangle.inset.filled.and.person.filled",
         CameraLayoutMode::defaultOverlay},
        {"layout.camera", "Layout: Camera", "person.crop.rectangle", CameraLayoutMode::cameraOnly},
        {"layout.screen", "Layout: Screen", "display", CameraLayoutMode::screenOnly},
        {"layout.split", "Layout: Split", "rectangle.split.2x1", CameraLayoutMode::sideBySide},
    };
    // `mode = mode` makes a copy by value: C++17 lambdas cannot capture a structured binding
    // directly, and the array is gone once this function returns.
    for (const auto& [id, title, symbol, mode] : layouts) {
        add(id, title, symbol, [&e, mode = mode] { e.addCameraLayout(mode); });
    }
    const std::tuple<const char*, const char*, const char*, OverlayType> overlays[] = {
        {"overlay.blur", "Add Blur Mask", "rectangle.dashed", OverlayType::blur},
        {"overlay.highlight", "Add Highlight", "highlighter", OverlayType::highlight},
        {"overlay.spotlight", "Add Spotlight", "scope", OverlayType::spotlight},
        {"overlay.text", "Add Text Callout", "text.bubble", OverlayType::text},
    };
    for (const auto& [id, title, symbol, type] : overlays) {
        // `time` is captured by copy, since the caller's function object is a local of install().
        // It is called when the action runs, so the overlay lands at the time shown then.
        add(id, title, symbol, [&ops, time, type = type] { ops.addOverlay(type, time()); });
    }
    add("visuals.storyCards", "Add Intro/Outro Cards", "sparkles.tv",
        [&e] { e.addSmartTitleCards(); });
    // Takes the editor's playhead directly, not the hooks' current time that the overlays use.
    add("visuals.sectionCard", "Add Section Card", "text.rectangle",
        [&e] { e.addTitleCard(TitleCardKind::section, e.playheadTime()); });
}

void addEdits(Adder& add, EditorOperations& ops, const std::function<double()>& time) {
    EditorVM& e = ops.editor();
    // Shared by the three "range." actions; it is evaluated on each query, so it follows the
    // selection as it changes.
    const auto hasRange = [&ops] { return ops.selectedRange().has_value(); };
    add("finish.smartFinish", "Smart Finish", "wand.and.stars", [&ops] { ops.smartFinish(); });
    add("zoom.add", "Add Zoom", "plus.magnifyingglass", [&ops, time] { ops.addZoom(time()); });
    add("zoom.regenerate", "Regenerate Auto Zooms", "wand.and.stars",
        [&e] { e.regenerateAutomaticZooms(true); });
    add(
        "range.cut", "Cut Selection", "scissors", [&ops] { ops.cutSelectedRange(); }, hasRange);
    add(
        "range.hideCursor", "Hide Cursor in Selection", "cursorarrow.slash",
        [&ops] { ops.hideCursorInSelectedRange(); }, hasRange);
    add(
        "range.quiet", "Quiet Segment", "speaker.slash",
        [&ops] { ops.addQuietSegmentInSelectedRange(); }, hasRange);
    // Unlike "range.quiet" this needs no selection: quietRange() works out the segment from the
    // playhead, the two possibly unset range ends and the duration. The effects tool is selected
    // afterwards.
    add("effects.quietHere", "Add Quiet Segment", "speaker.slash", [&e] {
        const auto [start, end] = CommandTable::quietRange(e.playheadTime(), e.selectedRangeStart(),
                                                           e.selectedRangeEnd(), e.duration());
        e.addEffectSegment(start, end, EffectSegmentPreset::quiet);
        e.setSelectedTool(EditorTool::effects);
    });
    add("typing.speedUp", "Speed Up Typing", "keyboard.badge.ellipsis",
        [&ops] { ops.speedUpTyping(); });
}

void addCaptionsAndMusic(Adder& add, EditorOperations& ops, const EditorActionHooks& hooks) {
    EditorVM& e = ops.editor();
    // The second condition keeps a new transcription from being started while one is running;
    // isGeneratingCaptionsChanged, connected in install(), makes views check it again.
    add(
        "captions.generate", "Generate Captions", "captions.bubble",
        [&ops] { ops.generateCaptions(); },
        [&e] { return e.canGenerateCaptions() && !e.isGeneratingCaptions(); });
    add("captions.edit", "Edit Transcript", "text.bubble", hooks.openCaptions);
    // Same editor call as "captions.cutFillerPauses" below; the two differ just in the flag they
    // pass.
    add("captions.cleanFillers", "Clean Filler Words", "text.badge.checkmark",
        [&e] { e.cleanFillerWordsFromCaptions(false); });
    add("captions.cutFillerPauses", "Cut Filler Pauses", "text.badge.minus",
        [&e] { e.cleanFillerWordsFromCaptions(true); });
    add("chapters.generate", "Generate Chapters", "list.bullet.rectangle",
        [&e] { e.generateChaptersFromTranscript(); });
    add("music.add", "Add Music", "music.note", [&ops] { ops.selectBackgroundMusic(); });
    // Enabled while the style holds a background music URL. EditorActionsMenu looks for this id by
    // name and hides its row while the action is disabled, so the two must stay in step.
    add(
        "music.remove", "Remove Music", "speaker.slash", [&ops] { ops.removeMusic(); },
        [&e] { return e.project().style.backgroundMusicURL.has_value(); });
}

void addShare(Adder& add, EditorOperations& ops, const EditorActionHooks& hooks) {
    add("frame.copy", "Copy Current Frame", "photo.on.rectangle",
        [&ops] { ops.copyCurrentFrame(); });
    // Registered through running() because the operation needs to know where it was started and
    // returns its own result.
    add.running("frame.save", "Save Current Frame", "photo",
                [&ops](ActionSurface from) { return ops.saveThumbnail(from); });
    add.running("assets.extract", "Extract Raw Assets", "shippingbox",
                [&ops](ActionSurface from) { return ops.exportRawAssets(from); });
    add("project.save", "Save Project", "tray.and.arrow.down", [&ops] { ops.saveProject(); });
    add("project.export", "Export", "square.and.arrow.up", hooks.exportVideo);
}

// The window's own keys (no Ctrl, Alt or Super; Shift only where it says so).
void addKeys(Adder& add, EditorOperations& ops, const EditorActionHooks& hooks) {
    EditorVM& e = ops.editor();
    using Move = EditorOperations::Move;
    add("view.fullPreview", "Full Preview", "", hooks.fullPreview, {}, {QKeySequence(Qt::Key_F)});
    add("selection.delete", "Delete Selected Item", "trash",
        [&ops] { ops.deleteSelectedTimelineItem(); }, {},
        {QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::Key_Delete)});
    // Either end of a range is enough here, so a half-made selection can also be cleared.
    add(
        "selection.clear", "Clear Selection", "", [&ops] { ops.clearSelection(); },
        [&e] { return e.selectedTimelineItem() || e.selectedRangeStart() || e.selectedRangeEnd(); },
        {QKeySequence(Qt::Key_Escape)});
    const std::tuple<const char*, const char*, Move, Qt::Key> moves[] = {
        {"selection.moveLeft", "Move Left", Move::left, Qt::Key_Left},
        {"selection.moveRight", "Move Right", Move::right, Qt::Key_Right},
        {"selection.moveUp", "Move Up", Move::up, Qt::Key_Up},
        {"selection.moveDown", "Move Down", Move::down, Qt::Key_Down},
    };
    for (const auto& [id, title, move, key] : moves) {
        add(id, title, "", [&ops, move = move] { ops.handleMove(move); }, {}, {QKeySequence(key)});
    }
    // The flag says whether to shorten: true trims, false extends. Shift keeps these two apart
    // from the plain arrow moves above.
    add("selection.shortenEnd", "Trim End", "", [&ops] { ops.changeSelectedEnd(true); }, {},
        {QKeySequence(Qt::ShiftModifier | Qt::Key_Left)});
    add("selection.lengthenEnd", "Extend End", "", [&ops] { ops.changeSelectedEnd(false); }, {},
        {QKeySequence(Qt::ShiftModifier | Qt::Key_Right)});
}

}  // namespace

// Meant to run once for a registry and its operations: a second call would add the actions again
// and double the signal connections.
void EditorActionSet::install(EditorActionRegistry& registry, EditorOperations& operations,
                              EditorActionHooks hooks) {
    EditorVM& editor = operations.editor();
    // The choice between hook and playhead is made on each call, so actions get the time of the
    // moment they run. The hook is copied, the editor is held by reference.
    const std::function<double()> time = [&editor, current = hooks.currentTime] {
        return current ? current() : editor.playheadTime();
    };
    Adder add(registry);
    addLooksAndTools(add, editor);
    addEdits(add, operations, time);
    addCaptionsAndMusic(add, operations, hooks);
    addVisuals(add, operations, time);
    addSettings(add, editor);
    addShare(add, operations, hooks);
    addKeys(add, operations, hooks);
    // What enables an action: the range, a running transcription, the document.
    for (auto signal : {&EditorVM::selectedRangeStartChanged, &EditorVM::selectedRangeEndChanged,
                        &EditorVM::isGeneratingCaptionsChanged, &EditorVM::projectChanged,
                        &EditorVM::selectedTimelineItemChanged}) {
        // Connects signal to signal, with no slot between. Qt drops the connection when either
        // object is destroyed.
        QObject::connect(&editor, signal, &registry, &EditorActionRegistry::stateChanged);
    }
}

}  // namespace quillorbit
