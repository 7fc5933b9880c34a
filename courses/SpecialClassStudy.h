#pragma once

#include "browser/Workspace.h"
#include "core/LogText.h"
#include "courses/CoursePage.h"
#include "courses/StudyModeRun.h"

#include <QString>

class ClassCourseReader;
class CourseList;
class CourseOpener;
class CourseSelectDialog;
class NetSpeedDialog;
class SpecialClassDialog;
class StudyDisplay;
class StudyEvents;
struct DialogAnswers;
struct StudySession;

// The dialogs auto-switch 2 asks; created once, so choices persist.
struct SpecialClassDialogs {
    SpecialClassDialog& specialClass; // TselNo_frm
    CourseSelectDialog& courses; // Tfrm_cdfk
    NetSpeedDialog& netSpeed; // Tfrm_TSForm
};

// Auto-switch 2: studies the ticked courses of one special class in list
// order, each until its progress reads 100%.
class SpecialClassStudy : public StudyModeRun {
public:
    SpecialClassStudy(Workspace workspace, StudySession& session, CourseList& list, ClassCourseReader& reader,
        CourseOpener& opener, SpecialClassDialogs dialogs, const DialogAnswers& answers, StudyEvents& events);

    QCoro::Task<bool> start() override;
    QCoro::Task<TickOutcome> tick(qint64 startedAt, bool stallSeen) override;
    // Enters the special class again (the portal's landing page has its
    // links) and takes its page into tab 0. False when it opened no tab.
    QCoro::Task<bool> returnAfterRelogin() override;
    QCoro::Task<> waitAfterRelogin() override;
    // The last start found every chosen course at 100%: nothing was left to study.
    bool foundAllFinished() const { return m_foundAllFinished; }

private:
    QCoro::Task<bool> refuse(LogText message);
    QCoro::Task<bool> cancelled();
    QCoro::Task<bool> failedToOpen();
    QCoro::Task<bool> reopen(int index);
    QCoro::Task<bool> open(int index, QString progress, qint64 startedAt);
    QCoro::Task<> startPlayerAfterFailedClick();
    QCoro::Task<> reenterClass();
    QCoro::Task<bool> takeSecondTabIntoFirst();

    Workspace m_ws;
    StudySession& m_session;
    CourseList& m_list;
    ClassCourseReader& m_reader;
    CourseOpener& m_opener;
    SpecialClassDialogs m_dialogs;
    const DialogAnswers& m_answers;
    StudyEvents& m_events;
    CoursePage m_page;
    bool m_foundAllFinished = false;
};
