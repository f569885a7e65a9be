/*
 * Pins the exact sentences, time strings and picker tables that InspectorMarkTexts hands out. The
 * tests fill tables with inputs and expected results and loop over them, or read the picker tables
 * by index. They share no state, and no widget or editor is needed.
 */
#include "ui/inspector/story/InspectorMarkTexts.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillorbit {
namespace {

TEST(InspectorMarkTextsTest, CountedSentencesDropThePluralOnlyForOne) {
    struct Case {
        QString text;
        const char* expected;
    };
    // Nothing to report is worded differently by subject: 0 chapters still reads as a count, while
    // 0 filler words or typing segments get a sentence of their own. A negative count, here -2,
    // must read like 0.
    const Case cases[] = {
        {InspectorMarkTexts::storyCardsPrepared(1), "Prepared 1 story card."},
        {InspectorMarkTexts::storyCardsPrepared(3), "Prepared 3 story cards."},
        {InspectorMarkTexts::chaptersGenerated(0), "Generated 0 chapters."},
        {InspectorMarkTexts::chaptersGenerated(1), "Generated 1 chapter."},
        {InspectorMarkTexts::chaptersGenerated(12), "Generated 12 chapters."},
        {InspectorMarkTexts::fillerWordsRemoved(0), "No filler words found."},
        {InspectorMarkTexts::fillerWordsRemoved(-2), "No filler words found."},
        {InspectorMarkTexts::fillerWordsRemoved(1), "Removed 1 filler word."},
        {InspectorMarkTexts::fillerWordsRemoved(3), "Removed 3 filler words."},
        {InspectorMarkTexts::typingSpedUp(0), "No typing segments found."},
        {InspectorMarkTexts::typingSpedUp(1), "Sped up 1 typing segment."},
        {InspectorMarkTexts::typingSpedUp(2), "Sped up 2 typing segments."},
        {InspectorMarkTexts::chapterExportFailed("Disk full"), "Chapter export failed: Disk full"},
        {InspectorMarkTexts::frameSaveFailed("x"), "Frame save failed: x"},
        {InspectorMarkTexts::rawExportFailed("y"), "Raw export failed: y"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, QString::fromUtf8(c.expected));
    }
}

TEST(InspectorMarkTextsTest, TimesReadAndWrittenInTheLocale) {
    const QLocale c(QLocale::C);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Shown {
        double seconds;
        const QLocale* locale;
        const char* text;
    };
    // At most three decimals are kept and trailing zeros dropped: 12.3456 becomes 12.346 and 2
    // stays 2. -0.0001 rounds to zero and must also lose its minus sign, and NaN is shown as 0.
    const Shown shown[] = {
        {1.5, &c, "1.5"},
        {2, &c, "2"},
        {0.25, &c, "0.25"},
        {12.3456, &c, "12.346"},
        {1.25, &german, "1,25"},
        {-0.0001, &c, "0"},
        {std::numeric_limits<double>::quiet_NaN(), &c, "0"},
    };
    for (const Shown& s : shown) {
        EXPECT_EQ(InspectorMarkTexts::timeText(s.seconds, *s.locale), QString::fromUtf8(s.text))
            << s.seconds;
    }

    struct Parsed {
        const char* text;
        const QLocale* locale;
        std::optional<double> value;
    };
    // The whole text must be a finite number once outer spaces are gone, so "2.5s", "inf" and
    // "nan" are refused, as is "1e400", which is beyond the range of a double.
    const Parsed parsed[] = {
        {"2.5", &c, 2.5},           {"  7 ", &c, 7.0},
        {"-1", &c, -1.0},  // the editor clamps, the field does not
        {"1,25", &german, 1.25},    {"1.250,5", &german, 1250.5},  // with a group separator
        {"abc", &c, std::nullopt},  {"", &c, std::nullopt},
        {"2.5s", &c, std::nullopt}, {"inf", &c, std::nullopt},
        {"nan", &c, std::nullopt},  {"1e400", &c, std::nullopt},
    };
    for (const Parsed& p : parsed) {
        // Comparing optionals keeps a refused text apart from a parsed 0, since nullopt equals
        // only nullopt.
        EXPECT_EQ(InspectorMarkTexts::parseTime(QString::fromUtf8(p.text), *p.locale), p.value)
            << p.text;
    }
}

TEST(InspectorMarkTextsTest, PickerLabelsInCaseOrder) {
    QStringList overlays;
    for (const auto& o : InspectorMarkTexts::overlayTypes()) {
        overlays << QString::fromLatin1(o.label);
    }
    EXPECT_EQ(overlays, (QStringList{"Blur", "Highlight", "Spotlight", "Text"}));
    // The size is asserted, not just expected, because index 3 is read next and a shorter table
    // would be read past its end.
    ASSERT_EQ(InspectorMarkTexts::titleCardStyles().size(), 4u);
    EXPECT_EQ(InspectorMarkTexts::titleCardStyles()[3].value, TitleCardStyle::lowerThird);
    EXPECT_STREQ(InspectorMarkTexts::titleCardStyles()[3].label, "Lower Third");
    EXPECT_EQ(InspectorMarkTexts::titleCardKinds()[2].value, TitleCardKind::outro);
    EXPECT_EQ(InspectorMarkTexts::watermarkPositions()[1].value, WatermarkPosition::topRight);
    EXPECT_STREQ(InspectorMarkTexts::watermarkPositions()[1].label, "Top Right");
}

}  // namespace
}  // namespace quillorbit
