#include "platform/imaging/InterFont.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {

QString loadFamily() {
    const QStringList folders = {QStringLiteral("/usr/share/fonts/opentype/inter"),
                                 QStringLiteral("/usr/share/fonts/truetype/inter")};
    const QStringList files = {QStringLiteral("Inter-Regular"), QStringLiteral("Inter-Medium"),
                               QStringLiteral("Inter-SemiBold"), QStringLiteral("Inter-Bold")};
    QString family;
    for (const QString& folder : folders) {
        for (const QString& file : files) {
            for (const char* ext : {".otf", ".ttf"}) {
                const QString path = QDir(folder).filePath(file + QLatin1String(ext));
                if (!QFile::exists(path)) {
                    continue;
                }
                const int id = QFontDatabase::addApplicationFont(path);
                const QStringList names = QFontDatabase::applicationFontFamilies(id);
                if (!names.isEmpty()) {
                    family = names.front();
                }
            }
        }
        if (!family.isEmpty()) {
            return family;
        }
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

}  // namespace

QString InterFont::family() {
    static const QString name = loadFamily();
    return name;
}

QFont InterFont::font(double pixelSize, QFont::Weight weight) {
    QFont f(family());
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    f.setWeight(weight);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

}  // namespace quillorbit
