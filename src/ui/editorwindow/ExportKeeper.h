#pragma once

#include "export/ExportDelivery.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <list>
#include <memory>

namespace quillorbit {

class ExportVM;

// The application's exports beyond the editors that started them. An editor that closes
// while its export runs hands the delivery and its export controller over; they are kept until
// that delivery ends, and its progress ("Exporting… 42%") and outcome (the export sheet's
// status line) are reported through `statusChanged` for the home window to show. Editors also
// let it watch their deliveries while they are open, so that the application knows whether any
// export runs (quitting asks first then). Destroying it stops the exports it keeps; a stopped
// export removes what it had written. Main thread only.
class ExportKeeper : public QObject {
    Q_OBJECT

  public:
    explicit ExportKeeper(QObject* parent = nullptr);
    ~ExportKeeper() override;

    // Counts `delivery` among the running exports while it runs and lives.
    void watch(ExportDelivery* delivery);
    // Takes over `delivery` and the controller it renders with until the running delivery
    // ends; both are destroyed at once when it is idle.
    void adopt(std::unique_ptr<ExportDelivery> delivery, std::unique_ptr<ExportVM> controller);

    // Whether any export of the application runs (watched or kept).
    bool isExporting() const;
    // How many exports are kept after their editor closed.
    int keptCount() const { return static_cast<int>(kept_.size()); }

  signals:
    // A kept export's progress or outcome, for the home window's status line.
    void statusChanged(const QString& text);
    // isExporting() may have changed.
    void exportingChanged();

  private:
    struct Kept;
    void release(Kept* kept);

    std::list<QPointer<ExportDelivery>> watched_;
    std::list<std::unique_ptr<Kept>> kept_;
};

}  // namespace quillorbit
