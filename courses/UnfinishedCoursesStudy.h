#pragma once

#include "browser/Workspace.h"
#include "courses/CoursePage.h"
#include "courses/CourseRules.h"
#include "courses/StudyModeRun.h"

#include <QString>

#include <optional>

class CourseOpener;
class NetSpeedDialog;
class StudyDisplay;
class StudyEvents;
struct DialogAnswers;
struct StudySession;

// Auto-switch 1: studies the portal's list of unfinished courses from the top.
// The first course row is the course to study; when it changes the next
// course has begun, and when no row is left the run ends.
class UnfinishedCoursesStudy : public StudyModeRun {
public:
    UnfinishedCoursesStudy(Workspace workspace, StudySession& session, StudyDisplay& display,
        CourseOpener& opener, NetSpeedDialog& netSpeed, const DialogAnswers& answers, StudyEvents& events);

    QCoro::Task<bool> start() override;
    QCoro::Task<TickOutcome> tick(qint64 startedAt, bool stallSeen) override;
    QCoro::Task<bool> returnAfterRelogin() override;
    QCoro::Task<> waitAfterRelogin() override;

    // No course left: studying stops and the panel goes.
    QCoro::Task<> finishRun();

private:
    QCoro::Task<bool> refusedByPage();
    QCoro::Task<bool> refusedWithoutCourse();
    QCoro::Task<bool> openFirstCourse();
    QCoro::Task<> refuse(QString message, QString status);
    QCoro::Task<std::optional<CourseRules::CourseRow>> readFirstRow(int table);
    // True when tab 0 shows a page of the logged-in portal.
    QCoro::Task<bool> showsPortalPage();
    QCoro::Task<bool> reopen();
    QCoro::Task<bool> openNextCourse();
    void tellNoPlayLink();

    Workspace m_ws;
    StudySession& m_session;
    StudyDisplay& m_display;
    CourseOpener& m_opener;
    NetSpeedDialog& m_netSpeed;
    const DialogAnswers& m_answers;
    StudyEvents& m_events;
    CoursePage m_page;
};
