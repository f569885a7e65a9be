/*
 * Builds an error and its what() text.
 */
#include "platform/base/Error.h"

namespace quillorbit {

// `what_` is computed from the two members before it, not from the moved-from parameters, so it
// must stay declared last.
Error::Error(QString caseName, QString message)
    : caseName_(std::move(caseName)), message_(std::move(message)), what_(userMessage().toUtf8()) {}

}  // namespace quillorbit
