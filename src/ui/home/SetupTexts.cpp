/*
 * Turns plain values about displays, permissions and switches into the words, colours and numbers
 * that the setup sheet shows. The functions are static and depend on their arguments alone, so
 * they need no order of calls. readyCheckRows composes its lines from the smaller status
 * functions, and both the fill width and the spoken value of the meter go through meterValue, so
 * they agree on odd input.
 */
#include "ui/home/SetupTexts.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

QString SetupTexts::displayTitle(const DisplayInfo& display) {
    return QStringLiteral("Display ") + display.name;
}

QString SetupTexts::displaySize(const DisplayInfo& display) {
    return QString::number(display.width()) + QLatin1Char('x') + QString::number(display.height());
}

QString SetupTexts::selectedDisplayStatus(const std::optional<DisplayInfo>& display) {
    if (!display) {
        return QStringLiteral("Select a display");
    }
    return displayTitle(*display) + QStringLiteral(", ") + displaySize(*display);
}

QString SetupTexts::deviceStatusText(bool layerOn, AccessStatus status, const QString& name) {
    // The switch wins over the permission: a layer that is off reads Off even when access is
    // denied.
    if (!layerOn) {
        return QStringLiteral("Off");
    }
    switch (status) {
        case AccessStatus::restricted:
        case AccessStatus::denied:
            return QStringLiteral("Permission needed");
        case AccessStatus::notDetermined:
            return QStringLiteral("Will ask: ") + name;
        case AccessStatus::authorized:
            return name;
        // Leaves the switch for the Unknown text below, which also covers a value outside the
        // listed cases.
        case AccessStatus::unknown:
            break;
    }
    return QStringLiteral("Unknown");
}

QString SetupTexts::keyboardCaptureStatusText(bool inputMonitoring, bool accessibility) {
    if (inputMonitoring) {
        return QStringLiteral("Ready: Input Monitoring");
    }
    // Accessibility alone does not count as ready; it only changes the wording from Permission
    // needed to Needs Input Monitoring.
    return accessibility ? QStringLiteral("Needs Input Monitoring")
                         : QStringLiteral("Permission needed");
}

QList<ReadyCheckRow> SetupTexts::readyCheckRows(const SetupState& s) {
    // The result has five rows in a fixed order: a layer that is off keeps its row with the value
    // Off, so positions do not shift.
    return {
        {QStringLiteral("display"), QStringLiteral("Screen"),
         selectedDisplayStatus(s.selectedDisplay)},
        {QStringLiteral("speaker.wave.2"), QStringLiteral("System Audio"),
         s.capturesSystemAudio ? QStringLiteral("On, embedded in screen movie")
                               : QStringLiteral("Off")},
        {QStringLiteral("mic"), QStringLiteral("Microphone"),
         deviceStatusText(s.capturesMic, s.microphoneAuthorization, s.selectedMicrophoneName)},
        {QStringLiteral("keyboard"), QStringLiteral("Input Monitoring"),
         keyboardCaptureStatusText(s.inputMonitoringAuthorized, s.accessibilityAuthorized)},
        {QStringLiteral("camera"), QStringLiteral("Camera"),
         deviceStatusText(s.capturesWebcam, s.cameraAuthorization, s.selectedCameraName)},
    };
}

CameraSectionState SetupTexts::cameraSection(bool capturesWebcam, AccessStatus authorization,
                                             const QString& cameraName) {
    CameraSectionState state;
    if (!capturesWebcam) {
        state.statusLabel = QStringLiteral("Off");
        state.statusColor = NamedColor::secondary;
        state.placeholderSymbol = QStringLiteral("camera.slash");
        state.placeholderTitle = QStringLiteral("Camera off");
        state.placeholderDetail =
            QStringLiteral("Turn on Webcam to see a live camera preview before recording.");
        return state;
    }
    if (authorization == AccessStatus::authorized) {
        state.statusLabel = QStringLiteral("Live");
        state.statusColor = NamedColor::green;
        // With the live picture on, the placeholder texts stay empty and the button stays at none.
        state.showsLivePicture = true;
        return state;
    }
    state.statusLabel = QStringLiteral("Needs Permission");
    state.statusColor = NamedColor::orange;
    state.placeholderSymbol = QStringLiteral("lock.shield");
    state.placeholderTitle = QStringLiteral("Camera permission needed");
    state.placeholderDetail =
        QStringLiteral("Allow camera access to preview and record ") + cameraName + u'.';
    // Only an undecided status can still be asked for. Denied, restricted and unknown lead to the
    // settings button.
    state.button = authorization == AccessStatus::notDetermined
                       ? CameraSectionState::Button::requestAccess
                       : CameraSectionState::Button::openSettings;
    return state;
}

QString SetupTexts::inputMonitoringWord(bool authorized) {
    return authorized ? QStringLiteral("Ready") : QStringLiteral("Needs Access");
}

QString SetupTexts::inputMonitoringExplanation(bool accessibilityAuthorized) {
    if (accessibilityAuthorized) {
        return QStringLiteral(
            "Accessibility is enabled, but Input Monitoring is still required for reliable click "
            "tracking and key badges.");
    }
    return QStringLiteral(
        "Input Monitoring records global clicks for auto zoom plus shortcuts for editor badges "
        "and export. Accessibility is only a secondary fallback for limited in-app key events.");
}

std::optional<QString> SetupTexts::messageLine(const std::optional<QString>& startError,
                                               const std::optional<QString>& controllerMessage) {
    // An empty string counts as no message, so an empty start error does not hide the
    // controller's.
    if (startError && !startError->isEmpty()) {
        return startError;
    }
    if (controllerMessage && !controllerMessage->isEmpty()) {
        return controllerMessage;
    }
    return std::nullopt;
}

float SetupTexts::meterValue(float level) {
    // std::clamp would pass NaN through, since its comparisons are false for it. Positive infinity
    // also becomes 0 here and not 1.
    if (!std::isfinite(level)) {
        return 0;
    }
    return std::clamp(level, 0.0f, 1.0f);
}

double SetupTexts::meterFillWidth(float level, double availableWidth) {
    // With 120 available, 0.5 fills 60, while 0.01 would give 1.2 and is raised to 4. The floor
    // also holds when less than 4 is available.
    return std::max(4.0, availableWidth * static_cast<double>(meterValue(level)));
}

QString SetupTexts::meterAccessibleValue(float level) {
    // The cast cuts the fraction off: 0.426 gives about 42.6 and reads as 42 percent.
    const int percent = static_cast<int>(meterValue(level) * 100.0f);
    return QString::number(percent) + QStringLiteral(" percent");
}

}  // namespace quillorbit
