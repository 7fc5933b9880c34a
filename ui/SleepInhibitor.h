#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

// Keeps the computer awake while a study run goes on, through the desktop's
// D-Bus services: the freedesktop ScreenSaver on the session bus, else
// logind's sleep/idle lock on the system bus. Where neither answers it says
// so once in the log and the run goes on.
class SleepInhibitor : public QObject {
    Q_OBJECT
public:
    enum class Via { Nothing, ScreenSaver, Logind };

    explicit SleepInhibitor(QObject* parent = nullptr);
    ~SleepInhibitor() override;

    // Idempotent: a second hold while held keeps the first.
    void hold(const QString& reason);
    void release();
    Via via() const { return m_via; }

private:
    bool holdScreenSaver(const QString& reason);
    bool holdLogind(const QString& reason);

    Via m_via = Via::Nothing;
    uint m_cookie = 0;
    QDBusUnixFileDescriptor m_lock; // logind releases the lock when it is closed
    bool m_toldMissing = false;
};
