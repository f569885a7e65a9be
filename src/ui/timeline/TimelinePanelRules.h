#pragma once

#include "model/RecordingProject.h"

#include <QString>

#include <optional>

namespace quillorbit {

class EditorVM;

// The timeline panel's rules without widgets: which rows it shows and how high it is, the zoom
// and height settings in their effective forms and steps, and the texts of the audio rows.
class TimelinePanelRules {
  public:
    TimelinePanelRules() = delete;

    static inline const QString kZoomScaleKey = QStringLiteral("QuillOrbit.Timeline.ZoomScale");
    static inline const QString kHeightKey = QStringLiteral("QuillOrbit.Timeline.Height");
    static constexpr double kDefaultZoomScale = 1;
    static constexpr double kMinZoomScale = 1;
    static constexpr double kMaxZoomScale = 8;
    static constexpr double kZoomStep = 1.25;
    static constexpr double kDefaultHeight = 320;
    static constexpr double kMinHeight = 220;
    static constexpr double kMaxHeight = 520;
    static constexpr double kCompactScrollHeight = 190;
    static constexpr double kDividerHeight = 14;
    static constexpr double kControlsHeight = 34;

    // The optional rows (each shown exactly when its flag is set).
    struct Rows {
        bool titleCards = false;
        bool effectSegments = false;  // the effects tool is selected or there are segments
        bool overlays = false;
        bool keyPresses = false;
        bool cameraLayouts = false;  // the project has a webcam movie
        bool microphone = false;
        bool music = false;

        static Rows of(const EditorVM& editor);
    };

    // Zoom: 1 when not finite, else clamped to 1…8. Height: 320 when not finite, else clamped
    // to 220…520.
    static double effectiveZoomScale(double stored);
    static double effectiveHeight(double stored);
    // What the zoom buttons and the slider store.
    static double zoomedIn(double stored);
    static double zoomedOut(double stored);
    static double sliderZoomScale(double value);
    // What a height drag stores: the height at its start less the drag's downward travel.
    static double draggedHeight(double startHeight, double translationY);

    // The content height in points, what the scroll area shows of it and the whole panel.
    static double contentHeight(const Rows& rows, bool compact);
    static double scrollHeight(double contentHeight, bool compact, double storedHeight);
    static double viewportHeight(double scrollHeight, bool compact);

    // The audio rows' texts.
    static QString mainAudioTitle(const RecordingProject& project);
    static std::optional<QString> mainAudioTrailingText(const RecordingProject& project);
    static std::optional<QString> editSummary(const QList<EditAction>& editActions);
    static std::optional<QString> musicTrailingText(const RecordingProject& project,
                                                    double musicDuration);
    // The scale label ("%.1fx").
    static QString zoomLabel(double stored);
};

}  // namespace quillorbit
