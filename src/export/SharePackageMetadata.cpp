/*
 * Builds the package's metadata object field by field through one JsonWriter and hands it out only
 * after a last check of its numbers.
 */
#include "export/SharePackageMetadata.h"

#include "model/JsonReader.h"

namespace quillorbit {

QJsonObject SharePackageMetadata::toJson() const {
    JsonWriter w;
    w.set(QStringLiteral("title"), title);
    w.set(QStringLiteral("description"), description);
    w.set(QStringLiteral("creatorName"), creatorName);
    w.set(QStringLiteral("duration"), duration);
    w.set(QStringLiteral("generatedAt"), json::fromDate(generatedAt));
    w.set(QStringLiteral("videoPath"), videoPath);
    w.setOptional(QStringLiteral("captionsPath"), captionsPath);
    w.set(QStringLiteral("chapters"), JsonWriter::records(chapters, QStringLiteral("chapters")));
    w.set(QStringLiteral("titleCards"),
          JsonWriter::records(titleCards, QStringLiteral("titleCards")));
    w.set(QStringLiteral("speakerNotes"), speakerNotes);
    w.set(QStringLiteral("callToActionLabel"), callToActionLabel);
    w.set(QStringLiteral("callToActionURL"), callToActionURL);
    w.set(QStringLiteral("accentHex"), accentHex);
    // The preset's encoder is not told which key its object goes under, so its error is passed on
    // through under() with that key.
    try {
        w.set(QStringLiteral("exportSettings"), exportSettings.toJson());
    } catch (const JsonEncodeError& e) {
        throw e.under(QStringLiteral("exportSettings"));
    }
    // Runs on the finished object, so a NaN in `duration` is stopped here at the latest.
    json::requireFinite(w.object());
    return w.object();
}

}  // namespace quillorbit
