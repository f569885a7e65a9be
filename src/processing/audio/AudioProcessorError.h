#pragma once

#include "platform/base/Error.h"

namespace quillorbit {

// Failures of the microphone clean-up. They carry no message of their own: shown to people,
// each is its case name; the caller words it.
class AudioProcessorError : public Error {
  public:
    enum class Case { inputNotFound, exportSessionUnavailable };

    explicit AudioProcessorError(Case errorCase);

    Case errorCase() const { return case_; }
    static QString nameOf(Case errorCase);

  private:
    Case case_;
};

}  // namespace quillorbit
