/*
 * Turns a caught exception into text or a case check by rethrowing it and catching by type. Error
 * is caught before std::exception, its base, which would otherwise hide the case name. `error`
 * must not be null, as rethrowing a null pointer is undefined.
 */
#include "platform/base/ExceptionBoundary.h"

#include "platform/base/Error.h"

namespace quillorbit {

QString errorMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.userMessage();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("An unknown error occurred.");
    }
}

QString errorPlainText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        // An Error without a message reports its case name as its message, so comparing the two
        // avoids "streamFailed: streamFailed".
        return e.caseName() == e.userMessage()
                   ? e.caseName()
                   : e.caseName() + QStringLiteral(": ") + e.userMessage();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

bool hasErrorCase(const std::exception_ptr& error, const QString& caseName) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.caseName() == caseName;
    } catch (...) {
        return false;
    }
}

}  // namespace quillorbit
