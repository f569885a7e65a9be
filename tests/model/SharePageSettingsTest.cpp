/*
 * Tests how share-page settings are cleaned for use, compared and read from JSON. Most tests fill
 * raw fields in memory, call sanitizedForUse() and look at the copy it returns, so the cleanup is
 * tested apart from decoding. The link and title tests also ask the raw object for its parsed URL
 * or title fallback, which must work without a prior cleanup. The JSON test starts from a fixture
 * object and compares failures by the case name that failureCase gives.
 */
#include "DocumentFixtures.h"

#include "model/SharePageSettings.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quillorbit;
using fixtures::failureCase;

namespace {

// `count` user-perceived characters, each several code units long: "e" with a combining acute
// accent, and a family emoji joined by zero-width joiners.
QString clusters(qsizetype count) {
    const QString family = QString::fromUtf8(
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const QString accented = QStringLiteral("e\u0301");
    QString out;
    for (qsizetype i = 0; i < count; ++i) {
        // Even indexes give the accented letter (2 UTF-16 code units), odd ones the family (8). So
        // clusters(3) is 12 code units long but counts as 3 characters, and a limit applied to
        // code units would cut far too early.
        out += i % 2 ? family : accented;
    }
    return out;
}

}  // namespace

TEST(SharePageSettings, TextsAreTrimmedThenCutByGraphemeCluster) {
    struct Field {
        const char* name;
        // A pointer to member lets one loop body test the four text fields with their own limits.
        QString SharePageSettings::*member;
        qsizetype limit;
    };
    const Field fields[] = {
        {"titleOverride", &SharePageSettings::titleOverride, 140},
        {"description", &SharePageSettings::description, 600},
        {"creatorName", &SharePageSettings::creatorName, 120},
        {"callToActionLabel", &SharePageSettings::callToActionLabel, 80},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        SharePageSettings s;
        // The white space comes on top of the full limit, so the text survives whole only when
        // trimming happens before cutting. Cutting first would count the leading blanks and lose
        // characters at the end.
        s.*f.member = QStringLiteral(" \n\t") + clusters(f.limit) + QStringLiteral("\r\n ");
        EXPECT_EQ(s.sanitizedForUse().*f.member, clusters(f.limit)) << "exactly the limit stays";
        s.*f.member = QStringLiteral("  ") + clusters(f.limit + 1);
        EXPECT_EQ(s.sanitizedForUse().*f.member, clusters(f.limit)) << "one more is cut";
        // A cut is not trimmed again: the kept text may end in a space.
        s.*f.member = QString(f.limit - 1, QLatin1Char('a')) + QStringLiteral(" bc");
        // For titleOverride, 139 letters and the space fill the 140 characters, and "bc" falls
        // away.
        EXPECT_EQ(s.sanitizedForUse().*f.member,
                  QString(f.limit - 1, QLatin1Char('a')) + QLatin1Char(' '));
    }
}

TEST(SharePageSettings, OnlyHttpAndHttpsLinksAreKept) {
    struct Case {
        const char* typed;
        const char* sanitized;  // empty: no valid link
    };
    const Case cases[] = {
        {"https://example.com/try", "https://example.com/try"},
        {"  HTTPS://Example.com/Path?q=1 \n", "HTTPS://Example.com/Path?q=1"},
        {"Http://example.org", "Http://example.org"},
        {"example.com", ""},
        {"www.example.com/page", ""},
        {"mailto:ada@example.com", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"ftp://example.com", ""},
        {"quillorbit://open", ""},
        {"https://exa mple.com", ""},
        {"https://example.com/\"><script>", ""},
        {"", ""},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SharePageSettings s;
        s.callToActionURL = QString::fromUtf8(c.typed);
        const QString expected = QString::fromUtf8(c.sanitized);
        EXPECT_EQ(s.sanitizedForUse().callToActionURL, expected);
        // This asks the raw settings, not the sanitized copy, so the method has to cope with the
        // outer white space by itself.
        EXPECT_EQ(s.validCallToActionURL().has_value(), !expected.isEmpty());
        if (const auto url = s.validCallToActionURL()) {
            // QUrl reports schemes in lower case, so the expected part before the first colon is
            // lowered too: "HTTPS" is compared as "https".
            EXPECT_EQ(url->scheme(), expected.section(QLatin1Char(':'), 0, 0).toLower());
        }
    }
}

TEST(SharePageSettings, TitleFallbackIsTheTrimmedOverride) {
    SharePageSettings s;
    // White space alone trims to nothing and counts as no override, like the null string below.
    // The result is nullopt, not an empty title.
    s.titleOverride = QStringLiteral(" \n \t ");
    EXPECT_FALSE(s.resolvedTitleFallback().has_value());
    s.titleOverride = QString();
    EXPECT_FALSE(s.resolvedTitleFallback().has_value());
    s.titleOverride = QStringLiteral("  Launch day\n");
    EXPECT_EQ(s.resolvedTitleFallback(), QStringLiteral("Launch day"));
}

TEST(SharePageSettings, SanitizingRepairsTheColourAndLeavesTheReceiver) {
    SharePageSettings s;
    s.accentColor = {std::numeric_limits<double>::quiet_NaN(), 2, -1,
                     std::numeric_limits<double>::infinity()};
    s.titleOverride = QStringLiteral("  Title  ");
    const SharePageSettings repaired = s.sanitizedForUse();
    // Channel by channel: NaN red becomes 0, 2 is clamped to 1, -1 to 0, and an infinite alpha
    // becomes 1.
    EXPECT_EQ(repaired.accentColor, (CodableColor{0, 1, 0, 1}));
    EXPECT_EQ(s.titleOverride, "  Title  ");
}

TEST(SharePageSettings, DefaultsAndEquality) {
    const SharePageSettings defaults;
    EXPECT_TRUE(defaults.titleOverride.isEmpty() && defaults.description.isEmpty() &&
                defaults.creatorName.isEmpty() && defaults.callToActionLabel.isEmpty() &&
                defaults.callToActionURL.isEmpty());
    EXPECT_EQ(defaults.accentColor, (CodableColor{0.23, 0.51, 0.96, 1}));

    SharePageSettings composed, decomposed;
    // This name holds one code point for the accented letter and the next one holds "e" plus
    // U+0301, so a plain code unit comparison would call them different.
    composed.creatorName = QStringLiteral("Ren\u00e9e");
    decomposed.creatorName = QStringLiteral("Rene\u0301e");
    EXPECT_EQ(composed, decomposed) << "canonically equivalent texts are equal";
    decomposed.creatorName = QStringLiteral("Renee");
    EXPECT_FALSE(composed == decomposed);
    SharePageSettings recoloured;
    recoloured.accentColor.a = 0.5;
    EXPECT_FALSE(recoloured == defaults);
}

TEST(SharePageSettings, JsonNeedsAllSixKeys) {
    const SharePageSettings s = SharePageSettings::fromJson(fixtures::sharePageSettings());
    EXPECT_EQ(s.creatorName, "Ada");
    EXPECT_EQ(s.callToActionURL, "https://example.com/try");
    EXPECT_EQ(SharePageSettings::fromJson(s.toJson()), s);
    EXPECT_EQ(s.toJson().keys().size(), 6);
    // An absent key and a null one fail with different cases here, whereas StylePreset takes its
    // defaults for both.
    for (const QString& key : fixtures::sharePageSettings().keys()) {
        SCOPED_TRACE(key.toStdString());
        QJsonObject missing = fixtures::sharePageSettings();
        missing.remove(key);
        EXPECT_EQ(failureCase([&] { SharePageSettings::fromJson(missing); }), "keyNotFound");
        QJsonObject null = fixtures::sharePageSettings();
        null[key] = QJsonValue::Null;
        EXPECT_EQ(failureCase([&] { SharePageSettings::fromJson(null); }), "valueNotFound");
    }
}
