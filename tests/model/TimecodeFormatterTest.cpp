/*
 * Checks two conversions of numbers into text for people: a time in seconds to minutes and
 * seconds, and a byte limit to the whole megabytes named in an import error.
 */
#include "model/CaptionImportError.h"
#include "model/TimecodeFormatter.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quillorbit;

TEST(TimecodeFormatter, Positional) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double seconds;
        const char* text;
    };
    // Fractions are dropped, not rounded, so 59.999 stays at 0:59. Minutes do not roll over into
    // hours: 3725 is 62 * 60 + 5 and gives 62:05. Negative and non-finite times give 0:00.
    const Case cases[] = {
        {0, "0:00"},
        {0.999, "0:00"},
        {59.999, "0:59"},
        {60, "1:00"},
        {65, "1:05"},
        {3725, "62:05"},
        {-5, "0:00"},
        {-0.5, "0:00"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00"},
        {inf, "0:00"},
        {-inf, "0:00"},
        // Saturates at the largest signed 64-bit number of seconds, 9223372036854775807.
        {9.3e18, "153722867280912930:07"},
        {1e300, "153722867280912930:07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(TimecodeFormatter::positional(c.seconds), QString::fromLatin1(c.text));
    }
}

TEST(CaptionImportError, FileTooLargeNamesTheLimitInWholeMegabytes) {
    struct Case {
        quint64 maxBytes;
        int megabytes;
    };
    // A megabyte is 1048576 bytes here, rounded down but at least 1: 1572864 bytes are 1.5 MB and
    // give 1, and so does a limit of 0.
    const Case cases[] = {
        {512 * 1024, 1}, {1572864, 1}, {10485760, 10}, {15728640, 15}, {0, 1}, {1048575, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxBytes);
        const CaptionImportError e = CaptionImportError::fileTooLarge(c.maxBytes);
        EXPECT_EQ(e.caseName(), "fileTooLarge");
        EXPECT_EQ(e.maxBytes(), c.maxBytes);
        EXPECT_EQ(e.errorDescription(),
                  QStringLiteral("Caption file is too large. Choose a file under %1 MB.")
                      .arg(c.megabytes));
    }
}
