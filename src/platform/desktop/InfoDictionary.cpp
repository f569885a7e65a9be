#include "platform/desktop/InfoDictionary.h"

#include <QFile>
#include <QJsonDocument>

// The resource lives in a static library: initialise it explicitly so the linker keeps it.
static void initInfoResource() {
    Q_INIT_RESOURCE(quillorbit_info);
}

namespace quillorbit {

const InfoDictionary& InfoDictionary::bundled() {
    static const InfoDictionary info = [] {
        initInfoResource();
        QFile file(QStringLiteral(":/quillorbit/Info.json"));
        return file.open(QIODevice::ReadOnly) ? fromJson(file.readAll()) : InfoDictionary();
    }();
    return info;
}

InfoDictionary InfoDictionary::fromJson(const QByteArray& json) {
    return InfoDictionary(QJsonDocument::fromJson(json).object());
}

}  // namespace quillorbit
