/*
 * Shows the file dialogs for opening one existing file and for naming a file to save. Each method
 * sets up a dialog on the stack and passes it to run, which blocks until the user is done and
 * gives nullopt when there is no usable choice.
 */
#include "ui/common/QtFilePanels.h"

#include <QFileDialog>
#include <QStringList>

namespace quillorbit {

namespace {
std::optional<QString> run(QFileDialog& dialog) {
    // Set before exec, which would otherwise make the dialog modal to the whole application. exec
    // runs a nested event loop, so timers and other events are still handled before this returns.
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
}  // namespace

std::optional<QString> QtFilePanels::openFile(QWidget* parent, const QString& title,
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

std::optional<QString> QtFilePanels::saveFile(QWidget* parent, const QString& title,
                                              const FileKind& kind, const QString& suggestedName) {
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setMimeTypeFilters({kind.mimeType});
    // Added only when the typed name has no extension: the extension typed decides the format.
    dialog.setDefaultSuffix(kind.suffix);
    dialog.selectFile(suggestedName);
    return run(dialog);
}

}  // namespace quillorbit
