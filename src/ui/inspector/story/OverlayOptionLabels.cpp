/*
 * Supplies the choices for the inspector's pickers as lists of integer and label, built anew on
 * each call. The picker functions name their cases in display order and pass them to options(),
 * which does the conversion. layoutButtons() stands apart: it keeps the enumeration type and adds
 * an icon name. Nothing is cached or shared between calls.
 */
#include "ui/inspector/story/OverlayOptionLabels.h"

#include <initializer_list>
#include <utility>

namespace quillorbit {

namespace {

// The callers have to name E, since the compiler can't deduce it from nested braces. Naming it
// also keeps cases of two enumerations out of one list.
template <class E>
QList<LabeledOption> options(std::initializer_list<std::pair<E, const char*>> cases) {
    QList<LabeledOption> list;
    for (const auto& [value, label] : cases) {
        // The integer means something only together with its own list, because cases of different
        // enumerations can have equal values. Cast it back to the enumeration the list was made
        // from. Labels are read as Latin-1, so characters outside it would come out wrong.
        list.append({static_cast<int>(value), QLatin1String(label)});
    }
    return list;
}

}  // namespace

QList<LabeledOption> OverlayOptionLabels::subtitlePositions() {
    using P = SubtitlePosition;
    return options<P>(
        {{P::bottomCenter, "Bottom"}, {P::middleCenter, "Middle"}, {P::topCenter, "Top"}});
}

QList<LabeledOption> OverlayOptionLabels::shortcutPositions() {
    using P = ShortcutPosition;
    return options<P>({{P::bottomCenter, "Bottom Center"},
                       {P::bottomLeft, "Bottom Left"},
                       {P::bottomRight, "Bottom Right"},
                       {P::topCenter, "Top Center"}});
}

QList<LabeledOption> OverlayOptionLabels::shortcutBadgeStyles() {
    using S = ShortcutBadgeStyle;
    return options<S>({{S::pillDark, "Dark Pill"},
                       {S::pillLight, "Light Pill"},
                       {S::minimal, "Minimal"},
                       {S::roundedRect, "Rounded"}});
}

QList<LabeledOption> OverlayOptionLabels::keyboardSoundStyles() {
    using S = KeyboardSoundStyle;
    return options<S>({{S::provided, "Provided"},
                       {S::soft, "Soft"},
                       {S::mechanical, "Mechanical"},
                       {S::custom, "Custom"}});
}

// Labels need not match the case names: typewriter is shown as "Clack". Code that looks for a
// choice should compare the value, not the text.
QList<LabeledOption> OverlayOptionLabels::clickSoundStyles() {
    using S = ClickSoundStyle;
    return options<S>({{S::provided, "Provided"},
                       {S::mouse, "Mouse"},
                       {S::trackpad, "Trackpad"},
                       {S::soft, "Soft"},
                       {S::typewriter, "Clack"},
                       {S::custom, "Custom"}});
}

// The case is spelled default_ because default is a C++ keyword; the label has no underscore.
QList<LabeledOption> OverlayOptionLabels::cursorStyles() {
    using S = CursorMovementStyle;
    return options<S>(
        {{S::rapid, "Rapid"}, {S::quick, "Quick"}, {S::default_, "Default"}, {S::slow, "Slow"}});
}

// Bottom right comes first here, while the watermark's corner list starts at top left, so the two
// lists can't stand in for each other by index.
QList<LabeledOption> OverlayOptionLabels::webcamPositions() {
    using P = WebcamPosition;
    return options<P>({{P::bottomRight, "Bottom Right"},
                       {P::bottomLeft, "Bottom Left"},
                       {P::topRight, "Top Right"},
                       {P::topLeft, "Top Left"}});
}

QList<LabeledOption> OverlayOptionLabels::webcamShapes() {
    using S = WebcamShape;
    return options<S>({{S::circle, "Circle"}, {S::roundedRect, "Rounded"}, {S::square, "Square"}});
}

// The mode keeps its own type here, so no cast back is needed when a button is used.
QList<LayoutButtonSpec> OverlayOptionLabels::layoutButtons() {
    using M = CameraLayoutMode;
    return {{M::defaultOverlay, QStringLiteral("Overlay"),
             QStringLiteral("rectangle.inset.filled.and.person.filled")},
            {M::cameraOnly, QStringLiteral("Camera"), QStringLiteral("person.crop.rectangle")},
            {M::screenOnly, QStringLiteral("Screen"), QStringLiteral("display")},
            {M::sideBySide, QStringLiteral("Split"), QStringLiteral("rectangle.split.2x1")}};
}

}  // namespace quillorbit
