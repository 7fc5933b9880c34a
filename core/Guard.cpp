#include "core/Guard.h"

namespace {

QCoro::Task<> guardedTask(QCoro::Task<> task, QString context)
{
    try {
        co_await std::move(task);
    } catch (...) {
        Guard::logError(context, std::current_exception());
    }
}

} // namespace

namespace Guard {

void logError(const QString& context, std::exception_ptr error) noexcept
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        AppLog::instance().note(QStringLiteral("error in %1: %2").arg(context, QString::fromUtf8(e.what())));
    } catch (...) {
        AppLog::instance().note(QStringLiteral("error in %1").arg(context));
    }
}

void logError(const QString& context, const QString& what) noexcept
{
    AppLog::instance().note(QStringLiteral("error in %1: %2").arg(context, what));
}

void detach(QCoro::Task<> task, QString context)
{
    // The returned task is dropped on purpose: a QCoro coroutine whose task is
    // gone keeps running and frees itself when it ends.
    guardedTask(std::move(task), std::move(context));
}

} // namespace Guard
