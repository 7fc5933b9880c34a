#include "core/Guard.h"

#include <QPointer>

namespace {

QCoro::Task<> guardedTask(QCoro::Task<> task, QString context, QPointer<const QObject> from)
{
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

} // namespace Guard
