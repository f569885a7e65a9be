#include "model/AppBrand.h"

#include "platform/desktop/DataFolders.h"

#include <QFileInfo>

namespace quillorbit {

QString AppBrand::applicationSupportRoot() {
    return DataFolders::userDataHome() + QLatin1Char('/') + productName();
}

QString AppBrand::applicationSupportDirectory(const QString& name) {
    const QString path = applicationSupportRoot() + QLatin1Char('/') + name;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        // Failure is ignored: later reads and writes in the folder report their own errors.
        (void)DataFolders::createPrivateFolder(path);
    }
    return path;
}

}  // namespace quillorbit
