/*
 * Translates the views' symbol names into icon names of the desktop theme and hands out the icons
 * and tinted pictures. pixmap looks in its own cache and on a miss asks icon, which in turn looks
 * in its cache, prepares the theme through ensureTheme and finds the name through themeName.
 * themeName and names walk the same tables in the same order. Both caches are static, without a
 * lock or a limit, so they grow with each new name, size and tint.
 */
#include "ui/common/Symbols.h"

#include <QHash>
#include <QPainter>
#include <QStandardPaths>

#include <array>
#include <span>
#include <utility>

namespace quillorbit {

namespace {
// Several symbols may share one theme icon, as wand.and.stars and sparkles do, so a theme name
// does not lead back to one symbol. to_array counts these rows itself; the tables below state
// their size, which has to be raised with each row added.
constexpr auto kNames = std::to_array<std::pair<const char*, const char*>>({
    {"display", "video-display-symbolic"},
    {"display.trianglebadge.exclamationmark", "dialog-warning-symbolic"},
    {"mic", "audio-input-microphone-symbolic"},
    {"speaker.wave.2", "audio-volume-high-symbolic"},
    {"camera", "camera-web-symbolic"},
    {"camera.slash", "camera-disabled-symbolic"},
    {"captions.bubble", "media-view-subtitles-symbolic"},
    {"keyboard", "input-keyboard-symbolic"},
    {"text.alignleft", "format-justify-left-symbolic"},
    {"checklist", "checkbox-checked-symbolic"},
    {"lock.shield", "channel-secure-symbolic"},
    {"arrow.clockwise", "view-refresh-symbolic"},
    {"checkmark.circle.fill", "emblem-ok-symbolic"},
    {"record.circle", "media-record-symbolic"},
    {"exclamationmark.triangle", "dialog-warning-symbolic"},
    {"folder", "folder-symbolic"},
    {"xmark", "window-close-symbolic"},
    {"gearshape", "emblem-system-symbolic"},
    {"wand.and.stars", "starred-symbolic"},
    {"sparkles", "starred-symbolic"},
    {"person.crop.rectangle", "avatar-default-symbolic"},
    {"graduationcap", "accessories-dictionary-symbolic"},
    {"rectangle", "window-maximize-symbolic"},
    {"rectangle.portrait", "phone-symbolic"},
    {"sun.max", "weather-clear-symbolic"},
    {"square.stack.3d.up", "view-paged-symbolic"},
    {"drop", "weather-showers-symbolic"},
    {"timeline.selection", "selection-mode-symbolic"},
    {"scissors", "edit-cut-symbolic"},
    {"slider.horizontal.3", "preferences-system-symbolic"},
    {"speedometer", "media-seek-forward-symbolic"},
    {"plus.magnifyingglass", "zoom-in-symbolic"},
    {"keyboard.badge.ellipsis", "input-keyboard-symbolic"},
    {"speaker.slash", "audio-volume-muted-symbolic"},
    {"waveform.and.magnifyingglass", "audio-input-microphone-symbolic"},
    {"text.badge.checkmark", "tools-check-spelling-symbolic"},
    {"text.badge.minus", "edit-clear-symbolic"},
    {"list.bullet.rectangle", "view-list-bullet-symbolic"},
    {"rectangle.inset.filled.and.person.filled", "camera-web-symbolic"},
    {"rectangle.split.2x1", "view-dual-symbolic"},
    {"rectangle.dashed", "view-conceal-symbolic"},
    {"highlighter", "edit-select-symbolic"},
    {"scope", "find-location-symbolic"},
    {"text.bubble", "insert-text-symbolic"},
    {"sparkles.tv", "video-display-symbolic"},
    {"text.rectangle", "insert-text-symbolic"},
    {"seal", "emblem-default-symbolic"},
    {"music.note", "audio-x-generic-symbolic"},
    {"mic.badge.plus", "audio-input-microphone-symbolic"},
    {"waveform.path.ecg", "audio-volume-medium-symbolic"},
    {"cursorarrow.click.2", "input-mouse-symbolic"},
    {"keyboard.badge.eye", "input-keyboard-symbolic"},
    {"cursorarrow.motionlines", "input-mouse-symbolic"},
    {"cursorarrow", "input-mouse-symbolic"},
    {"photo", "image-x-generic-symbolic"},
    {"desktopcomputer", "computer-symbolic"},
    {"clock.arrow.circlepath", "document-open-recent-symbolic"},
    {"shippingbox", "package-x-generic-symbolic"},
    {"square.and.arrow.up", "send-to-symbolic"},
    {"tray.and.arrow.down", "document-save-symbolic"},
    {"magnifyingglass", "edit-find-symbolic"},
    {"command", "edit-find-symbolic"},
    {"play.rectangle.on.rectangle", "video-x-generic-symbolic"},
    {"doc.on.clipboard", "edit-paste-symbolic"},
    {"cloud", "folder-remote-symbolic"},
    {"folder.badge.plus", "folder-new-symbolic"},
    {"safari", "web-browser-symbolic"},
    {"trash", "user-trash-symbolic"},
    {"plus", "list-add-symbolic"},
    {"plus.rectangle.on.rectangle", "list-add-symbolic"},
    {"doc.badge.gearshape", "document-properties-symbolic"},
    {"square.and.arrow.down", "document-open-symbolic"},
    {"checkmark", "object-select-symbolic"},
    {"video.badge.plus", "camera-video-symbolic"},
    {"video.circle.fill", "camera-video-symbolic"},
    {"record.circle.fill", "media-record-symbolic"},
    {"pause.circle.fill", "media-playback-pause-symbolic"},
    {"play.circle.fill", "media-playback-start-symbolic"},
    {"stop.circle.fill", "media-playback-stop-symbolic"},
});

// The timeline's rows, blocks and menus.
constexpr std::array<std::pair<const char*, const char*>, 19> kTimelineNames{{
    {"text.rectangle", "insert-text-symbolic"},
    {"slider.horizontal.3", "format-justify-fill-symbolic"},
    {"rectangle.inset.filled.and.person.filled", "avatar-default-symbolic"},
    {"person.crop.rectangle", "camera-web-symbolic"},
    {"rectangle.split.2x1", "view-dual-symbolic"},
    {"rectangle.dashed", "edit-select-all-symbolic"},
    {"highlighter", "document-edit-symbolic"},
    {"circle.dashed", "focus-windows-symbolic"},
    {"textformat", "font-select-symbolic"},
    {"sparkles.tv", "tv-symbolic"},
    {"rectangle.on.rectangle", "insert-object-symbolic"},
    {"plus.circle", "list-add-symbolic"},
    {"arrow.left.and.right", "object-flip-horizontal-symbolic"},
    {"xmark.circle", "window-close-symbolic"},
    {"waveform", "audio-x-generic-symbolic"},
    {"waveform.slash", "audio-volume-muted-symbolic"},
    {"music.note", "folder-music-symbolic"},
    {"plus.magnifyingglass", "zoom-in-symbolic"},
    {"minus.magnifyingglass", "zoom-out-symbolic"},
}};

// The inspector's cards and header.
constexpr std::array<std::pair<const char*, const char*>, 9> kInspectorNames{{
    {"scope", "find-location-symbolic"},
    {"sparkles", "starred-symbolic"},
    {"waveform", "audio-x-generic-symbolic"},
    {"video", "camera-video-symbolic"},
    {"play.rectangle.on.rectangle", "media-playback-start-symbolic"},
    {"square.and.arrow.up", "document-send-symbolic"},
    {"square.and.arrow.down", "document-open-symbolic"},
    {"tray.and.arrow.down", "document-save-symbolic"},
    {"circle.grid.2x2", "view-app-grid-symbolic"},
}};

// The editor window's transport, toolbar and actions menu.
constexpr std::array<std::pair<const char*, const char*>, 9> kEditorWindowNames{{
    {"play.fill", "media-playback-start-symbolic"},
    {"pause.fill", "media-playback-pause-symbolic"},
    {"film.stack", "video-x-generic-symbolic"},
    {"arrow.up.left.and.arrow.down.right", "view-fullscreen-symbolic"},
    {"arrow.uturn.backward", "edit-undo-symbolic"},
    {"arrow.uturn.forward", "edit-redo-symbolic"},
    {"ellipsis.circle", "view-more-symbolic"},
    {"cursorarrow.slash", "input-mouse-symbolic"},
    {"photo.on.rectangle", "edit-copy-symbolic"},
}};

// The static initialiser runs the setup once, on the first call, and later calls cost next to
// nothing. A search path or theme name changed afterwards is therefore not looked at again here.
void ensureTheme() {
    static const bool done = [] {
        // Without a desktop platform theme (offscreen, bare X sessions) Qt looks only in its
        // resources: add the system's icon folders.
        QStringList paths = QIcon::themeSearchPaths();
        // A data location such as /usr/share adds /usr/share/icons. The folders go after the paths
        // Qt already has, so those are still searched first, and a folder already listed is not
        // added twice.
        for (const QString& data :
             QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
            const QString folder = data + QStringLiteral("/icons");
            if (!paths.contains(folder)) {
                paths.append(folder);
            }
        }
        QIcon::setThemeSearchPaths(paths);
        // hicolor is the fallback theme of the icon theme standard and mostly holds applications'
        // own icons, so the symbolic names would seldom be found in it. A theme name set by the
        // desktop is left alone.
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        }
        return true;
    }();
    (void)done;
}

using Table = std::span<const std::pair<const char*, const char*>>;
// In the order they are looked up: a name in two tables means what the first says.
const std::array<Table, 4> kTables{Table(kNames), Table(kTimelineNames), Table(kInspectorNames),
                                   Table(kEditorWindowNames)};
}  // namespace

QStringList Symbols::names() {
    QStringList names;
    for (const Table table : kTables) {
        for (const auto& entry : table) {
            const QString name = QLatin1String(entry.first);
            // Keeps the first place of a name that stands in several tables. The linear search is
            // enough for the hundred or so rows; UiWarmUp walks the result to load each symbol
            // ahead.
            if (!names.contains(name)) {
                names.append(name);
            }
        }
    }
    return names;
}

QString Symbols::themeName(const QString& name) {
    // The first match wins: music.note gives audio-x-generic-symbolic from kNames, and its row in
    // kTimelineNames is not reached. A new meaning for a name that an earlier table holds must be
    // given there. The comparison takes the whole name and is case-sensitive.
    for (const Table table : kTables) {
        for (const auto& [symbol, theme] : table) {
            if (name == QLatin1String(symbol)) {
                return QLatin1String(theme);
            }
        }
    }
    return {};
}

// Each theme icon loads and parses its SVG file again for every picture asked of it, and the
// windows ask for the same few dozen pictures whenever a panel, row or card is made. Icons and
// pictures are kept for the life of the process (pictures are made on the GUI thread only).
QIcon Symbols::icon(const QString& name) {
    // Keyed by the view's name, so two symbols with the same theme icon have an entry each. An
    // unknown name is kept as well, with an empty icon, and later calls for it skip the tables.
    static QHash<QString, QIcon> icons;
    if (const auto kept = icons.constFind(name); kept != icons.constEnd()) {
        return *kept;
    }
    // Has to come before fromTheme, which looks in the search paths and theme set at that moment;
    // an icon not found then would stay empty in the cache.
    ensureTheme();
    const QString theme = themeName(name);
    const QIcon made = theme.isEmpty() ? QIcon() : QIcon::fromTheme(theme);
    icons.insert(name, made);
    return made;
}

QPixmap Symbols::pixmap(const QString& name, int size, const QColor& tint) {
    static QHash<QString, QPixmap> pictures;
    // The key holds all that shapes the picture: mic at 16 in opaque red is mic|16|#ffff0000, and
    // without a tint mic|16| with nothing after the last bar. HexArgb includes the alpha, so one
    // colour at two opacities makes two entries. UiWarmUp fills only untinted entries; a tinted
    // request still makes its own picture, but finds the icon already kept.
    const QString key = QStringLiteral("%1|%2|%3")
                            .arg(name)
                            .arg(size)
                            .arg(tint.isValid() ? tint.name(QColor::HexArgb) : QString());
    if (const auto kept = pictures.constFind(key); kept != pictures.constEnd()) {
        return *kept;
    }
    QPixmap picture = icon(name).pixmap(size, size);
    // A null picture, as an unknown name gives, cannot be painted on. It is still stored below, so
    // the next request ends at the cache.
    if (tint.isValid() && !picture.isNull()) {
        QPainter painter(&picture);
        // SourceIn replaces the colour and keeps the shape: each pixel takes the tint, with the
        // tint's alpha multiplied by the pixel's own. A half-opaque edge pixel under a half-opaque
        // tint ends at a quarter, and clear pixels stay clear. The painter ends with this block,
        // before the picture is copied into the cache.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(picture.rect(), tint);
    }
    pictures.insert(key, picture);
    return picture;
}

}  // namespace quillorbit
