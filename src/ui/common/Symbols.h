#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace quillorbit {

// The pictures used in the windows, by the names the views use ("display", "mic",
// "lock.shield", ...). They come from the desktop's icon theme (Adwaita's symbolic icons when
// no theme is set); a name the table does not know gives an empty icon.
class Symbols {
  public:
    static QIcon icon(const QString& name);
    // The freedesktop icon name behind `name`, or empty.
    static QString themeName(const QString& name);
    // Every name the tables know, each once.
    static QStringList names();
    // The picture at `size` by `size` pixels, painted in `tint` when it is valid.
    static QPixmap pixmap(const QString& name, int size, const QColor& tint = {});
};

}  // namespace quillorbit
