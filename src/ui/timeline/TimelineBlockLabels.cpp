/*
 * Maps model values to the short texts and symbol names shown in the timeline. Labels for single
 * items prefer the user's own text and fall back to the title of the item's kind or type. The
 * functions keep no state, so they can be called in any order.
 */
#include "ui/timeline/TimelineBlockLabels.h"

#include "export/SharePageHtml.h"
#include "model/EffectSegment.h"

namespace quillorbit {

// Trimming serves just the blank test; a title such as " Hello " is returned with its spaces,
// unlike the text in overlayLabel().
QString TimelineBlockLabels::titleCardLabel(const TitleCardSegment& card) {
    return card.title.trimmed().isEmpty() ? titleOf(card.kind) : card.title;
}

QString TimelineBlockLabels::titleOf(TitleCardKind kind) {
    return SharePageHtml::kindTitle(kind);
}

QString TimelineBlockLabels::titleOf(TitleCardStyle style) {
    // No default case, so compilers can warn when a new enumerator is left out here; a value
    // outside the enum falls through to the empty string. The other switches below follow the same
    // pattern.
    switch (style) {
        case TitleCardStyle::cinematic:
            return QStringLiteral("Cinematic");
        case TitleCardStyle::clean:
            return QStringLiteral("Clean");
        case TitleCardStyle::gradient:
            return QStringLiteral("Gradient");
        case TitleCardStyle::lowerThird:
            return QStringLiteral("Lower Third");
    }
    return {};
}

QString TimelineBlockLabels::titleOf(CameraLayoutMode mode) {
    switch (mode) {
        case CameraLayoutMode::defaultOverlay:
            return QStringLiteral("Overlay");
        case CameraLayoutMode::cameraOnly:
            return QStringLiteral("Camera");
        case CameraLayoutMode::screenOnly:
            return QStringLiteral("Screen");
        case CameraLayoutMode::sideBySide:
            return QStringLiteral("Split");
    }
    return {};
}

// Gives an icon name, not display text, so it must not be translated or reworded like the titles.
QString TimelineBlockLabels::symbolOf(CameraLayoutMode mode) {
    switch (mode) {
        case CameraLayoutMode::defaultOverlay:
            return QStringLiteral("rectangle.inset.filled.and.person.filled");
        case CameraLayoutMode::cameraOnly:
            return QStringLiteral("person.crop.rectangle");
        case CameraLayoutMode::screenOnly:
            return QStringLiteral("display");
        case CameraLayoutMode::sideBySide:
            return QStringLiteral("rectangle.split.2x1");
    }
    return {};
}

QString TimelineBlockLabels::titleOf(OverlayType type) {
    switch (type) {
        case OverlayType::blur:
            return QStringLiteral("Blur");
        case OverlayType::highlight:
            return QStringLiteral("Highlight");
        case OverlayType::spotlight:
            return QStringLiteral("Spotlight");
        case OverlayType::text:
            return QStringLiteral("Text");
    }
    return {};
}

QString TimelineBlockLabels::symbolOf(OverlayType type) {
    switch (type) {
        case OverlayType::blur:
            return QStringLiteral("rectangle.dashed");
        case OverlayType::highlight:
            return QStringLiteral("highlighter");
        case OverlayType::spotlight:
            return QStringLiteral("circle.dashed");
        case OverlayType::text:
            return QStringLiteral("textformat");
    }
    return {};
}

QString TimelineBlockLabels::titleOf(EffectSegmentPreset preset) {
    // The name the preset gives a segment.
    EffectSegment segment;
    // Applies the preset to a throwaway segment and reads the name back, so menu titles follow
    // applyPreset() without a second list to maintain.
    applyPreset(preset, segment);
    return segment.name;
}

QString TimelineBlockLabels::overlayLabel(const OverlayElement& overlay) {
    const QString text = overlay.text.trimmed();
    // A text overlay holding "  Hi " is labelled "Hi", and one with just spaces "Text". For other
    // types any stored text is ignored: a blur overlay reads "Blur".
    return overlay.type == OverlayType::text && !text.isEmpty() ? text : titleOf(overlay.type);
}

QString TimelineBlockLabels::titleOf(EditAction::EditType type) {
    switch (type) {
        case EditAction::EditType::cut:
            return QStringLiteral("Cut");
        case EditAction::EditType::speedChange:
            return QStringLiteral("Speed");
        case EditAction::EditType::hideCursor:
            return QStringLiteral("Hide Cursor");
    }
    return {};
}

QString TimelineBlockLabels::zoomLabel(const ZoomSegment& segment) {
    // Compares with a default-constructed Rect, so a rectangle that differs in any way reads
    // "Zoom".
    return segment.zoomRect == Rect() ? QStringLiteral("Full") : QStringLiteral("Zoom");
}

QString TimelineBlockLabels::menuText(const QString& text) {
    // replace() edits in place, so it works on a copy: "A & B" becomes "A && B". Use the result
    // for menu labels, not for matching.
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace quillorbit
