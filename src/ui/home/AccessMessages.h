#pragma once

#include "model/PrivacyPermissions.h"
#include "platform/desktop/AccessProbe.h"

#include <QString>

#include <optional>

namespace quillorbit {

// What one optional device layer (microphone or webcam) becomes after its access was checked.
struct LayerDecision {
    bool layerOn = true;
    std::optional<QString> message;
    bool operator==(const LayerDecision&) const = default;
};

enum class SetupDevice { microphone, camera };

// The messages of the recording setup sheet about access, and the decisions behind them. On
// this desktop access is a matter of sessions, groups and servers, so each message names the
// remedy that applies here.
class AccessMessages {
  public:
    static QString missingUsage(PrivacyPermission permission);

    // At the start of a recording. `status` is the access read first; `afterRequest` the one
    // read again when the first was not yet determined. A refused or unknown device only turns
    // its layer off: the recording goes on.
    static LayerDecision atStart(SetupDevice device, bool hasUsageDescription, AccessStatus status,
                                 AccessStatus afterRequest);
    // When the layer's switch is turned on.
    static LayerDecision whenSwitchedOn(SetupDevice device, bool hasUsageDescription,
                                        AccessStatus status);

    static QString screenStillDisabled();
    static QString screenListingFailed(const QString& description);
    static QString inputMonitoringStillDisabled();
    static QString accessibilityStillDisabled();
    static QString noDisplays();

    // The explanation of the permission view.
    static QString screenAccessExplanation();
    // Shown in a dialog when no settings application could be opened at `anchor`.
    static QString remedyWithoutSettings(const QString& anchor);

  private:
    static PrivacyPermission permission(SetupDevice device);
};

}  // namespace quillorbit
