#include "courses/CourseRules.h"

#include "courses/CourseList.h"
#include "courses/StudySession.h"

namespace CourseRules {

bool runOut(int rows)
{
    return rows <= 1;
}

UnfinishedStep unfinishedStep(const CourseRow& first, const StudySession& session, bool playerOpen)
{
    if (first.name != session.courseName || !playerOpen)
        return UnfinishedStep::Switch;
    return first.progress != session.lastProgress ? UnfinishedStep::GoOn : UnfinishedStep::Reopen;
}

ClassDecision classStep(const CourseList& list, const StudySession& session, bool playerOpen)
{
    const int next = list.nextUnfinished(session.courseIndex);
    if (next < 0)
        return {};
    const QString progress = list.gridCell(next, 1);
    if (next != session.courseIndex || !playerOpen)
        return { ClassStep::Open, next, progress };
    const ClassStep step = progress != session.lastProgress ? ClassStep::GoOn : ClassStep::Reopen;
    return { step, next, progress };
}

} // namespace CourseRules
