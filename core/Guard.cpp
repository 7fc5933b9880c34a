#include "core/Guard.h"

#include <QPointer>

#include <list>

namespace {

// The `from` of every detached coroutine still running (one entry each).
std::list<QPointer<const QObject>>& inFlight()
{
    static std::list<QPointer<const QObject>> tasks;
    return tasks;
}

QCoro::Task<> guardedTask(QCoro::Task<> task, QString context, QPointer<const QObject> from)
{
    // Entered as the guard starts (a QCoro task starts at once) and left however it ends.
    struct InFlight {
        std::list<QPointer<const QObject>>::iterator entry;
        ~InFlight() { inFlight().erase(entry); }
    } const entered { inFlight().insert(inFlight().end(), from) };
    try {
        co_await std::move(task);
    } catch (...) {
        Guard::logError(context, std::current_exception(), from.data());
    }
}

} // namespace

namespace Guard {

void logError(const QString& context, std::exception_ptr error, const QObject* from) noexcept
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        AppLog::instance().note(
            from, QStringLiteral("error in %1: %2").arg(context, QString::fromUtf8(e.what())));
    } catch (...) {
        AppLog::instance().note(from, QStringLiteral("error in %1").arg(context));
    }
}

void logError(const QString& context, const QString& what, const QObject* from) noexcept
{
    AppLog::instance().note(from, QStringLiteral("error in %1: %2").arg(context, what));
}

void detach(QCoro::Task<> task, QString context, const QObject* from)
{
    // The returned task is dropped on purpose: a QCoro coroutine whose task is
    // gone keeps running and frees itself when it ends.
    guardedTask(std::move(task), std::move(context), from);
}

int running(const std::function<bool(const QObject*)>& worksFor)
{
    int n = 0;
    for (const QPointer<const QObject>& from : inFlight()) {
        if (from && worksFor(from.data()))
            ++n;
    }
    return n;
}

} // namespace Guard
