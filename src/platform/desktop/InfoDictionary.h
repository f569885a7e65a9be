#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace quillorbit {

// The application's information dictionary: fixed facts about the installed application,
// among them the texts that explain why it asks for each kind of access. The application's
// own is resources/Info.json, compiled in; tests build their own.
class InfoDictionary {
  public:
    InfoDictionary() = default;
    explicit InfoDictionary(QJsonObject values) : values_(std::move(values)) {}

    // The compiled-in dictionary (read once).
    static const InfoDictionary& bundled();
    // The dictionary in JSON text; an empty one when the text is not a JSON object.
    static InfoDictionary fromJson(const QByteArray& json);

    // The value under `key`; undefined when there is none.
    QJsonValue value(const QString& key) const { return values_.value(key); }

  private:
    QJsonObject values_;
};

}  // namespace quillorbit
