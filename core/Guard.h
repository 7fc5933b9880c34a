#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <utility>

#include "core/AppLog.h"

// Every event handler and timer tick runs inside a guard: an error ends that
// handler, stays off the screen and goes to the log with its context.
namespace Guard {

// `from`: the object the handler works for, whose learner the line names (see AppLog).
void logError(const QString& context, std::exception_ptr error, const QObject* from = nullptr) noexcept;
// The same line for a failure that is a result, not an exception.
void logError(const QString& context, const QString& what, const QObject* from = nullptr) noexcept;

template <typename Fn> void run(const QString& context, Fn&& fn, const QObject* from = nullptr) noexcept
{
    try {
        std::forward<Fn>(fn)();
    } catch (...) {
        logError(context, std::current_exception(), from);
    }
}

// Starts a coroutine that nobody awaits (a button, a timer tick): it runs to
// its end on its own and its errors are logged, never thrown into Qt. A
// `from` gone by then leaves the line without a learner.
void detach(QCoro::Task<> task, QString context, const QObject* from = nullptr);
// How many detached coroutines are still running whose `from` satisfies
// `worksFor`: objects they work for must not be destroyed under them.
int running(const std::function<bool(const QObject*)>& worksFor);

} // namespace Guard
