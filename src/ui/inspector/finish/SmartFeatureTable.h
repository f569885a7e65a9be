#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace quillorbit {

// What one optional feature of a recording can do now.
enum class FeatureStatusState {
    ready,        // in use or usable now
    available,    // could be used, not set up
    missing,      // the recording lacks what it needs
    setupNeeded,  // a configuration outside the project is missing
};

// What the feature rows are decided from, read afresh each time they are shown.
struct SmartFeatureInputs {
    bool hasCaptionsFile = false;
    bool canGenerateCaptions = false;
    bool hasKeyboardEvents = false;
    bool hasWebcamFile = false;
    bool hasMusic = false;
    std::optional<QUrl> uploadEndpoint;  // as the environment gives it
};

struct FeatureStatusRowSpec {
    QString title;
    QString systemImage;
    FeatureStatusState state = FeatureStatusState::missing;
    QString chip;
    QString detail;
    bool operator==(const FeatureStatusRowSpec&) const = default;
};

// One switch of the Essentials card: its subtitle and whether the recording allows it.
struct EssentialRowSpec {
    QString title;
    QString systemImage;
    QString subtitle;
    bool enabled = false;
    bool operator==(const EssentialRowSpec&) const = default;
};

// The smart mode's feature rows (Feature Status) and switch rows (Essentials). Pure.
class SmartFeatureTable {
  public:
    // Captions, Keyboard Badges, Webcam, Music, Local Share, Cloud Link. The cloud link is
    // ready only for an upload endpoint the uploader will use: https, or http to this computer.
    static QList<FeatureStatusRowSpec> statusRows(const SmartFeatureInputs& in);
    // Captions, Keyboard, Webcam.
    static QList<EssentialRowSpec> essentialRows(const SmartFeatureInputs& in);
};

}  // namespace quillorbit
