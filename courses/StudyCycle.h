#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

#include "courses/CoursePage.h"

struct AppContext;
class CourseList;
class CourseReader;
class LoginFlow;
class PlayerStarter;
class Shell;

// FKTimer and its tick: reload the course list, log in again when the portal
// logged out, and keep the current course moving, reopen it when its progress
// stalls, or go on to the next course.
class StudyCycle : public QObject {
    Q_OBJECT
public:
    static constexpr int IntervalMs = 240000;

    StudyCycle(AppContext& ctx, Shell& shell, LoginFlow& login, CourseList& list, CourseReader& reader,
               PlayerStarter& starter, QObject* parent = nullptr);

    // On from off starts the interval anew; on while on keeps it counting.
    void switchOn();
    void switchOff();
    bool isOn() const { return m_timer.isActive(); }
    bool tickRunning() const { return m_busy; }

    // One tick, as the timer runs it (a tick that is already running is not joined).
    QCoro::Task<> FKTimerTimer();

signals:
    // Mode 1 ran out of courses (lastKC), or mode 2 found no chosen course below 100%.
    void runEnded();

private:
    void onTimer();
    QCoro::Task<> runTick();
    QCoro::Task<bool> stepA(int mode);
    QCoro::Task<> mode1Tick();
    QCoro::Task<bool> mode1Current(int table);
    QCoro::Task<> mode1Reopen();
    QCoro::Task<bool> mode1OpenFirst();
    QCoro::Task<> lastKC();
    QCoro::Task<> mode2Tick();
    QCoro::Task<> mode2Courses();
    QCoro::Task<> mode2Reopen(int index);
    QCoro::Task<> mode2Open(int index, QString progress);

    void status(const QString& text);
    void failed(bool red);

    AppContext& m_ctx;
    Shell& m_shell;
    LoginFlow& m_login;
    CourseList& m_list;
    CourseReader& m_reader;
    PlayerStarter& m_starter;
    CoursePage m_page;
    QTimer m_timer;
    bool m_busy = false;
};
