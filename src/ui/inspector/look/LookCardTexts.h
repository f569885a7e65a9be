#pragma once

#include "editor/PreviewRenderMode.h"
#include "model/EditorLookPreset.h"
#include "model/StyleEnums.h"

#include <QList>
#include <QString>

#include <utility>

namespace quillorbit {

// The option labels and sentences of the preview, look, depth, Quick Looks and background
// cards. Pure.
class LookCardTexts {
  public:
    // Every case in declaration order with its label.
    static QList<std::pair<PreviewRenderMode, QString>> previewModes();
    static QList<std::pair<BackgroundType, QString>> backgroundTypes();
    static QString previewNote() {
        return QStringLiteral(
            "Performance disables heavier preview effects only. Export still uses full quality.");
    }
    // The status after a Quick Look was pressed; it names the look's short title.
    static QString lookApplied(EditorLookPreset look);
    static const EditorLookPresetTexts& textsOf(EditorLookPreset look);
};

}  // namespace quillorbit
