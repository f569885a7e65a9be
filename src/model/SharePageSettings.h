#pragma once

#include "model/CodableColor.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <optional>

namespace quillorbit {

// What the user types for a project's exported share page. A default-constructed value is the
// starting point for a project without settings: five empty texts and a blue accent.
struct SharePageSettings {
    QString titleOverride;  // empty: the project title is used
    QString description;
    QString creatorName;
    QString callToActionLabel;
    QString callToActionURL;  // as typed
    CodableColor accentColor{0.23, 0.51, 0.96, 1};

    // Longest texts kept by sanitizedForUse, in user-perceived characters.
    static constexpr qsizetype kMaxTitleLength = 140;
    static constexpr qsizetype kMaxDescriptionLength = 600;
    static constexpr qsizetype kMaxCreatorNameLength = 120;
    static constexpr qsizetype kMaxCallToActionLabelLength = 80;

    // All six keys required. Throws JsonDecodeError.
    static SharePageSettings fromJson(const QJsonValue& value, const QString& path = {});
    // Throws JsonEncodeError for a non-finite colour component.
    QJsonObject toJson() const;

    // A repaired copy: each text trimmed, then cut to its longest length (a cut text is not
    // trimmed again); the link replaced by the valid link's text or emptied; the colour repaired.
    SharePageSettings sanitizedForUse() const;
    // The trimmed title override; none when it is empty.
    std::optional<QString> resolvedTitleFallback() const;
    // The trimmed link when it parses as a URL with the scheme http or https (any letter case);
    // none otherwise.
    std::optional<QUrl> validCallToActionURL() const;

    // Texts compare by canonical equivalence, colours exactly.
    bool operator==(const SharePageSettings& other) const;
};

}  // namespace quillorbit
