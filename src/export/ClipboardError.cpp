/*
 * Builds an error from a case, which is kept for callers to test and also handed to the base class
 * as a name spelled like the enumerator.
 */
#include "export/ClipboardError.h"

namespace quillorbit {

ClipboardError::ClipboardError(Case errorCase) : Error(nameOf(errorCase)), case_(errorCase) {}

QString ClipboardError::nameOf(Case errorCase) {
    switch (errorCase) {
        case Case::copyFailed:
            return QStringLiteral("copyFailed");
        case Case::noContent:
            return QStringLiteral("noContent");
        case Case::unsupportedType:
            return QStringLiteral("unsupportedType");
    }
    // Reached only by a value outside the enumeration.
    return QStringLiteral("copyFailed");
}

}  // namespace quillorbit
