/*
 * Registers the Inter font files with Qt once and hands out fonts of the resulting family. Loading
 * happens only on the application's thread, either through an explicit registration or on the
 * first family request there. Other threads only read the stored name under the mutex, and until
 * it is loaded they get a generic family and one warning is printed.
 */
#include "platform/imaging/InterFont.h"

#include "platform/base/Console.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <mutex>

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
                    // A file Qt cannot load yields no names and leaves the earlier result;
                    // otherwise the last file loaded sets the family.
                    family = names.front();
                }
            }
        }
        // The second folder is read only if the first gave no family, so the two are not mixed.
        if (!family.isEmpty()) {
            return family;
        }
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

std::mutex mutex;
QString loadedFamily;  // guarded by mutex
bool loaded = false;   // guarded by mutex
bool warned = false;   // guarded by mutex

// Also false while no application object exists, so an early call leaves the fonts unloaded and a
// later one can still load them.
bool onMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

void InterFont::registerFonts() {
    if (!onMainThread()) {
        return;  // see family()
    }
    const std::scoped_lock lock(mutex);
    if (!loaded) {
        loadedFamily = loadFamily();
        loaded = true;
    }
}

QString InterFont::family() {
    // This takes and releases the mutex itself, so it must run before the lock below; std::mutex
    // is not recursive.
    registerFonts();
    const std::scoped_lock lock(mutex);
    if (!loaded && !warned) {
        warned = true;
        printLine(QStringLiteral(
            "The Inter font was not registered at start-up; text uses the default family."));
    }
    return loaded ? loadedFamily : QStringLiteral("sans-serif");
}

QFont InterFont::font(double pixelSize, QFont::Weight weight) {
    QFont f(family());
    // Qt needs a pixel size above zero: 12.5 rounds to 13, and 0.3 rounds to 0 and is raised to 1.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    f.setWeight(weight);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

}  // namespace quillorbit
