/*
 * Turns a case into an error by looking up its name and its user-facing message in one table, so a
 * new case needs an enumerator and a row here.
 */
#include "export/CloudShareError.h"

namespace quillorbit {

namespace {

struct Row {
    CloudShareError::Case value;
    const char* name;
    const char* message;
};

constexpr Row kRows[] = {
    {CloudShareError::Case::missingEndpoint, "missingEndpoint",
     "Set QUILLORBIT_UPLOAD_ENDPOINT to enable cloud links."},
    {CloudShareError::Case::uploadFailed, "uploadFailed", "Upload failed."},
    {CloudShareError::Case::invalidResponse, "invalidResponse",
     "Upload response did not include a share URL."},
};

const Row& rowOf(CloudShareError::Case c) {
    for (const Row& row : kRows) {
        if (row.value == c) {
            return row;
        }
    }
    // Reached only by a value without a row: the texts are then those of missingEndpoint, while
    // errorCase() still returns the value given.
    return kRows[0];
}

}  // namespace

CloudShareError::CloudShareError(Case c)
    : Error(QString::fromLatin1(rowOf(c).name), QString::fromUtf8(rowOf(c).message)), case_(c) {}

}  // namespace quillorbit
