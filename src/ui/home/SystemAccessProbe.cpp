/*
 * Answers each readiness question by trying the resource itself. An Error thrown by the display or
 * sound query becomes an ordinary answer here, so callers have only the returned value to check.
 */
#include "ui/home/SystemAccessProbe.h"

#include "platform/audio/AudioDeviceList.h"
#include "platform/base/Error.h"
#include "platform/capture/CameraAccessProbe.h"
#include "platform/capture/DisplayCatalog.h"
#include "platform/desktop/EventAccessProbe.h"

namespace quillorbit {

bool SystemAccessProbe::screenRecording() {
    try {
        return !DisplayCatalog::displays().isEmpty();
    } catch (const Error&) {
        return false;
    }
}

AccessStatus SystemAccessProbe::microphone() {
    // Only whether the query throws matters: an empty device list still counts as authorized, and
    // a failure reads as unknown, not denied.
    try {
        (void)AudioDeviceList::query();
        return AccessStatus::authorized;
    } catch (const Error&) {
        return AccessStatus::unknown;
    }
}

AccessStatus SystemAccessProbe::camera() {
    return CameraAccessProbe::probe() == CameraAccess::granted ? AccessStatus::authorized
                                                               : AccessStatus::denied;
}

bool SystemAccessProbe::inputMonitoring() {
    return EventAccessProbe::canMonitorInput();
}

bool SystemAccessProbe::accessibility() {
    return EventAccessProbe::canMonitorInput();
}

}  // namespace quillorbit
