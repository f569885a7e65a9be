#pragma once

#include "platform/base/Error.h"

#include <QString>

namespace quillorbit {

// Failures of the transcription engine. They carry no message of their own: shown to people,
// each is its case name. Errors of the recogniser itself reach callers unchanged.
class TranscriptionError : public Error {
  public:
    enum class Case {
        notAuthorized,
        missingUsageDescription,
        requestCreationFailed,
        recognitionFailed
    };

    explicit TranscriptionError(Case errorCase);

    Case errorCase() const { return case_; }
    static QString nameOf(Case errorCase);

  private:
    Case case_;
};

}  // namespace quillorbit
