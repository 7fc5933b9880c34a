#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include "courses/CoursePage.h"
#include "courses/DialogAnswers.h"

struct AppContext;
class CourseList;
class CourseReader;
class CourseSelectDialog;
class NetSpeedDialog;
class PlayerMonitor;
class PlayerStarter;
class Shell;
class SpecialClassDialog;
class StudyCycle;

// The dialogs that the start commands show; created once, so choices persist.
struct CourseDialogs {
    SpecialClassDialog& specialClass;   // TselNo_frm
    CourseSelectDialog& courses;        // Tfrm_cdfk
    NetSpeedDialog& netSpeed;           // Tfrm_TSForm
};

// The two toolbar commands that start unattended study: check the page, settle
// the first course, open it in tab 1, start its player and switch the study
// cycle on. True when the mode started, false when it was refused or cancelled.
class AutoSwitch {
public:
    AutoSwitch(AppContext& ctx, Shell& shell, CourseList& list, CourseDialogs dialogs, CourseReader& reader,
               PlayerStarter& starter, StudyCycle& cycle, PlayerMonitor& monitor);

    void setAnswers(const DialogAnswers& answers) { m_answers = answers; }

    QCoro::Task<bool> Btn_cdfkClick();   // 自动换课1
    QCoro::Task<bool> BitBtn2Click();    // 自动换课2

private:
    QCoro::Task<bool> mode1PageRefused();
    QCoro::Task<bool> mode1NoCourse();
    QCoro::Task<bool> mode1Open();
    QCoro::Task<> refuseMode1(QString message, QString status);
    QCoro::Task<bool> mode2Refused(QString message);
    QCoro::Task<bool> mode2Cancelled();
    QCoro::Task<int> mode2OpenFirst();
    QCoro::Task<> message(QString text);

    AppContext& m_ctx;
    Shell& m_shell;
    CourseList& m_list;
    CourseDialogs m_dialogs;
    CourseReader& m_reader;
    PlayerStarter& m_starter;
    StudyCycle& m_cycle;
    PlayerMonitor& m_monitor;
    CoursePage m_page;
    DialogAnswers m_answers;
};
