#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace quillorbit {

// One application per user data folder: the first start listens on a local socket; a later
// start finds it, asks it to come forward and ends.
class SingleInstance : public QObject {
    Q_OBJECT

  public:
    // `key` names the socket (one per user data folder).
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first: it listens from now on. False when another one
    // answered; it was asked to come forward.
    bool claim();

    // The socket's name for the current user data folder.
    static QString keyForDataFolder(const QString& dataFolder);

  signals:
    // Another start asked this one to come forward.
    void reopenRequested();

  private:
    QString key_;
    QLocalServer* server_ = nullptr;
};

}  // namespace quillorbit
