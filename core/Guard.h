#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <utility>

#include "core/AppLog.h"

// Every event handler and timer tick runs inside a guard: an error ends that
// handler, stays off the screen and goes to the log with its context.
namespace Guard {

void logError(const QString& context, std::exception_ptr error) noexcept;
// The same line for a failure that is a result, not an exception.
void logError(const QString& context, const QString& what) noexcept;

template<typename Fn>
void run(const QString& context, Fn&& fn) noexcept
{
    try {
        std::forward<Fn>(fn)();
    } catch (...) {
        logError(context, std::current_exception());
    }
}

// Starts a coroutine that nobody awaits (a button, a timer tick): it runs to
// its end on its own and its errors are logged, never thrown into Qt.
void detach(QCoro::Task<> task, QString context);

} // namespace Guard
