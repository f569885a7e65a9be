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

void storePastTheCache(CursorFrame* to, const CursorFrame& from) {
#if defined(__SSE2__)
    auto* words = reinterpret_cast<long long*>(to);
    for (std::size_t i = 0; i < sizeof(CursorFrame) / 8; ++i) {
        long long word = 0;
        std::memcpy(&word, reinterpret_cast<const char*>(&from) + 8 * i, 8);
        _mm_stream_si64(words + i, word);
    }
#else
    *to = from;
#endif
}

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
    }
}

void CursorFrameListWriter::put(const CursorFrame& frame) {
    if (count_ < reusedCount_) {
        storePastTheCache(reused_ + count_, frame);
    } else {
        out_.append(frame);
    }
    ++count_;
}

void CursorFrameListWriter::finish() {
#if defined(__SSE2__)
    if (reused_ != nullptr) {
        _mm_sfence();
    }
#endif
    if (count_ < out_.size()) {
        out_.resize(count_);
    }
}

}  // namespace quillorbit
