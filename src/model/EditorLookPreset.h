#pragma once

#include "model/JsonReader.h"

#include <QString>

#include <span>

namespace quillorbit {

struct RecordingProject;
struct StylePreset;

// The built-in looks: one-click styles that overwrite a fixed set of style fields with values
// chosen to work together. A look is never stored; the project keeps only what it wrote.
enum class EditorLookPreset {
    studio,
    productDemo,
    creator,
    course,
    minimal,
    social,
    crispLight,
    graphite,
    oceanGlass
};
inline constexpr EnumName<EditorLookPreset> kEditorLookPresetNames[] = {
    {EditorLookPreset::studio, "studio"},         {EditorLookPreset::productDemo, "productDemo"},
    {EditorLookPreset::creator, "creator"},       {EditorLookPreset::course, "course"},
    {EditorLookPreset::minimal, "minimal"},       {EditorLookPreset::social, "social"},
    {EditorLookPreset::crispLight, "crispLight"}, {EditorLookPreset::graphite, "graphite"},
    {EditorLookPreset::oceanGlass, "oceanGlass"},
};
constexpr std::span<const EnumName<EditorLookPreset>> namesOf(EditorLookPreset) {
    return kEditorLookPresetNames;
}

// What a look is shown as: its short title, a one-line description and its symbol name.
struct EditorLookPresetTexts {
    EditorLookPreset look;
    const char* title;
    const char* subtitle;
    const char* systemImage;
};
inline constexpr EditorLookPresetTexts kEditorLookPresetTexts[] = {
    {EditorLookPreset::studio, "Studio", "Signature QuillOrbit focus, cursor, depth, and badges.",
     "wand.and.stars"},
    {EditorLookPreset::productDemo, "Product", "Balanced zoom, polished background, subtle cursor.",
     "sparkles"},
    {EditorLookPreset::creator, "Creator", "Camera-first styling with warmer facecam polish.",
     "person.crop.rectangle"},
    {EditorLookPreset::course, "Course", "Readable captions, keyboard badges, steady camera.",
     "graduationcap"},
    {EditorLookPreset::minimal, "Minimal", "Clean source frame with very light effects.",
     "rectangle"},
    {EditorLookPreset::social, "Social", "Punchier cursor, tighter padding, strong subtitles.",
     "rectangle.portrait"},
    {EditorLookPreset::crispLight, "Crisp", "Light studio background with sharp product contrast.",
     "sun.max"},
    {EditorLookPreset::graphite, "Graphite", "Neutral pro backdrop with strong depth and focus.",
     "square.stack.3d.up"},
    {EditorLookPreset::oceanGlass, "Ocean", "Fresh blue-green gradient with clean camera polish.",
     "drop"},
};

// Writes the look's values into the style. Every value written lies inside the sanitiser's
// ranges, so a later repair keeps them; fields the look does not name keep their values.
void applyLook(EditorLookPreset look, StylePreset& style);

// Writes the look into the project's style and sets its flags: `studio` and `course` switch the
// keyboard badges on, and the subtitles too when the project has a captions file; every look
// switches the webcam on when the project has a webcam file. Does not sanitise, and touches no
// date, undo state or zoom.
void applyLook(EditorLookPreset look, RecordingProject& project);

}  // namespace quillorbit
