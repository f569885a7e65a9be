#pragma once

#include "platform/capture/DisplayCatalog.h"
#include "platform/desktop/AccessProbe.h"
#include "ui/common/Style.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillorbit {

// What the recording setup sheet's words depend on.
struct SetupState {
    std::optional<DisplayInfo> selectedDisplay;
    bool capturesSystemAudio = true;
    bool capturesMic = false;
    bool capturesWebcam = false;
    AccessStatus microphoneAuthorization = AccessStatus::notDetermined;
    AccessStatus cameraAuthorization = AccessStatus::notDetermined;
    bool inputMonitoringAuthorized = false;
    bool accessibilityAuthorized = false;
    QString selectedMicrophoneName;
    QString selectedCameraName;
};

// One line of the Ready Check panel.
struct ReadyCheckRow {
    QString symbol;
    QString title;
    QString value;
    bool operator==(const ReadyCheckRow&) const = default;
};

// What the camera preview section shows.
struct CameraSectionState {
    enum class Button { none, requestAccess, openSettings };
    QString statusLabel;
    NamedColor statusColor = NamedColor::secondary;
    bool showsLivePicture = false;
    QString placeholderSymbol;
    QString placeholderTitle;
    QString placeholderDetail;
    Button button = Button::none;
};

// The words, states and sizes of the recording setup sheet, apart from any widget.
class SetupTexts {
  public:
    // "Display HDMI-1": displays are named by their connector.
    static QString displayTitle(const DisplayInfo& display);
    // "1920x1080", without grouping separators.
    static QString displaySize(const DisplayInfo& display);

    static QString selectedDisplayStatus(const std::optional<DisplayInfo>& display);
    // The microphone's or camera's line: "Off", "Permission needed", "Will ask: <name>",
    // "<name>" or "Unknown".
    static QString deviceStatusText(bool layerOn, AccessStatus status, const QString& name);
    static QString keyboardCaptureStatusText(bool inputMonitoring, bool accessibility);
    static QList<ReadyCheckRow> readyCheckRows(const SetupState& state);

    static CameraSectionState cameraSection(bool capturesWebcam, AccessStatus authorization,
                                            const QString& cameraName);

    // The input-monitoring block: its status word and its explanation.
    static QString inputMonitoringWord(bool authorized);
    static QString inputMonitoringExplanation(bool accessibilityAuthorized);

    // The sheet's one message line: its own start error first, else the controller's message.
    static std::optional<QString> messageLine(const std::optional<QString>& startError,
                                              const std::optional<QString>& controllerMessage);

    // The level meter: the shown value (clamped to 0...1, not finite as 0), the width of its
    // filled part (at least 4) and what it reads aloud ("42 percent").
    static float meterValue(float level);
    static double meterFillWidth(float level, double availableWidth);
    static QString meterAccessibleValue(float level);
};

}  // namespace quillorbit
