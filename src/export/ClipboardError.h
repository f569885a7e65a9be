#pragma once

#include "platform/base/Error.h"

namespace quillorbit {

// Failures of copying to the pasteboard. They carry no message of their own: the caller words
// its own. Only copyFailed is raised today.
class ClipboardError : public Error {
  public:
    enum class Case { copyFailed, noContent, unsupportedType };

    explicit ClipboardError(Case errorCase);

    Case errorCase() const { return case_; }
    static QString nameOf(Case errorCase);

  private:
    Case case_;
};

}  // namespace quillorbit
