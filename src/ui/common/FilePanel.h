#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace quillorbit {

// What a save panel proposes.
struct SavePanelRequest {
    QString proposedName;     // file name shown in the panel
    QString directory;        // folder to start in; empty: the panel's own choice
    QStringList nameFilters;  // e.g. "MPEG-4 movie (*.mp4)"
    QString defaultSuffix;    // added when the user types a name without one
};

// Open and save panels. The application uses DialogFilePanel; tests give their own that
// answers at once. Main thread only; panels never block the caller.
class FilePanel {
  public:
    virtual ~FilePanel() = default;

    // Shows a save panel over `parent` and returns at once. `done` is called later on the main
    // thread with the chosen path, or absent when the user cancelled; not at all when `parent`
    // is gone by then.
    virtual void chooseSaveLocation(QWidget* parent, const SavePanelRequest& request,
                                    std::function<void(std::optional<QString>)> done) = 0;
};

}  // namespace quillorbit
