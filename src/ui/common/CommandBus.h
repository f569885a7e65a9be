#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace quillorbit {

// The application's command notifications: menu items and keyboard shortcuts post a name
// ("Shortcut.Export", "startRecording", ...) with optional entries; every view that handles
// the command listens to `posted`. One object for the whole application. Main thread only;
// `posted` is emitted synchronously from post().
class CommandBus : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

    void post(const QString& name, const QVariantMap& info = {}) { emit posted(name, info); }

  signals:
    void posted(const QString& name, const QVariantMap& info);
};

}  // namespace quillorbit
