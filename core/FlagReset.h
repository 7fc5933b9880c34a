#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

// Sets an owner's busy flag back to false when the coroutine frame that holds
// it ends, however it ends, then calls `then` (the owner says it settled); an
// owner that is gone by then is left alone.
class FlagReset {
public:
    FlagReset(QObject* owner, bool& flag, std::function<void()> then = {})
        : m_owner(owner)
        , m_flag(flag)
        , m_then(std::move(then))
    {
    }
    ~FlagReset()
    {
        if (!m_owner)
            return;
        m_flag = false;
        if (m_then)
            m_then();
    }
    FlagReset(const FlagReset&) = delete;
    FlagReset& operator=(const FlagReset&) = delete;

private:
    QPointer<QObject> m_owner;
    bool& m_flag;
    std::function<void()> m_then;
};
