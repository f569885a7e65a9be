/*
 * Turns a handful of yes/no facts and an optional upload endpoint into the text rows that describe
 * each feature. statusRows() picks one of the states for each feature and pairs it with a chip and
 * a sentence of advice, leaving the endpoint to cloudLink(). essentialRows() uses three of the
 * same facts to decide whether a switch is enabled and what its subtitle says. Nothing is stored
 * between calls, so equal inputs give equal rows and a changed fact shows only when the caller
 * asks again.
 */
#include "ui/inspector/finish/SmartFeatureTable.h"

#include "platform/net/HttpEndpointPolicy.h"

namespace quillorbit {

namespace {

// Tells a missing endpoint from an unusable one. Both give setupNeeded with the same chip, and
// only the detail text differs, so the user learns whether to set the variable or to correct its
// address.
FeatureStatusRowSpec cloudLink(const std::optional<QUrl>& endpoint) {
    const QString title = QStringLiteral("Cloud Link");
    const QString image = QStringLiteral("cloud");
    if (!endpoint) {
        // The initialisers follow the member order title, image, state, chip, detail. Four of them
        // are strings, so swapping two would still compile and show the wrong text.
        return {title, image, FeatureStatusState::setupNeeded, QStringLiteral("Setup Needed"),
                QStringLiteral("Set QUILLORBIT_UPLOAD_ENDPOINT before cloud upload appears as an "
                               "active destination.")};
    }
    // The policy's answer decides the row, so the table keeps no address rule of its own. If the
    // policy changes, the sentence below must change with it.
    if (!HttpEndpointPolicy::isUploadAvailable(endpoint)) {
        return {title, image, FeatureStatusState::setupNeeded, QStringLiteral("Setup Needed"),
                QStringLiteral("QUILLORBIT_UPLOAD_ENDPOINT needs an https address (or http to "
                               "this computer) before cloud upload appears as an active "
                               "destination.")};
    }
    return {title, image, FeatureStatusState::ready, QStringLiteral("Ready"),
            QStringLiteral("Export can upload to QUILLORBIT_UPLOAD_ENDPOINT and copy the returned "
                           "URL.")};
}

}  // namespace

// Gives six rows in a fixed order whatever the inputs; a feature that cannot be used still gets
// its row. With default inputs the states are missing, missing, missing, available, ready and
// setupNeeded.
QList<FeatureStatusRowSpec> SmartFeatureTable::statusRows(const SmartFeatureInputs& in) {
    using S = FeatureStatusState;
    QList<FeatureStatusRowSpec> rows;
    const QString captions = QStringLiteral("Captions");
    const QString bubble = QStringLiteral("captions.bubble");
    // An existing captions file wins over the ability to generate one: with both flags true the
    // row says Ready, not Can Generate. Needs Audio is reached only when both are false.
    if (in.hasCaptionsFile) {
        rows.append({captions, bubble, S::ready, QStringLiteral("Ready"),
                     QStringLiteral("Subtitles are available for preview, export, and local "
                                    "share pages.")});
    } else if (in.canGenerateCaptions) {
        rows.append({captions, bubble, S::available, QStringLiteral("Can Generate"),
                     QStringLiteral("Generate captions from recorded audio or import SRT/VTT.")});
    } else {
        rows.append({captions, bubble, S::missing, QStringLiteral("Needs Audio"),
                     QStringLiteral("Record microphone audio or import captions in "
                                    "Transcript.")});
    }
    const QString keys = QStringLiteral("Keyboard Badges");
    const QString keyboard = QStringLiteral("keyboard");
    // The type is spelled out in both branches because a bare braced list cannot be an operand of
    // the conditional operator. Key presses come from the recording itself, so their absence is
    // missing rather than available.
    rows.append(in.hasKeyboardEvents
                    ? FeatureStatusRowSpec{keys, keyboard, S::ready, QStringLiteral("Ready"),
                                           QStringLiteral("Recorded key presses can render as "
                                                          "shortcut badges in preview/export.")}
                    : FeatureStatusRowSpec{
                          keys, keyboard, S::missing, QStringLiteral("Needs Keys"),
                          QStringLiteral("No key presses were captured in this recording.")});
    const QString webcam = QStringLiteral("Webcam");
    const QString video = QStringLiteral("video");
    rows.append(in.hasWebcamFile
                    ? FeatureStatusRowSpec{webcam, video, S::ready, QStringLiteral("Ready"),
                                           QStringLiteral("Camera shape, position, size, polish, "
                                                          "and layout controls are active.")}
                    : FeatureStatusRowSpec{
                          webcam, video, S::missing, QStringLiteral("Needs Camera"),
                          QStringLiteral("No webcam stream was recorded for this project.")});
    const QString music = QStringLiteral("Music");
    const QString note = QStringLiteral("music.note");
    // No music counts as available, not missing, because music can be added later and does not
    // depend on what was recorded.
    rows.append(in.hasMusic
                    ? FeatureStatusRowSpec{music, note, S::ready, QStringLiteral("Ready"),
                                           QStringLiteral("Music will render with volume, loop, "
                                                          "fade, and ducking settings.")}
                    : FeatureStatusRowSpec{music, note, S::available, QStringLiteral("Optional"),
                                           QStringLiteral("Add local music from Cleanup or "
                                                          "Advanced Audio when needed.")});
    // The one row that reads no input: local sharing is reported as ready for every project.
    rows.append({QStringLiteral("Local Share"), QStringLiteral("play.rectangle.on.rectangle"),
                 S::ready, QStringLiteral("Ready"),
                 QStringLiteral("Export can create a local watch page with video, captions, "
                                "chapters, notes, comments, and reactions.")});
    rows.append(cloudLink(in.uploadEndpoint));
    return rows;
}

// The same flag picks the subtitle and sets `enabled`, so the text and the switch cannot disagree.
// `canGenerateCaptions` is not consulted: a recording with audio but no captions file has Can
// Generate in its status row, while its switch here stays disabled with "Generate or import
// first".
QList<EssentialRowSpec> SmartFeatureTable::essentialRows(const SmartFeatureInputs& in) {
    return {{QStringLiteral("Captions"), QStringLiteral("captions.bubble"),
             in.hasCaptionsFile ? QStringLiteral("Show transcript on video")
                                : QStringLiteral("Generate or import first"),
             in.hasCaptionsFile},
            {QStringLiteral("Keyboard"), QStringLiteral("keyboard"),
             in.hasKeyboardEvents ? QStringLiteral("Show recorded shortcut badges")
                                  : QStringLiteral("No recorded keys in this project"),
             in.hasKeyboardEvents},
            {QStringLiteral("Webcam"), QStringLiteral("video"),
             in.hasWebcamFile ? QStringLiteral("Use camera overlay")
                              : QStringLiteral("No webcam stream recorded"),
             in.hasWebcamFile}};
}

}  // namespace quillorbit
