#pragma once

#include "browser/Workspace.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

class LoginFlow;
class StudyModeRun;
struct StudySession;

// FKTimer and its tick: reload the course list, log in again when the portal
// logged the learner out, then let the running mode keep its course moving.
// A tick that falls due while one runs is skipped, never run alongside it.
class StudyCycle : public QObject {
    Q_OBJECT
public:
    static constexpr int IntervalMs = 240000;

    StudyCycle(Workspace workspace, LoginFlow& login, const StudySession& session, StudyModeRun& unfinishedCourses,
        StudyModeRun& specialClass, QString portalLoginUrl, QObject* parent = nullptr);

    // On from off starts the interval anew; on while on keeps it counting.
    void switchOn();
    void switchOff();
    bool isOn() const { return m_timer.isActive(); }
    bool tickRunning() const { return m_busy; }

    // One tick, as the timer runs it (a tick that is already running is not joined).
    QCoro::Task<> tick();

signals:
    // The running mode ran out of courses.
    void runEnded();

private:
    void onTimer();
    StudyModeRun* runningMode() const;
    QCoro::Task<bool> reloadAndCheckLogin(StudyModeRun& mode);
    QCoro::Task<bool> relogin(StudyModeRun& mode, QString courseList);
    bool returnToCourseList(const QString& address);

    Workspace m_ws;
    LoginFlow& m_login;
    const StudySession& m_session;
    StudyModeRun& m_unfinishedCourses;
    StudyModeRun& m_specialClass;
    const QString m_portalLoginUrl;
    QTimer m_timer;
    bool m_busy = false;
};
