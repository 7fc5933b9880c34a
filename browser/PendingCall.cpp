#include "browser/PendingCall.h"

std::shared_ptr<PendingCall> PendingCall::create()
{
    return std::shared_ptr<PendingCall>(new PendingCall, [](PendingCall* call) { call->deleteLater(); });
}

void PendingCall::answer(const QVariant& value)
{
    if (m_done)
        return;
    m_done = true;
    m_value = value;
    emit finished();
}

void PendingCall::fail(const QString& reason)
{
    if (m_done)
        return;
    m_done = true;
    m_failed = true;
    m_failure = reason;
    emit finished();
}
