/*
 * Shows a save dialog without blocking and turns its outcome into a call of the caller's callback.
 * The dialog owns its connections and deletes itself when closed, so no state is kept between
 * calls. A flag shared by the two handlers lets only the first outcome through.
 */
#include "ui/common/DialogFilePanel.h"

#include <QDir>
#include <QFileDialog>

namespace quillorbit {

void DialogFilePanel::chooseSaveLocation(QWidget* parent, const SavePanelRequest& request,
                                         std::function<void(std::optional<QString>)> done) {
    auto* dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(request.nameFilters);
    dialog->setDefaultSuffix(request.defaultSuffix);
    if (!request.directory.isEmpty()) {
        dialog->setDirectory(request.directory);
    }
    dialog->selectFile(request.proposedName);
    auto answered = std::make_shared<bool>(false);
    // The dialog is also the context of both connections: when its parent destroys it first, the
    // handlers go with it and done is dropped.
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
