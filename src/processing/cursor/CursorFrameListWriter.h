#pragma once

#include "model/CursorFrame.h"

#include <QList>

namespace quillorbit {

// Fills a list of cursor frames front to back, reusing the storage the list already has when
// no other list shares it. Frames that land on existing storage are written past the cache:
// a long track is written once and read much later, so keeping it cached only evicts the
// input still being read. Whatever the list held before is replaced; call finish() once the
// last frame is in.
class CursorFrameListWriter {
  public:
    // `expectedCount` sizes fresh storage; it may be more or less than what is written.
    CursorFrameListWriter(QList<CursorFrame>& out, qsizetype expectedCount);

    void put(const CursorFrame& frame) {
        if (count_ < reusedCount_) {
            storePastTheCache(reused_ + count_, frame);
        } else {
            out_.append(frame);
        }
        ++count_;
    }
    // How many frames have been put.
    qsizetype count() const { return count_; }
    // Drops what is left of the earlier content and ends the streaming writes.
    void finish();

  private:
    void storePastTheCache(CursorFrame* to, const CursorFrame& from) const;

    QList<CursorFrame>& out_;
    CursorFrame* reused_ = nullptr;  // the existing storage, reusedCount_ frames long
    qsizetype reusedCount_ = 0;
    bool reusedIs16ByteAligned_ = false;
    qsizetype count_ = 0;
};

}  // namespace quillorbit
