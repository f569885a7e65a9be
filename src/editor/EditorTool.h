#pragma once

#include "model/JsonReader.h"

#include <span>

namespace quillorbit {

// The tool panel shown under the editor's preview. Stored and compared by its name.
enum class EditorTool { timeline, cut, effects, speed, zoom };

inline constexpr EnumName<EditorTool> kEditorToolNames[] = {
    {EditorTool::timeline, "timeline"}, {EditorTool::cut, "cut"},
    {EditorTool::effects, "effects"},   {EditorTool::speed, "speed"},
    {EditorTool::zoom, "zoom"},
};
constexpr std::span<const EnumName<EditorTool>> namesOf(EditorTool) {
    return kEditorToolNames;
}
inline QString toString(EditorTool e) {
    return enumName(namesOf(e), e);
}

}  // namespace quillorbit
