#pragma once

#include <QString>
#include <QStringView>

namespace quillorbit {

// Text lengths counted in user-perceived characters (extended grapheme clusters), so an emoji
// with its modifiers or a letter with combining marks counts as one.
class TextLength {
  public:
    static qsizetype characterCount(QStringView text);
    // The first `maxCharacters` characters of `text`, or `text` itself when it is not longer.
    static QString truncated(const QString& text, qsizetype maxCharacters);
};

}  // namespace quillorbit
