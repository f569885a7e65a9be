/*
 * Gives tests JSON objects parsed from literal text, and a helper that turns a thrown Error into
 * its case name. Every record goes through object(), which throws on bad text, and is built anew
 * on each call, so a test may change its copy without affecting another.
 */
#pragma once

// Sample JSON of the project document and its timeline records, shared by the model tests.

#include "platform/base/Error.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace quillorbit::fixtures {

// Bad text throws at once. Otherwise a typo would yield an empty object and the test using it
// would fail later with a misleading cause.
inline QJsonObject object(const char* text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    // Both checks are needed: a well-formed array parses without error, yet object() on it would
    // return an empty object.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        throw Error(QStringLiteral("badFixture"), QString::fromUtf8(text));
    }
    return doc.object();
}

// The case name of the Error `f` throws, or "no error".
template <class F>
QString failureCase(F f) {
    // Whatever f returns is dropped, and exceptions other than Error pass through to the test
    // framework.
    try {
        f();
    } catch (const Error& e) {
        return e.caseName();
    }
    return QStringLiteral("no error");
}

inline QJsonObject zoomSegment() {
    // The keyframe's time, 2, falls between the segment's 1.5 and 4. Keep it inside if you change
    // the times.
    return object(R"({"id": "6BA7B810-9DAD-11D1-80B4-00C04FD430C8", "startTime": 1.5, "endTime": 4,
        "zoomRect": [[100, 50], [640, 360]], "focusPadding": 0.12, "zoomInDuration": 0.35,
        "zoomOutDuration": 0.4, "easingFunction": "spring", "source": "manual",
        "keyframes": [{"time": 2, "zoomRect": [[120, 60], [600, 340]]}]})");
}

inline QJsonObject editAction() {
    // The description shows whole seconds, so the end of 5.25 appears as 0:05, while its 2x
    // matches the value. Nothing here keeps the text and the numbers in step.
    return object(R"({"id": "1B4E28BA-2FA1-11D2-883F-0016D3CCA427", "type": "speedChange",
        "startTime": 3, "endTime": 5.25, "value": 2, "description": "Speed 2x 0:03 - 0:05",
        "createdAt": "2024-05-01T08:30:00Z"})");
}

inline QJsonObject overlayElement() {
    // All four rectangle numbers lie between 0 and 1, unlike the zoom segment's, which run into
    // the hundreds.
    return object(R"({"id": "A3BB189E-8BF9-3888-9912-ACE4E6543002", "type": "spotlight",
        "startTime": 0.5, "endTime": 2, "rect": [[0.1, 0.2], [0.3, 0.4]], "text": "Look here",
        "intensity": 0.3})");
}

inline QJsonObject chapterMarker() {
    return object(R"({"id": "C56A4180-65AA-42EC-A945-5FD21DEC0538", "time": 12.5,
        "title": "Setup"})");
}

inline QJsonObject titleCardSegment() {
    return object(R"({"id": "E4EAAAF2-D142-11E1-B3E4-080027620CDD", "startTime": 0,
        "endTime": 3, "kind": "intro", "style": "lowerThird", "title": "Welcome", "subtitle": "",
        "accentColor": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 1}, "backgroundOpacity": 0.82})");
}

inline QJsonObject cameraLayoutSegment() {
    return object(R"({"id": "9F8B1C52-3D1E-4A65-8A31-0F4E7A2B6C11", "startTime": 4,
        "endTime": 9, "mode": "sideBySide"})");
}

inline QJsonObject captionSegment() {
    // The keys here are start and end, not startTime and endTime as in the other segments.
    return object(R"({"id": "0E984725-C51C-4BF4-9960-E1C80E27ABA0", "start": 1.25,
        "end": 2.5, "text": "Hello there"})");
}

inline QJsonObject effectSegment() {
    // The switches hold on, off or inherit, and each of the three occurs. A music volume is given
    // even though music is off, so the two keys can be seen to be independent in the data.
    return object(R"({"id": "7D444840-9DC0-11D1-B245-5FFDCE74FAD2", "startTime": 2,
        "endTime": 6, "name": "Quiet part", "music": "off", "clickSound": "inherit",
        "keyboardSound": "on", "keyboardBadges": "inherit", "cursor": "off",
        "subtitles": "on", "overlays": "inherit", "webcam": "off", "watermark": "inherit",
        "musicVolume": 0.3, "createdAt": "2024-05-01T08:31:00Z"})");
}

inline QJsonObject sharePageSettings() {
    return object(R"({"titleOverride": "Demo", "description": "A short tour",
        "creatorName": "Ada", "callToActionLabel": "Try it",
        "callToActionURL": "https://example.com/try",
        "accentColor": {"r": 0.23, "g": 0.51, "b": 0.96, "a": 1}})");
}

// A document with only the 15 required keys.
inline QJsonObject minimalProject() {
    // The two lists and the style are empty but must be present. The file URLs are only text: no
    // such files are created here.
    return object(R"({"id": "5F6B2E2A-8C1D-4F0B-9C3E-2A1B0C9D8E7F",
        "createdAt": "2024-05-01T08:00:00Z", "modifiedAt": "2024-05-01T09:00:00Z",
        "title": "New Recording",
        "videoFileURL": "file:///home/ada/rec/raw_video.mov",
        "cursorDataFileURL": "file:///home/ada/rec/cursor_data.json",
        "duration": 60, "sourceRect": [[0, 0], [1920, 1080]], "displayID": 69,
        "zoomSegments": [], "editActions": [], "style": {},
        "hideDesktopIcons": false, "showKeyboardShortcuts": true, "webcamEnabled": false})");
}

}  // namespace quillorbit::fixtures
