#pragma once

// A pasteboard that keeps what is put on it and counts the calls; it can be told to refuse
// writes.

#include "platform/desktop/Pasteboard.h"

namespace quillorbit::testing {

class FakePasteboard : public Pasteboard {
  public:
    void clear() override {
        content = {};
        ++clears;
    }
    bool write(const PasteboardContent& c) override {
        if (refuse) {
            return false;
        }
        content = c;
        ++writes;
        return true;
    }
    PasteboardContent content;
    bool refuse = false;
    int clears = 0;
    int writes = 0;
};

}  // namespace quillorbit::testing
