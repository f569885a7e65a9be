/*
 * Reads, writes, repairs and compares the texts, link and accent colour of a share page. The
 * fields keep what was typed; trimming, cutting and link checks happen on the way out, in copies,
 * so the stored value is not altered by using it. The repaired copy and the parsed link go through
 * the same link check and so agree on which links count.
 */
#include "model/SharePageSettings.h"

#include "model/JsonReader.h"
#include "model/TextLength.h"

namespace quillorbit {

namespace {

// The trimmed text when it is a usable link, else none. Returns the text rather than QUrl's
// rewrite of it, so the scheme and host keep the letter case the user typed.
std::optional<QString> validLinkText(const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    // Text such as "example.com" parses as a valid relative URL without a scheme, so validity
    // alone does not make it a link.
    if (!url.isValid() || url.scheme().isEmpty()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        return std::nullopt;
    }
    return text;
}

QString trimmedAndCut(const QString& text, qsizetype maxLength) {
    // Trimming first keeps leading white space from using up the length. The cut can still end on
    // a space: "ab cd" cut to 3 gives "ab ".
    return TextLength::truncated(text.trimmed(), maxLength);
}

bool canonicallyEqual(const QString& a, const QString& b) {
    // Accented letters have two spellings: "é" as one code point, or "e" followed by a combining
    // accent. Form D turns both into the second. The plain comparison first spares equal texts the
    // conversion.
    return a == b ||
           a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

}  // namespace

SharePageSettings SharePageSettings::fromJson(const QJsonValue& value, const QString& path) {
    const JsonReader r(json::toObject(value, path), path);
    return {
        .titleOverride = r.string(u"titleOverride"),
        .description = r.string(u"description"),
        .creatorName = r.string(u"creatorName"),
        .callToActionLabel = r.string(u"callToActionLabel"),
        .callToActionURL = r.string(u"callToActionURL"),
        .accentColor = r.get(
            u"accentColor",
            [](const QJsonValue& v, const QString& p) { return CodableColor::fromJson(v, p); }),
    };
}

QJsonObject SharePageSettings::toJson() const {
    JsonWriter w;
    w.set(QStringLiteral("titleOverride"), titleOverride);
    w.set(QStringLiteral("description"), description);
    w.set(QStringLiteral("creatorName"), creatorName);
    w.set(QStringLiteral("callToActionLabel"), callToActionLabel);
    w.set(QStringLiteral("callToActionURL"), callToActionURL);
    w.set(QStringLiteral("accentColor"), accentColor.toJson());
    // Covers the colour components, the only numbers in this object.
    json::requireFinite(w.object());
    return w.object();
}

SharePageSettings SharePageSettings::sanitizedForUse() const {
    return {
        .titleOverride = trimmedAndCut(titleOverride, kMaxTitleLength),
        .description = trimmedAndCut(description, kMaxDescriptionLength),
        .creatorName = trimmedAndCut(creatorName, kMaxCreatorNameLength),
        .callToActionLabel = trimmedAndCut(callToActionLabel, kMaxCallToActionLabelLength),
        .callToActionURL = validLinkText(callToActionURL).value_or(QString()),
        .accentColor = accentColor.sanitized(),
    };
}

std::optional<QString> SharePageSettings::resolvedTitleFallback() const {
    // Trimmed but not cut to kMaxTitleLength, unlike the title in sanitizedForUse.
    const QString title = titleOverride.trimmed();
    if (title.isEmpty()) {
        return std::nullopt;
    }
    return title;
}

std::optional<QUrl> SharePageSettings::validCallToActionURL() const {
    if (const auto text = validLinkText(callToActionURL)) {
        // Parses the same text in the same mode as the check did, so the result is valid.
        return QUrl(*text, QUrl::StrictMode);
    }
    return std::nullopt;
}

bool SharePageSettings::operator==(const SharePageSettings& other) const {
    // Compares the texts as typed: "Demo" and "Demo " differ here, though both sanitise to the
    // same title.
    return canonicallyEqual(titleOverride, other.titleOverride) &&
           canonicallyEqual(description, other.description) &&
           canonicallyEqual(creatorName, other.creatorName) &&
           canonicallyEqual(callToActionLabel, other.callToActionLabel) &&
           canonicallyEqual(callToActionURL, other.callToActionURL) &&
           accentColor == other.accentColor;
}

}  // namespace quillorbit
