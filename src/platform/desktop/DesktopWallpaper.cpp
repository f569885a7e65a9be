/*
 * Asks the desktop's settings for the background picture and turns the answer into the path of an
 * existing file. find reads the colour scheme and then the picture keys through the functions in
 * System, and pathFromSetting turns the printed URI into a local path. A path ending in .xml takes
 * a further step through readSmallFile and fileFromDescription, which pick one picture for the
 * screen size. A colour scheme that cannot be read merely counts as not dark.
 */
#include "platform/desktop/DesktopWallpaper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>

#include <limits>

namespace quillorbit {

namespace {

// The most bytes readSmallFile returns; a file of exactly this size is still accepted.
constexpr qint64 kMaxDescriptionBytes = 1'048'576;

// gsettings prints a string in single quotes followed by a newline, so the trim must come first
// for the closing quote to be the last character. The length test keeps a lone quote from counting
// as both ends.
QString unquoted(QString text) {
    text = text.trimmed();
    if (text.size() >= 2 && text.front() == QLatin1Char('\'') && text.back() == QLatin1Char('\'')) {
        text = text.mid(1, text.size() - 2);
    }
    return text;
}

}  // namespace

DesktopWallpaper::System DesktopWallpaper::realSystem() {
    return {
        .gsettings = [](const QStringList& arguments) -> std::optional<QString> {
            const QString program = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
            if (program.isEmpty()) {
                return std::nullopt;
            }
            QProcess process;
            process.setProcessChannelMode(QProcess::SeparateChannels);
            process.start(program, arguments, QIODevice::ReadOnly);
            // False after three seconds, and also when the program could not be started. The
            // second wait gives the killed process time to end before the QProcess is destroyed.
            if (!process.waitForFinished(3000)) {
                process.kill();
                process.waitForFinished(1000);
                return std::nullopt;
            }
            // The exit code is meaningful only after a normal exit, so both are tested.
            if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
                return std::nullopt;
            }
            return QString::fromUtf8(process.readAllStandardOutput());
        },
        .readSmallFile = [](const QString& path) -> std::optional<QByteArray> {
            const QFileInfo info(path);
            if (!info.isFile() || info.size() > kMaxDescriptionBytes) {
                return std::nullopt;
            }
            QFile file(info.canonicalFilePath());
            if (!file.open(QIODevice::ReadOnly)) {
                return std::nullopt;
            }
            // Asks for one byte beyond the limit, so a file that grew after the size check is
            // noticed and refused instead of being returned cut short.
            QByteArray bytes = file.read(kMaxDescriptionBytes + 1);
            if (bytes.size() > kMaxDescriptionBytes) {
                return std::nullopt;
            }
            return bytes;
        },
        .isFile = [](const QString& path) { return QFileInfo(path).isFile(); },
    };
}

std::optional<QString> DesktopWallpaper::pathFromSetting(const QString& printed) {
    const QString text = unquoted(printed);
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile()) {
        return std::nullopt;
    }
    const QString path = url.toLocalFile();
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

// Makes one pass over the XML with a stack of open element names, so each text is judged by its
// innermost element. Text in a size element competes by distance; the first text in a file element
// is only the fallback. For a 1920x1080 screen, a size of 1920x1200 has distance 120 and one of
// 2560x1440 has 640 + 360 = 1000, so the first is chosen.
std::optional<QString> DesktopWallpaper::fileFromDescription(const QByteArray& xml, QSize screen,
                                                             const QString& folder) {
    QXmlStreamReader reader(xml);
    std::optional<QString> best;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    std::optional<QString> plainFile;
    QStringList open;  // names of the elements around the reader
    // Distance of the latest size element, set at its start tag and used when its text arrives. It
    // is empty when width or height is not a whole number, and that element's text is then
    // ignored.
    std::optional<qint64> sizeDistance;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::StartElement: {
                open.append(reader.name().toString());
                if (open.back() == QLatin1String("size")) {
                    const auto attributes = reader.attributes();
                    bool wide = false;
                    bool high = false;
                    const qint64 width = attributes.value(QLatin1String("width")).toLongLong(&wide);
                    const qint64 height =
                        attributes.value(QLatin1String("height")).toLongLong(&high);
                    sizeDistance = wide && high
                                       ? std::optional<qint64>(qAbs(width - screen.width()) +
                                                               qAbs(height - screen.height()))
                                       : std::nullopt;
                }
                break;
            }
            case QXmlStreamReader::EndElement:
                if (!open.isEmpty()) {
                    open.removeLast();
                }
                break;
            case QXmlStreamReader::Characters: {
                const QString text = reader.text().toString().trimmed();
                if (text.isEmpty() || open.isEmpty()) {
                    break;
                }
                // Strictly less, so the earlier of two equally near sizes stays.
                if (open.back() == QLatin1String("size") && sizeDistance &&
                    *sizeDistance < bestDistance) {
                    bestDistance = *sizeDistance;
                    best = text;
                } else if (open.back() == QLatin1String("file") && !plainFile) {
                    plainFile = text;
                }
                break;
            }
            default:
                break;
        }
    }
    // Malformed or truncated XML gives nothing, even if a candidate was already found.
    if (reader.hasError()) {
        return std::nullopt;
    }
    std::optional<QString> chosen = best ? best : plainFile;
    if (!chosen) {
        return std::nullopt;
    }
    // A name that is already absolute comes back unchanged; the folder applies only to relative
    // ones.
    return QDir(folder).absoluteFilePath(*chosen);
}

std::optional<QString> DesktopWallpaper::find(QSize screen) const {
    const std::optional<QString> scheme =
        system_.gsettings({QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                           QStringLiteral("color-scheme")});
    // A substring test, because the printed value still carries its quotes and newline.
    const bool dark = scheme && scheme->contains(QLatin1String("prefer-dark"));
    std::optional<QString> path;
    QStringList keys{QStringLiteral("picture-uri")};
    // The dark key goes first and the ordinary one stays behind it, as the fallback when the dark
    // setting is unreadable, empty or not a local file.
    if (dark) {
        keys.prepend(QStringLiteral("picture-uri-dark"));
    }
    for (const QString& key : keys) {
        const std::optional<QString> printed = system_.gsettings(
            {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), key});
        if (printed && (path = pathFromSetting(*printed))) {
            break;
        }
    }
    if (!path) {
        return std::nullopt;
    }
    if (path->endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) {
        const std::optional<QByteArray> xml = system_.readSmallFile(*path);
        if (!xml) {
            return std::nullopt;
        }
        // The folder is taken from the description's own path before the assignment replaces that
        // path with the picture's.
        path = fileFromDescription(*xml, screen, QFileInfo(*path).absolutePath());
        if (!path) {
            return std::nullopt;
        }
    }
    // A setting can outlive its picture, so the file must exist now.
    return system_.isFile(*path) ? path : std::nullopt;
}

}  // namespace quillorbit
