#pragma once

#include "platform/desktop/UserDefaults.h"
#include "ui/common/FilePanel.h"
#include "ui/common/FilePanelFolders.h"

#include <QStringList>

#include <memory>

namespace quillorbit {

// The panels as Qt file dialogs, window-modal over `parent`. Every panel opens where
// FilePanelFolders says for its kind of file and, once confirmed, makes the chosen folder that
// kind's next start; a save panel for an export (chooseSaveLocation) is of the movies' kind
// unless the request names its own folder. An open panel's first filter covers every type it
// accepts.
class QtFilePanel : public FilePanel {
  public:
    // `defaults` keeps the last folders; none: the application's own settings file.
    explicit QtFilePanel(std::shared_ptr<UserDefaults> defaults = nullptr);

    std::optional<QString> openFile(QWidget* parent, const QString& title,
                                    const QList<FileKind>& kinds) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& title, const FileKind& kind,
                                    const QString& suggestedName) override;
    std::optional<QString> chooseFolder(QWidget* parent, const QString& title) override;
    void chooseSaveLocation(QWidget* parent, const SavePanelRequest& request,
                            std::function<void(std::optional<QString>)> done) override;

    // The name filters of an open panel over `kinds`: with more than one kind, first
    // "All supported files" with every pattern, then one filter per kind in their order.
    static QStringList openFilters(const QList<FileKind>& kinds);

  private:
    std::shared_ptr<UserDefaults> defaults_;
    FilePanelFolders folders_;
};

}  // namespace quillorbit
