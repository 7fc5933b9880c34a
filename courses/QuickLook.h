#pragma once

#include "browser/Workspace.h"
#include "courses/CourseRules.h"

#include <QCoro/QCoroTask>
#include <QtGlobal>

class CourseList;
struct StudySession;

// A look between study ticks at the running mode's course list, fetched
// aside in tab 0's page (same origin, its cookies) so that no tab changes:
// what the current course's progress reads and what that calls for.
class QuickLook {
public:
    QuickLook(Workspace workspace, StudySession& session, const CourseList& list);

    // `at`: when the look began (clock time, nominal ms).
    QCoro::Task<CourseRules::QuickReading> look(qint64 at);
    // Keeps a moved progress text as the tick would have seen it.
    void note(const CourseRules::QuickReading& reading, qint64 at);

private:
    Workspace m_ws;
    StudySession& m_session;
    const CourseList& m_list;
    bool m_failing = false; // the last look failed: the log has said so once
};
