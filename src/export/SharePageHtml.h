#pragma once

#include "export/SharePackageMetadata.h"
#include "model/CaptionSegment.h"

#include <QByteArray>
#include <QString>

namespace quillorbit {

// The watch page of a share-page package: one self-contained HTML document that plays the
// package's video and lists its chapters, story cards and notes, with a view counter, reactions
// and comments kept in the viewing browser's local storage. Every text from the project is
// escaped before it enters the page. Stateless; any thread.
class SharePageHtml {
  public:
    // The whole page. `captions` are the cues of the package's "captions.vtt"; the page carries
    // them as well and shows them itself when the browser refuses to load the caption file (as
    // Chromium does for a page opened from disk). The caption track is on from the start unless
    // `captionsInPicture` (the video shows them already); the viewer can switch it either way.
    static QString make(const SharePackageMetadata& metadata,
                        const QList<CaptionSegment>& captions = {}, bool captionsInPicture = false);

    // "&", "<", ">", the double quote and the apostrophe replaced by their entities ("&" first).
    static QString escaped(const QString& text);

    // JSON text made safe to stand inside a script element: "<", ">" and "&", and the line and
    // paragraph separators U+2028 and U+2029, become their "\u" escapes, so no text can end the
    // element or change how the page around it parses; the script reads the same values.
    static QString scriptSafeJson(const QByteArray& json);

    // The call-to-action link: an "a" element of class "cta" opening the escaped address in a
    // new page, labelled with the escaped label. Empty when the trimmed label or the trimmed
    // address is empty, or when the address is not an absolute http or https URL.
    static QString callToActionHTML(const QString& label, const QString& url);

    // The label a story card shows for its kind: "Intro", "Section" or "Outro".
    static QString kindTitle(TitleCardKind kind);
};

}  // namespace quillorbit
