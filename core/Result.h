#pragma once

// How core fails: a function returns Result<T> (or Result<void>), the value or
// a LogText reason, so no reason is lost in an out-parameter nobody passed;
// std::optional where absence needs no reason, an enum only where each case is
// handled apart (FolderLock::take). No exceptions: core is called from everywhere.

#include "core/LogText.h"

#include <QtGlobal>

#include <optional>
#include <utility>

// A failure on its way into a Result: `return Failed(why);`. A tag of its own
// so that Result<QString> cannot take a reason for a value.
struct Failed {
    explicit Failed(LogText why)
        : reason(std::move(why))
    {
    }
    LogText reason;
};

template <typename T> class [[nodiscard]] Result {
public:
    Result(T value)
        : m_value(std::move(value))
    {
    }
    Result(Failed failed)
        : m_reason(std::move(failed.reason))
    {
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    const T& value() const&
    {
        Q_ASSERT(ok());
        return *m_value;
    }
    T& value() &
    {
        Q_ASSERT(ok());
        return *m_value;
    }
    T&& value() &&
    {
        Q_ASSERT(ok());
        return std::move(*m_value);
    }
    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }
    T value_or(T fallback) const& { return ok() ? *m_value : std::move(fallback); }

    // Empty when ok.
    const LogText& reason() const { return m_reason; }

private:
    std::optional<T> m_value;
    LogText m_reason;
};

// For an operation that gives nothing back: `return {};` when it went well.
template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failed failed)
        : m_failed(true)
        , m_reason(std::move(failed.reason))
    {
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const LogText& reason() const { return m_reason; }

private:
    bool m_failed = false;
    LogText m_reason;
};
