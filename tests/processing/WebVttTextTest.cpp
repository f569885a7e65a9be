/*
 * Checks that caption text survives the trip into WebVTT cue markup and back. One table is run
 * through escaping and unescaping in both directions; a second goes only through unescaping, with
 * references that escaping does not produce.
 */
#include "processing/captions/WebVttText.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

// Text that already looks like a reference has its "&" escaped too, so "&amp;" becomes "&amp;amp;"
// and comes back as typed instead of turning into "&".
TEST(WebVttTextTest, EscapesTheMarkupCharactersAndReadsThemBack) {
    const struct {
        QString text;
        QString escaped;
    } cases[] = {
        {QStringLiteral("plain text"), QStringLiteral("plain text")},
        {QStringLiteral("a<b & c>d"), QStringLiteral("a&lt;b &amp; c&gt;d")},
        {QStringLiteral("</script><!--"), QStringLiteral("&lt;/script&gt;&lt;!--")},
        {QStringLiteral("&amp; &lt;"), QStringLiteral("&amp;amp; &amp;lt;")},
        {QStringLiteral("-->"), QStringLiteral("--&gt;")},
        {QStringLiteral("\u00E9t\u00E9 \u2192 \"quoted\" 'too'"),
         QStringLiteral("\u00E9t\u00E9 \u2192 \"quoted\" 'too'")},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(WebVttText::escaped(c.text), c.escaped);
        EXPECT_EQ(WebVttText::unescaped(c.escaped), c.text);
    }
}

// Files written elsewhere: the references WebVTT defines for these characters are read, left to
// right in one pass; any other "&" and markup stay as they are.
TEST(WebVttTextTest, ReadsTheReferencesOfOtherFilesOnce) {
    // The "&" that "&amp;lt;" yields is not read again, so the result is "&lt;" and not "<". A
    // missing semicolon or capital letters leave a reference as it stands.
    const struct {
        const char* cue;
        QString text;
    } cases[] = {
        {"&lrm;left&rlm; &nbsp;gap", QStringLiteral("\u200Eleft\u200F \u00A0gap")},
        {"&amp;lt;", QStringLiteral("&lt;")},
        {"&amp;amp;amp;", QStringLiteral("&amp;amp;")},
        {"Tom &amp Jerry &copy; &#60; &", QStringLiteral("Tom &amp Jerry &copy; &#60; &")},
        {"<i>italic</i> &LT;", QStringLiteral("<i>italic</i> &LT;")},
        {"&lt;&gt;&amp;", QStringLiteral("<>&")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cue);
        EXPECT_EQ(WebVttText::unescaped(QString::fromUtf8(c.cue)), c.text);
    }
}

}  // namespace
}  // namespace quillorbit
