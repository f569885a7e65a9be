#pragma once

#include "model/ChapterMarker.h"
#include "model/StylePreset.h"
#include "model/TitleCardSegment.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace quillorbit {

// What a share-page package says about its video: the content of its "metadata.json" and
// everything the watch page shows. Texts are stored as the user wrote them (after the share
// settings' own trimming); escaping happens only where they are put into the page.
struct SharePackageMetadata {
    QString title;
    QString description;
    QString creatorName;
    double duration = 0;  // seconds; 0 when the project has no usable duration
    QDateTime generatedAt;
    QString videoPath;                    // relative to the package folder: "assets/video.<ext>"
    std::optional<QString> captionsPath;  // "assets/captions.vtt" when that file was written
    QList<ChapterMarker> chapters;        // ascending time
    QList<TitleCardSegment> titleCards;   // ascending start time
    QString speakerNotes;
    QString callToActionLabel;
    QString callToActionURL;  // an absolute http or https URL, or empty
    QString accentHex;        // "#RRGGBB", upper-case digits
    StylePreset exportSettings;

    // The "metadata.json" object (its keys are written in sorted order). Throws JsonEncodeError
    // for a number that is not finite, which sanitised projects never hold.
    QJsonObject toJson() const;
};

}  // namespace quillorbit
