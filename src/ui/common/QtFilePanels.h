#pragma once

#include "ui/common/FilePanels.h"

namespace quillorbit {

// The panels as Qt file dialogs, window-modal over `parent`.
class QtFilePanels : public FilePanels {
  public:
    std::optional<QString> openFile(QWidget* parent, const QString& title,
                                    const QList<FileKind>& kinds) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& title, const FileKind& kind,
                                    const QString& suggestedName) override;
};

}  // namespace quillorbit
