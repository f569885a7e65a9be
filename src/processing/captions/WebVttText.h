#pragma once

#include <QString>

namespace quillorbit {

// The text of a WebVTT cue. A browser reads cue text as markup, so the characters that are
// markup there are written as character references and read back on import. Stateless; any
// thread.
class WebVttText {
  public:
    WebVttText() = delete;

    // "&" as "&amp;", "<" as "&lt;" and ">" as "&gt;", so the text shows as typed; no text can
    // then hold the "-->" of a time line.
    static QString escaped(const QString& text);

    // The references "&amp;", "&lt;", "&gt;", "&lrm;", "&rlm;" and "&nbsp;" as the characters they
    // stand for, read left to right in one pass ("&amp;lt;" gives "&lt;"). Anything else,
    // markup included, stays as it is.
    static QString unescaped(const QString& text);
};

}  // namespace quillorbit
