/*
 * Supplies the labels and status sentences that the look cards show, pairing enum values with text
 * and looking up a look's entry in the shared table.
 */
#include "ui/inspector/look/LookCardTexts.h"

namespace quillorbit {

QList<std::pair<PreviewRenderMode, QString>> LookCardTexts::previewModes() {
    return {{PreviewRenderMode::quality, QStringLiteral("Quality")},
            {PreviewRenderMode::performance, QStringLiteral("Performance")},
            {PreviewRenderMode::powerSaving, QStringLiteral("Power")}};
}

QList<std::pair<BackgroundType, QString>> LookCardTexts::backgroundTypes() {
    return {{BackgroundType::solid, QStringLiteral("Solid")},
            {BackgroundType::gradient, QStringLiteral("Gradient")},
            {BackgroundType::image, QStringLiteral("Image")}};
}

// Searches the table in order and falls back to its first entry for an unlisted look, so the
// returned reference is valid for any argument.
const EditorLookPresetTexts& LookCardTexts::textsOf(EditorLookPreset look) {
    for (const EditorLookPresetTexts& texts : kEditorLookPresetTexts) {
        if (texts.look == look) {
            return texts;
        }
    }
    return kEditorLookPresetTexts[0];
}

QString LookCardTexts::lookApplied(EditorLookPreset look) {
    return QStringLiteral("Applied %1 look.").arg(QLatin1String(textsOf(look).title));
}

}  // namespace quillorbit
