#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace quillorbit {

// Base of every error this system throws. `caseName` names the failure (the form tests and
// controllers compare); `message` is the sentence shown to people. An error without a message
// of its own shows its case name; errors of libraries pass their own message through unchanged.
class Error : public std::exception {
  public:
    explicit Error(QString caseName, QString message = {});

    const QString& caseName() const { return caseName_; }
    // The message shown to people: the message, or the case name when there is none.
    QString userMessage() const { return message_.isEmpty() ? caseName_ : message_; }
    const char* what() const noexcept override { return what_.constData(); }

  private:
    QString caseName_;
    QString message_;
    QByteArray what_;
};

}  // namespace quillorbit
