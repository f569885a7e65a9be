/*
 * Writes frames over the storage a list already owns and appends once that runs out. The
 * constructor settles how many old slots may be overwritten, storePastTheCache() fills them with
 * streaming stores where SSE2 is present, and finish() orders those stores and trims the list.
 */
#include "processing/cursor/CursorFrameListWriter.h"

#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillorbit {

namespace {

static_assert(std::is_trivially_copyable_v<CursorFrame> && sizeof(CursorFrame) % 8 == 0 &&
              alignof(CursorFrame) >= 8);

}  // namespace

CursorFrameListWriter::CursorFrameListWriter(QList<CursorFrame>& out, qsizetype expectedCount)
    : out_(out) {
    if (!out_.isDetached()) {
        out_ = QList<CursorFrame>();  // the sharers keep the old frames
    }
    if (out_.isEmpty()) {
        out_.reserve(expectedCount);
    } else {
        reused_ = out_.data();
        reusedCount_ = out_.size();
        // _mm_stream_si128 faults on a target that is not 16-byte aligned. An aligned first frame
        // is enough only when the frame size is a multiple of 16, since every later frame then
        // starts aligned too.
        reusedIs16ByteAligned_ =
            sizeof(CursorFrame) % 16 == 0 && reinterpret_cast<quintptr>(reused_) % 16 == 0;
    }
}

void CursorFrameListWriter::storePastTheCache(CursorFrame* to, const CursorFrame& from) const {
#if defined(__SSE2__)
    const char* bytes = reinterpret_cast<const char*>(&from);
    if (reusedIs16ByteAligned_) {
        auto* lanes = reinterpret_cast<__m128i*>(to);
        for (std::size_t i = 0; i < sizeof(CursorFrame) / 16; ++i) {
            _mm_stream_si128(lanes + i,
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i)));
        }
        return;
    }
    auto* words = reinterpret_cast<long long*>(to);
    for (std::size_t i = 0; i < sizeof(CursorFrame) / 8; ++i) {
        long long word = 0;
        std::memcpy(&word, bytes + 8 * i, 8);
        _mm_stream_si64(words + i, word);
    }
#else
    *to = from;
#endif
}

void CursorFrameListWriter::finish() {
#if defined(__SSE2__)
    if (reused_ != nullptr) {
        // Streaming stores are weakly ordered, so without the fence another thread handed the list
        // could see it before the frames.
        _mm_sfence();
    }
#endif
    if (count_ < out_.size()) {
        out_.resize(count_);
    }
}

}  // namespace quillorbit
