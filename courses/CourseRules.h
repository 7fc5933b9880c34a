#pragma once

#include <QString>

class CourseList;
struct StudySession;

// What a study tick does with the courses it reads, decided without a page.
namespace CourseRules {

// A course row as the page shows it.
struct CourseRow {
    QString name;
    QString progress;
};

// Unfinished courses: a course table of `rows` rows (two heading rows) has no
// course left to study.
bool runOut(int rows);

enum class UnfinishedStep {
    GoOn,     // the current course's progress moved: keep its player
    Reopen,   // the current course's progress stood still: reopen its player
    Switch,   // another course is first, or no player is open: open the first row's course
};
// Unfinished courses: what to do with the first course row.
UnfinishedStep unfinishedStep(const CourseRow& first, const StudySession& session, bool playerOpen);

enum class ClassStep {
    Finished,   // no ticked course below 100% is left
    GoOn,       // the current course's progress moved
    Reopen,     // the current course stood still: reopen it, then open it once more
    Open,       // open the course at `index`
};
struct ClassDecision {
    ClassStep step = ClassStep::Finished;
    int index = -1;      // the list row of the course to study
    QString progress;    // its progress text
};
// Special class: the first ticked course below 100% from the current one on.
ClassDecision classStep(const CourseList& list, const StudySession& session, bool playerOpen);

} // namespace CourseRules
