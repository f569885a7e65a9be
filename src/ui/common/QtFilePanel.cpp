/*
 * Runs Qt's file dialogs and, unless the caller names a folder, starts them in the one last used
 * for that kind of file. The three blocking methods build a dialog on the stack, pass it to run()
 * and, if a path comes back, remember its folder; a cancelled panel leaves the remembered folder
 * alone. chooseSaveLocation() opens a heap dialog instead and answers from its signals. File
 * patterns and filter names come from Qt's MIME database.
 */
#include "ui/common/QtFilePanel.h"

#include "platform/desktop/SettingsUserDefaults.h"

#include <QDir>
#include <QFileDialog>
#include <QMimeDatabase>

#include <memory>

namespace quillorbit {

namespace {
std::optional<QString> run(QFileDialog& dialog) {
    // Set before exec(), which would otherwise make the dialog application-modal and block windows
    // unrelated to the parent as well.
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString path = dialog.selectedFiles().constFirst();
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

// A save panel: any name may be typed; `suffix` is added only to a name without an extension,
// so the extension typed decides the format.
void prepareSave(QFileDialog& dialog, const QString& suffix, const QString& name) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(name);
}
// The file patterns of one kind; of a whole family of types ("audio/*"), every pattern of the
// types whose name has that prefix.
QStringList patternsOf(const FileKind& kind) {
    const QMimeDatabase mimes;
    if (!kind.mimeType.endsWith(QLatin1String("/*"))) {
        return mimes.mimeTypeForName(kind.mimeType).globPatterns();
    }
    const QString prefix = kind.mimeType.left(kind.mimeType.size() - 1);
    QStringList patterns;
    for (const QMimeType& type : mimes.allMimeTypes()) {
        if (type.name().startsWith(prefix)) {
            patterns << type.globPatterns();
        }
    }
    patterns.removeDuplicates();
    return patterns;
}

// A kind's filter: "<description> (<patterns>)"; a family is named "Audio files" and alike.
QString filterOf(const FileKind& kind, const QStringList& patterns) {
    QString name;
    if (kind.mimeType.endsWith(QLatin1String("/*"))) {
        name = kind.mimeType.left(kind.mimeType.size() - 2);
        name[0] = name[0].toUpper();
        name += QStringLiteral(" files");
    } else {
        name = QMimeDatabase().mimeTypeForName(kind.mimeType).comment();
    }
    return QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
}

}  // namespace

// A null argument selects the default settings store. folders_ refers to the object that defaults_
// holds, so defaults_ has to be declared before it in the class: members are initialized in
// declaration order.
QtFilePanel::QtFilePanel(std::shared_ptr<UserDefaults> defaults)
    : defaults_(defaults ? std::move(defaults) : std::make_shared<SettingsUserDefaults>()),
      folders_(*defaults_) {}

QStringList QtFilePanel::openFilters(const QList<FileKind>& kinds) {
    QStringList filters;
    QStringList all;
    for (const FileKind& kind : kinds) {
        const QStringList patterns = patternsOf(kind);
        // A kind for which the MIME database has no patterns gets no filter; when none has any,
        // the result is empty.
        if (patterns.isEmpty()) {
            continue;
        }
        filters << filterOf(kind, patterns);
        all << patterns;
    }
    all.removeDuplicates();
    // With *.srt and *.vtt the list starts with "All supported files (*.srt *.vtt)"; being first,
    // it is the filter selected when the dialog opens. A single filter needs no such entry.
    if (filters.size() > 1) {
        filters.prepend(QStringLiteral("All supported files (%1)").arg(all.join(QLatin1Char(' '))));
    }
    return filters;
}

std::optional<QString> QtFilePanel::openFile(QWidget* parent, const QString& title,
                                             const QList<FileKind>& kinds) {
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(openFilters(kinds));
    const FilePanelFolders::Kind kind = FilePanelFolders::kindOf(kinds);
    dialog.setDirectory(folders_.startFolder(kind));
    const std::optional<QString> path = run(dialog);
    if (path) {
        folders_.remember(kind, *path);
    }
    return path;
}

std::optional<QString> QtFilePanel::chooseFolder(QWidget* parent, const QString& title) {
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setDirectory(folders_.startFolder(FilePanelFolders::Kind::folders));
    const std::optional<QString> path = run(dialog);
    if (path) {
        folders_.remember(FilePanelFolders::Kind::folders, *path);
    }
    return path;
}

std::optional<QString> QtFilePanel::saveFile(QWidget* parent, const QString& title,
                                             const FileKind& kind, const QString& suggestedName) {
    QFileDialog dialog(parent, title);
    dialog.setMimeTypeFilters({kind.mimeType});
    // The one file type decides the place: image/png starts from the pictures kind,
    // application/json from documents.
    const FilePanelFolders::Kind place = FilePanelFolders::kindOf({kind});
    dialog.setDirectory(folders_.startFolder(place));
    prepareSave(dialog, kind.suffix, suggestedName);
    const std::optional<QString> path = run(dialog);
    if (path) {
        folders_.remember(place, *path);
    }
    return path;
}

void QtFilePanel::chooseSaveLocation(QWidget* parent, const SavePanelRequest& request,
                                     std::function<void(std::optional<QString>)> done) {
    auto* dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setNameFilters(request.nameFilters);
    // A folder named in the request wins; without one the movies kind is used whatever the filters
    // say, the same kind the answer is remembered under.
    dialog->setDirectory(request.directory.isEmpty()
                             ? folders_.startFolder(FilePanelFolders::Kind::movies)
                             : request.directory);
    prepareSave(*dialog, request.defaultSuffix, request.proposedName);
    auto answered = std::make_shared<bool>(false);
    // The panel may outlive this object (it goes with its parent); the settings it writes to
    // are kept alive with it.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [done, answered, defaults = defaults_](const QString& path) {
                         *answered = true;
                         // A temporary object over the captured settings does the storing, because
                         // folders_ is a member of a panel that may be gone.
                         FilePanelFolders(*defaults).remember(FilePanelFolders::Kind::movies, path);
                         done(QDir::cleanPath(path));
                     });
    // Both handlers share the flag, so done, which must hold a callable, runs at most once.
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [done, answered] {
        if (!*answered) {
            *answered = true;
            done(std::nullopt);
        }
    });
    dialog->open();
}

}  // namespace quillorbit
