/*
 * Converts cue text to and from WebVTT character references. Writing produces three of them while
 * reading accepts six, so a direction mark or no-break space read from a reference is written back
 * as the plain character.
 */
#include "processing/captions/WebVttText.h"

#include <QRegularExpression>

namespace quillorbit {

QString WebVttText::escaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '&':
                out += QLatin1String("&amp;");
                break;
            case '<':
                out += QLatin1String("&lt;");
                break;
            case '>':
                out += QLatin1String("&gt;");
                break;
            default:
                out += c;
        }
    }
    return out;
}

QString WebVttText::unescaped(const QString& text) {
    static const QRegularExpression reference(QStringLiteral("&(amp|lt|gt|lrm|rlm|nbsp);"));
    const auto character = [](QStringView name) {
        if (name == u"amp") {
            return QChar(u'&');
        }
        if (name == u"lt") {
            return QChar(u'<');
        }
        if (name == u"gt") {
            return QChar(u'>');
        }
        if (name == u"lrm") {
            return QChar(0x200E);
        }
        // The pattern lets only six names through, so what remains here is nbsp.
        return name == u"rlm" ? QChar(0x200F) : QChar(0x00A0);
    };
    QString out;
    qsizetype from = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Copies the text between matches and never scans the output again. In "a&amp;lt;b" the
        // match ends at index 6, and the rest, "lt;b", is appended as it is, giving "a&lt;b".
        out += QStringView(text).mid(from, match.capturedStart() - from);
        out += character(match.capturedView(1));
        from = match.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

}  // namespace quillorbit
