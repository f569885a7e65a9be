#pragma once

#include <QString>

#include <exception>

namespace quillorbit {

// The sentence shown to people for a failure: an Error's user message, what() of another
// standard exception, or a fixed text for anything else.
QString errorMessage(const std::exception_ptr& error);

// The failure's plain form for diagnostic lines: an Error's case name followed by its message
// when the two differ, what() of another standard exception, or a fixed text.
QString errorPlainText(const std::exception_ptr& error);

// Whether `error` is an Error of the case named `caseName`.
bool hasErrorCase(const std::exception_ptr& error, const QString& caseName);

// Runs `body` where no exception may pass: a thread's entry function or a callback called by a
// C library. Anything `body` throws is caught here and its message (errorMessage) handed to
// `onFailure`, which records it as the component's failure for its owner to report; a throw
// from `onFailure` itself is swallowed.
template <class Body, class OnFailure>
void catchAtBoundary(Body&& body, OnFailure&& onFailure) noexcept {
    try {
        body();
    } catch (...) {
        try {
            onFailure(errorMessage(std::current_exception()));
        } catch (...) {
        }
    }
}

}  // namespace quillorbit
