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

// Writes the look's values into the style. Every value written lies inside the sanitiser's
// ranges, so a later repair keeps them; fields the look does not name keep their values.
void applyLook(EditorLookPreset look, StylePreset& style);

// Writes the look into the project's style and sets its flags: `studio` and `course` switch the
// keyboard badges on, and the subtitles too when the project has a captions file; every look
// switches the webcam on when the project has a webcam file. Does not sanitise, and touches no
// date, undo state or zoom.
void applyLook(EditorLookPreset look, RecordingProject& project);

}  // namespace quillorbit
