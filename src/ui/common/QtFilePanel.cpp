#include "ui/common/QtFilePanel.h"

#include <QDir>
#include <QFileDialog>

#include <memory>

namespace quillorbit {

namespace {
std::optional<QString> run(QFileDialog& dialog) {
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
}  // namespace

std::optional<QString> QtFilePanel::openFile(QWidget* parent, const QString& title,
                                             const QList<FileKind>& kinds) {
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    QStringList filters;
    for (const FileKind& kind : kinds) {
        filters.append(kind.mimeType);
    }
    dialog.setMimeTypeFilters(filters);
    return run(dialog);
}

std::optional<QString> QtFilePanel::saveFile(QWidget* parent, const QString& title,
                                             const FileKind& kind, const QString& suggestedName) {
    QFileDialog dialog(parent, title);
    dialog.setMimeTypeFilters({kind.mimeType});
    prepareSave(dialog, kind.suffix, suggestedName);
    return run(dialog);
}

std::optional<QString> QtFilePanel::chooseFolder(QWidget* parent, const QString& title) {
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    return run(dialog);
}

void QtFilePanel::chooseSaveLocation(QWidget* parent, const SavePanelRequest& request,
                                     std::function<void(std::optional<QString>)> done) {
    auto* dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setNameFilters(request.nameFilters);
    if (!request.directory.isEmpty()) {
        dialog->setDirectory(request.directory);
    }
    prepareSave(*dialog, request.defaultSuffix, request.proposedName);
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [done, answered](const QString& path) {
                         *answered = true;
                         done(QDir::cleanPath(path));
                     });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [done, answered] {
        if (!*answered) {
            *answered = true;
            done(std::nullopt);
        }
    });
    dialog->open();
}

}  // namespace quillorbit
