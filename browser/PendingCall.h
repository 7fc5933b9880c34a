#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

// One page call in flight: its answer, or why none will come. Shared between
// the awaiting coroutine and the engine's callback, which may run late or never.
class PendingCall : public QObject {
    Q_OBJECT
public:
    // Freed with deleteLater, so that it never dies inside its own signal.
    static std::shared_ptr<PendingCall> create();

    void answer(const QVariant& value);
    void fail(const QString& reason);

    bool done() const { return m_done; }
    bool failed() const { return m_failed; }
    QString failure() const { return m_failure; }
    QVariant value() const { return m_value; }

signals:
    void finished();

private:
    PendingCall() = default;

    bool m_done = false;
    bool m_failed = false;
    QString m_failure;
    QVariant m_value;
};
