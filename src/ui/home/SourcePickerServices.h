#pragma once

#include "platform/audio/MicrophoneLevelMonitor.h"
#include "platform/capture/CameraPreviewBackend.h"
#include "platform/capture/DisplayCatalog.h"
#include "platform/desktop/AccessProbe.h"
#include "platform/desktop/InfoDictionary.h"

#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace quillorbit {

// What the recording setup sheet asks of the system, injected so its rules run on fakes.
struct SourcePickerServices {
    std::shared_ptr<AccessProbe> access;
    // The displays of the X server; throws Error. Blocks: called off the main thread.
    std::function<QList<DisplayInfo>()> listDisplays;
    // A still of a display's whole contents; throws Error. Blocks: called off the main thread.
    std::function<QImage(const DisplayInfo&)> grabStill;
    // Opens the settings application at a privacy anchor; false when none could be opened.
    std::function<bool(const QString& anchor)> openSettingsPane;
    std::function<std::shared_ptr<MicrophoneLevelMonitor>()> makeLevelMonitor;
    std::function<std::unique_ptr<CameraPreviewBackend>()> makeCameraBackend;
    // Where the usage descriptions are read.
    InfoDictionary info;
    // How long after a settings pane opened the access is read again.
    int recheckDelayMs = 800;

    // This machine: X11, PulseAudio, V4L2, the settings launcher, the recordings folder.
    static SourcePickerServices system();
};

}  // namespace quillorbit
