#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>

#include "courses/DialogAnswers.h"

struct AppContext;
class AutoSwitch;
class CourseList;
class CourseReader;
class CourseSelectDialog;
class LoginFlow;
class NetSpeedDialog;
class PlayerMonitor;
class PlayerStarter;
class Shell;
class SpecialClassDialog;
class StudyCycle;

// Course automation of the main window: the course list and its dialogs, the
// two start commands on the toolbar buttons Btn_cdfk and BitBtn2, the study
// cycle (FKTimer) and the player monitor (TSTimer).
class CourseAutomation : public QObject {
    Q_OBJECT
public:
    CourseAutomation(AppContext& ctx, Shell& shell, LoginFlow& login, QObject* parent = nullptr);
    ~CourseAutomation() override;

    // Answers for the dialogs when nobody is there to click (script, headless, tests).
    void setAnswers(const DialogAnswers& answers);

    // Runs start command 1 or 2 as its button does; true when the mode started.
    QCoro::Task<bool> start(int mode);

    CourseList& courseList() { return *m_list; }
    StudyCycle& cycle() { return *m_cycle; }
    PlayerMonitor& monitor() { return *m_monitor; }
    PlayerStarter& starter() { return *m_starter; }
    CourseReader& reader() { return *m_reader; }

signals:
    // The run came to its end: mode 1 by lastKC, mode 2 with no chosen course below 100%.
    void runEnded();

private:
    void connectButton(const char* objectName, int mode);
    QCoro::Task<> startFromButton(int mode);

    std::unique_ptr<CourseList> m_list;
    // Children of the main window, which may go first at shutdown.
    QPointer<SpecialClassDialog> m_specialClass;
    QPointer<CourseSelectDialog> m_courses;
    QPointer<NetSpeedDialog> m_netSpeed;
    std::unique_ptr<PlayerStarter> m_starter;
    std::unique_ptr<CourseReader> m_reader;
    std::unique_ptr<StudyCycle> m_cycle;
    std::unique_ptr<PlayerMonitor> m_monitor;
    std::unique_ptr<AutoSwitch> m_switch;
};
