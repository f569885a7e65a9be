/*
 * Moves a finished file into place with a single rename, reporting failure as an Error that names
 * the target.
 */
#include "export/ExportFileOps.h"

#include "platform/base/Error.h"

#include <filesystem>
#include <system_error>

namespace quillorbit {

void ExportFileOps::renameOver(const QString& from, const QString& to) {
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdString()),
                            std::filesystem::path(to.toStdString()), ec);
    // The error_code overload reports failure through `ec`, so no filesystem_error reaches
    // callers.
    if (ec) {
        throw Error(QStringLiteral("saveFailed"),
                    QStringLiteral("The exported file could not be saved as %1: %2")
                        .arg(to, QString::fromStdString(ec.message())));
    }
}

}  // namespace quillorbit
