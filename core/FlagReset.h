#pragma once

#include <QObject>
#include <QPointer>

// Sets an owner's busy flag back to false when the coroutine frame that holds
// it ends, however it ends; an owner that is gone by then is left alone.
class FlagReset {
public:
    FlagReset(QObject* owner, bool& flag)
        : m_owner(owner)
        , m_flag(flag)
    {
    }
    ~FlagReset()
    {
        if (m_owner)
            m_flag = false;
    }
    FlagReset(const FlagReset&) = delete;
    FlagReset& operator=(const FlagReset&) = delete;

private:
    QPointer<QObject> m_owner;
    bool& m_flag;
};
