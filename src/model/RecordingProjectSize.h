#pragma once

#include "model/RecordingProject.h"

#include <optional>

namespace quillorbit {

// The size of a project document as saveProject writes it: the compact encoding of a sanitised
// copy, measured against RecordingProject::kMaxFileBytes. The first document is encoded whole.
// After that, a document is measured from the last one that fitted when the two differ only in
// their lists, their speaker notes and their save stamps: the lists they share (the same data,
// as a list an edit left alone shares it with the one before) and notes of the same text are
// left out of both, of two chapter lists only the markers between the first and the last that
// differ (and one marker both keep) are encoded, and the size is the last one's plus what the two
// shortened documents differ by. So one edit of a document at the limit encodes what it changed,
// not the whole document. The result is exact, resting on two rules:
//  - the compact encoding writes each member of an object and each element of an array on its
//    own, joined by one comma; a member's text does not depend on its neighbours;
//  - sanitizeForUse repairs each list and the speaker notes from themselves and the document's
//    other fields, never from another list or the notes, and each chapter marker on its own,
//    dropping it or keeping it (the order it then sorts them in does not change their size).
// A document that differs in anything else, or whose shortened pair would cost more than half
// an encoding of it, is encoded whole. Pure; any thread, one object at a time.
class RecordingProjectSize {
  public:
    // The number of bytes the saved document of `document` has.
    qint64 savedBytes(const RecordingProject& document);
    // Whether the saved document of `document` is at most kMaxFileBytes.
    bool fits(const RecordingProject& document);
    // Whether a document that fits was measured: later ones are measured from the last such.
    bool hasMeasured() const { return last_.has_value(); }
    // How many documents were encoded whole so far.
    int wholeEncodings() const { return wholeEncodings_; }

  private:
    // The saved size of `document` worked out from last_, or nothing when it must be encoded.
    std::optional<qint64> fromLast(const RecordingProject& document) const;

    // The last document measured that fits, and its saved size.
    std::optional<RecordingProject> last_;
    qint64 lastBytes_ = 0;
    int wholeEncodings_ = 0;
};

}  // namespace quillorbit
